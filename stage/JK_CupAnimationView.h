#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// The reward cup flying to a tile: a large turning cup shows up in the middle of the window, shrinks
// and flies to the receiving tile; after 2.5 s the view removes itself and runs its completion once.
// One view per award; two awards run two views. It lets the mouse through.
//
// Timeline (seconds): the 14 frames turn every 1.5 / 14 s from the start; the cup keeps its size
// until 0.75 and shrinks evenly to 0.2 of it by 1.5; from 0.8 to 1.8 its bottom-left corner moves in
// a straight line to the end point, where it stays until 2.5.
class JK_CupAnimationView : public QWidget {
    Q_OBJECT
public:
    // Starts one animation over the window, whose content is windowWidth x windowHeight. endPoint is
    // where the cup picture's bottom-left corner ends, in the window's coordinates. The view is
    // owned by the window and goes by itself.
    static JK_CupAnimationView* showAnimationWithWindowWidth(double windowWidth, double windowHeight,
                                                             QWidget* window, const QPointF& endPoint,
                                                             std::function<void()> completeAction);
    ~JK_CupAnimationView() override;

    struct Pose {
        QRectF rect; // the cup picture, in the cup view's coordinates
        int frame = 1;
        double scale = 1;
    };
    // Where the cup picture is at a moment of the animation, from its first frame and end point.
    static Pose poseAt(double seconds, const QRectF& start, const QPointF& end);

    QWidget* supWindow() const { return m_supWindow; }
    // The cup view's own size once placed.
    double windowWidth() const { return m_windowWidth; }
    double windowHeight() const { return m_windowHeight; }
    // The end point in the cup view's coordinates.
    QPointF endPoint() const { return m_endPoint; }
    // The cup picture's frame at the start, in the cup view's coordinates.
    QRectF cupImageFrame() const { return m_cupImageFrame; }
    Pose pose() const { return poseAt(m_elapsed, m_cupImageFrame, m_endPoint); }

    static constexpr int kDurationMs = 2500;
    static constexpr double kPictureWidth = 481;
    static constexpr double kPictureHeight = 352;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit JK_CupAnimationView(QWidget* window);
    void show(double windowWidth, double windowHeight);
    void setUpUI();
    void group();
    void animationDidStop();

    QPointer<QWidget> m_supWindow;
    double m_windowWidth = 0;
    double m_windowHeight = 0;
    QPointF m_endPoint;
    QPointF m_endInWindow;
    QRectF m_cupImageFrame;
    double m_elapsed = 0;
    std::function<void()> m_completeAction;
    QVariantAnimation* m_animation = nullptr;
    bool m_done = false;
};
