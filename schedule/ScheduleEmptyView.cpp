/*
 * Lays a small panel over its host and switches it between an empty state and a failure state.
 * Both run the same steps: set the width, caption and button, centre the panel, then show and
 * raise it. The panel starts hidden, and an event filter on the host keeps it in the middle when
 * the host changes size.
 */
#include "schedule/ScheduleEmptyView.h"

#include "core/WidgetFactory.h"
#include "schedule/ScheduleImages.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

ScheduleEmptyView::ScheduleEmptyView(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("emptyView1"));
    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setPixmap(ScheduleImages::imageNamed(QStringLiteral("empty"))
                           .scaled(kSize.width(), 230, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_text = WidgetFactory::linkButton(this, QStringLiteral("暂无课程"), 16, QStringLiteral("#999999"));
    m_retry = WidgetFactory::linkButton(this, QStringLiteral("重新加载"), 14);
    m_retry->hide();
    setWidth(kSize.width());
    // The handler reads m_retryAction at click time, so this one connection serves each later
    // failure with its own action.
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_retryAction) {
            m_retryAction();
        }
    });
    hide();
    if (host) {
        host->installEventFilter(this);
        centre();
    }
}

QString ScheduleEmptyView::failureText(const QString& message) {
    return message.isEmpty() ? QStringLiteral("课程加载失败")
                             : QStringLiteral("课程加载失败：%1").arg(message);
}

// The picture fills the top 230, the caption (20 high) ends 30 above the bottom, the retry button
// sits below it. A failure's caption is longer, so the view is wider then.
void ScheduleEmptyView::setWidth(int width) {
    resize(width, kSize.height());
    m_image->setGeometry(0, 0, width, 230);
    // With a height of 300 the caption covers 250 to 270 and the button starts at 274.
    m_text->setGeometry(0, kSize.height() - 30 - 20, width, 20);
    m_retry->setGeometry(0, kSize.height() - 26, width, 22);
}

void ScheduleEmptyView::showEmpty() {
    m_failure = false;
    setWidth(kSize.width());
    m_retryAction = nullptr;
    m_text->setText(QStringLiteral("暂无课程"));
    m_text->setAccessibleName(m_text->text());
    m_retry->hide();
    centre();
    show();
    raise();
}

void ScheduleEmptyView::showFailure(const QString& message, std::function<void()> retry) {
    m_failure = true;
    // The width must be set before centre(), which reads it: in a host 800 wide, 360 gives x =
    // 220.
    setWidth(kFailureWidth);
    m_retryAction = std::move(retry);
    m_text->setText(failureText(message));
    m_text->setAccessibleName(m_text->text());
    // An empty function leaves the failure without a button.
    m_retry->setVisible(bool(m_retryAction));
    centre();
    show();
    raise();
}

void ScheduleEmptyView::centre() {
    if (QWidget* host = parentWidget()) {
        move((host->width() - width()) / 2, (host->height() - height()) / 2);
    }
}

bool ScheduleEmptyView::eventFilter(QObject* watched, QEvent* event) {
    // The host already has its new size when Resize arrives, so centre() can read it here.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        centre();
    }
    return QWidget::eventFilter(watched, event);
}
