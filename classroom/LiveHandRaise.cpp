/*
 * A press runs through without waiting for the service: the request goes out, the button turns
 * busy, the teacher gets the command, and a single-shot timer later leads to endBusy. The
 * request's callbacks never touch the button, so the busy time runs its course whatever the answer
 * is.
 */
#include "classroom/LiveHandRaise.h"

#include "classroom/JK_LiveWindowController.h"
#include "classroom/LiveCommandHandler.h"
#include "classroom/LiveWindowView.h"
#include "core/GH_Tools.h"
#include "core/GetManager.h"

#include <QJsonObject>
#include <QPushButton>
#include <QTimer>

LiveHandRaise::LiveHandRaise(JK_LiveWindowController& window, QObject* parent) : QObject(parent), w(window) {
}

void LiveHandRaise::riseHandClick() {
    LiveWindowView* view = w.views();
    if (!view) {
        return;
    }
    GetManager::httpManagerWithUrl(
        QStringLiteral("/student/handsRaised"),
        QJsonObject{{QStringLiteral("classTimetableId"), w.model()->subjectClassID()},
                    {QStringLiteral("handsRaisedCount"), QStringLiteral("1")}},
        0, [](const QJsonValue&, const QString&) {},
        [](const QString& msg, int) { GH_Tools::AutomaticAndBlackHudRemoveHudWithText(msg); });
    view->setHandLook(QStringLiteral("举手中"), QColor(0xFE, 0xF2, 0x3D));
    view->handBtn->setEnabled(false);
    w.commands()->sendRaisedHand();
    // The timer is bound to this object, so endBusy is dropped if the object is destroyed first.
    QTimer::singleShot(w.delays().handBusy, this, &LiveHandRaise::endBusy);
}

void LiveHandRaise::endBusy() {
    LiveWindowView* view = w.views();
    if (!view) {
        return;
    }
    view->setHandLook(QStringLiteral("举手"), Qt::white);
    // Once the teacher has left, only the caption and colour return; the button stays disabled as
    // the press left it.
    if (!w.state().teacherLeaved) {
        view->handBtn->setEnabled(w.model()->openHandsRaised());
    }
}
