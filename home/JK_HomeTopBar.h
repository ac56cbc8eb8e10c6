#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class BaseView;
class RoundImageView;

// The home window's top bar (50 high): the mark at the left; at the right the account's picture and
// phone number (the account menu's button) and the window's own minimise, zoom and close controls.
class JK_HomeTopBar : public QWidget {
    Q_OBJECT
public:
    explicit JK_HomeTopBar(QWidget* parent = nullptr);

    static constexpr int kHeight = 50;

    RoundImageView* topHeaderImageV = nullptr;
    QLabel* topPhoneLabel = nullptr;
    QPushButton* accountButton = nullptr;
    BaseView* shortLineView = nullptr;
    BaseView* bottomLineView = nullptr;
    QPushButton* minimiseButton = nullptr;
    QPushButton* zoomButton = nullptr;
    QPushButton* closeButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_logo = nullptr;
    QLabel* m_arrow = nullptr;
};
