#pragma once

#include "AccountStore.h"
#include "CountryList.h"
#include "ObjectStore.h"
#include "ScheduleData.h"
#include "SessionStore.h"
#include "SmsCodes.h"
#include "UserSignatures.h"

#include <QJsonObject>
#include <QString>
#include <functional>

// Everything the route handlers share: the stores, the seeded data and the settings.
struct SandboxContext {
    AccountStore accounts;
    SessionStore sessions;
    SmsCodes sms;
    ScheduleData schedule;
    CountryList countries;
    UserSignatures users;
    ObjectStore objects;
    QJsonObject updateInfo; // the reply data of "/common/appConf"
    QString replayKey;
    QString sdkAppId;
    // Makes the class's audio/video room ahead of the first join (nothing without a room server).
    std::function<void(qint32 room)> prepareRtcRoom;
    // Makes the class's groups members-only, with the class's teacher and students as members
    // (nothing without an XMPP server).
    std::function<void(const QStringList& groups, const QStringList& members)> prepareClassGroups;
};
