#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// The life of a dim cover: a cover laid for a dialog stays over its host exactly as long as a
// dialog it was laid for is on screen. However such a dialog goes (its own buttons, the window
// manager's close, hidden, minimised or destroyed), the cover goes with the last of them, so a
// dialog can never leave its opener locked under a cover that swallows every click.
class DialogCover : public QObject {
    Q_OBJECT
public:
    // Shows `cover` over its whole host, above the host's other content, for as long as `dialog`
    // is shown. Several dialogs may share one cover.
    static void lay(QWidget* cover, QWidget* dialog);
    // `dialog` no longer holds `cover`: the cover goes unless another shown dialog holds it.
    static void lift(QWidget* cover, QWidget* dialog);
    // The dialogs that hold `cover` now.
    static QList<QWidget*> dialogsOf(QWidget* cover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogCover(QWidget* cover);
    static DialogCover* of(QWidget* cover, bool create);
    void release(QWidget* dialog);
    // Drops the dialogs that are no longer on screen; the cover goes when none is left.
    void check();
    void scheduleCheck();

    QList<QPointer<QWidget>> m_dialogs;
    bool m_checkPending = false;
};
