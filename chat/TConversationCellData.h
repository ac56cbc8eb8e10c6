#pragma once

#include <QString>
#include <memory>

// The conversation record of the class chat group, built when the group was joined. The chat uses
// its id as the group of history loads and sends.
class TConversationCellData {
public:
    QString convId;
    quint64 convType = 2; // group
    QString head;
    QString title;
    QString subTitle;
    QString time;
    qint32 unRead = 0;
};

using TConversationCellDataPtr = std::shared_ptr<TConversationCellData>;
