/*
 * Plays the cup's flight as a function of elapsed time: the animation stores the seconds and asks
 * for a repaint, and painting derives picture, size and place from them through poseAt(). The
 * set-up order matters, as show() fixes the view's size and the local end point, setUpUI() centres
 * the cup in that size, and group() starts the clock. The completion runs either at the end or in
 * the destructor, with m_done deciding which.
 */
#include "stage/JK_CupAnimationView.h"

#include "stage/JK_StagePictures.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

JK_CupAnimationView* JK_CupAnimationView::showAnimationWithWindowWidth(double windowWidth,
                                                                       double windowHeight, QWidget* window,
                                                                       const QPointF& endPoint,
                                                                       std::function<void()> completeAction) {
    auto* view = new JK_CupAnimationView(window);
    view->m_endInWindow = endPoint;
    view->m_completeAction = std::move(completeAction);
    view->show(windowWidth, windowHeight);
    view->setUpUI();
    view->group();
    return view;
}

JK_CupAnimationView::JK_CupAnimationView(QWidget* window) : QWidget(window), m_supWindow(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("奖杯"));
}

// The completion may run here while the window is being torn down, so it has to check that the
// objects it uses still exist.
JK_CupAnimationView::~JK_CupAnimationView() {
    // Cut short (its window went): the completion still runs once.
    if (!m_done) {
        m_done = true;
        const auto action = std::move(m_completeAction);
        if (action) {
            action();
        }
    }
}

void JK_CupAnimationView::show(double windowWidth, double windowHeight) {
    // Wider than 1.7: as high as the window, 1.8417 times as wide, centred; else as wide as the
    // window, 0.54297 times as high, centred.
    QRectF frame;
    // A 1920 x 1080 window has the ratio 1.78, so the view is about 1989 wide and starts about
    // 34.5 left of the window. A 1000 x 800 window gives a height of about 543 and a top of about
    // 128.5. The height test also avoids a division by zero.
    if (windowHeight > 0 && windowWidth / windowHeight > 1.7) {
        const double width = 1.8417 * windowHeight;
        frame = QRectF((windowWidth - width) / 2, 0, width, windowHeight);
    } else {
        const double height = 0.54297 * windowWidth;
        frame = QRectF(0, (windowHeight - height) / 2, windowWidth, height);
    }
    setGeometry(frame.toAlignedRect());
    m_windowWidth = frame.width();
    m_windowHeight = frame.height();
    // The end point and the picture in this view's own coordinates (it may start left of the window).
    m_endPoint = m_endInWindow - QPointF(geometry().topLeft());
    raise();
    QWidget::show();
}

void JK_CupAnimationView::setUpUI() {
    m_cupImageFrame =
        QRectF(m_windowWidth / 2 - 240, m_windowHeight / 2 - 176, kPictureWidth, kPictureHeight);
}

void JK_CupAnimationView::group() {
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(kDurationMs / 1000.0);
    m_animation->setDuration(kDurationMs);
    // The default easing is linear, so the value equals the seconds elapsed; another easing curve
    // would shift every moment of the timeline.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_elapsed = value.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &JK_CupAnimationView::animationDidStop);
    m_animation->start();
}

void JK_CupAnimationView::animationDidStop() {
    if (m_done) {
        return;
    }
    // Set before the action runs and before the deferred deletion, so the destructor does not run
    // the completion again.
    m_done = true;
    hide();
    deleteLater();
    const auto action = std::move(m_completeAction);
    if (action) {
        action();
    }
}

JK_CupAnimationView::Pose JK_CupAnimationView::poseAt(double seconds, const QRectF& start,
                                                      const QPointF& end) {
    Pose pose;
    const double t = qMax(0.0, seconds);
    const double frameLength = 1.5 / JK_StagePictures::kCupFrames;
    // At 1.0 s, 1.0 / 0.107 is 9.33, which gives frame 10. The minimum keeps a rounding error at
    // the end of a turn from asking for a frame past the last.
    pose.frame = qMin(JK_StagePictures::kCupFrames, 1 + int(std::fmod(t, 1.5) / frameLength));
    if (t <= 0.75) {
        pose.scale = 1.0;
    } else if (t < 1.5) {
        // At 1.2 s this gives 1 - 0.8 * 0.45 / 0.75 = 0.52.
        pose.scale = 1.0 - 0.8 * (t - 0.75) / 0.75;
    } else {
        pose.scale = 0.2;
    }
    const QPointF from = start.bottomLeft();
    // At 1.3 s half the way is done. The bounds hold the corner at its start until 0.8 and at the
    // end point after 1.8.
    const double travelled = qBound(0.0, (t - 0.8) / 1.0, 1.0);
    const QPointF corner = from + (end - from) * travelled;
    const double width = start.width() * pose.scale;
    const double height = start.height() * pose.scale;
    // The top is derived from the bottom-left corner, so the shrinking picture stays anchored to
    // the point that travels.
    pose.rect = QRectF(corner.x(), corner.y() - height, width, height);
    return pose;
}

void JK_CupAnimationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Pose now = pose();
    JK_StagePictures::drawCupFrame(painter, now.rect, now.frame);
}
