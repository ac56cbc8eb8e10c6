#pragma once

#include <QObject>
#include <QPointer>

class BaseView;
class MaskView;
class QLabel;
class QPushButton;
class QWidget;

// The views of the live window: the top bar with its labels and seven buttons, the background that
// holds the stage and the board, the strip shown while the own screen is shared, and the covers and
// overlays made on first use. It builds and places them; what they do is the window's.
class LiveWindowView : public QObject {
    Q_OBJECT
public:
    explicit LiveWindowView(QWidget* window, QObject* parent = nullptr);

    QWidget* window() const { return m_window; }

    // The root of the class area (fills the window): background, top bar, chat panel, share view,
    // tooltip.
    QWidget* backView = nullptr;
    QWidget* topNavView = nullptr;
    QWidget* view1 = nullptr;
    QWidget* view2 = nullptr;
    QLabel* classNameLabel = nullptr;
    QPushButton* IDTitleBtn = nullptr;
    QPushButton* IDBtn = nullptr;
    QPushButton* timeBtn = nullptr;
    QLabel* wifiImageBtn = nullptr;
    QPushButton* wifiStatusBtn = nullptr;
    QPushButton* handBtn = nullptr;
    QPushButton* messageBtn = nullptr;
    QLabel* messageCountLabel = nullptr;
    BaseView* redPointView = nullptr;
    QPushButton* topBtn = nullptr;
    QPushButton* minBtn = nullptr;
    QPushButton* maxBtn = nullptr;
    QPushButton* setBtn = nullptr;
    QPushButton* outClassBtn = nullptr;
    QLabel* rapidModeView = nullptr;
    QLabel* backgroundImageView = nullptr;
    BaseView* shareSelfNavView = nullptr;
    QLabel* shareSelfTitleLabel = nullptr;
    QPushButton* shareSelfStopBtn = nullptr;

    // Made on first use.
    QLabel* textLabel();
    MaskView* maskView();
    MaskView* blackMaskView();
    QWidget* screenShareView();

    // Places the top bar (and the share strip's bar over it) with its insets in the window.
    void layoutTopBar(double navLeft, double navTop, double navRight);
    // The seven top-bar buttons in the order of their tooltips.
    QList<QPushButton*> topButtons() const;
    static QString tooltipOf(int index);

    void setButtonImage(QPushButton* button, const QString& name);
    // The hand button's look: title and content tint.
    void setHandLook(const QString& title, const QColor& tint);
    // Tells assistive tools that what a caption of the top bar shows (its accessible name) changed.
    static void announceCaption(QWidget* caption);

private:
    void buildTopBar();
    void layoutTopBarContents();

    QWidget* m_window;
    QPointer<QLabel> m_textLabel;
    QPointer<MaskView> m_maskView;
    QPointer<MaskView> m_blackMaskView;
    QPointer<QWidget> m_screenShareView;
};
