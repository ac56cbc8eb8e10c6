#pragma once

#include "core/BaseWindowController.h"

class QLabel;
class QPushButton;

// A small notice (one button "确定") or confirmation ("确定" and "取消") with one line of text.
// It neither places, shows nor closes itself: the opener attaches its window over a cover and closes
// everything in clickAction, which receives 1 for the confirm button and 0 for the cancel button.
// The type takes effect through the next setTitle, whose text and button styles reach the window on
// the next turn of the event loop. Return presses "确定"; Escape presses "取消" of a confirmation and
// "确定" of a notice.
class JK_AlertWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_AlertWindowController(QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }

    QLabel* textLabel() const { return m_textLabel; }
    QPushButton* sureBtn() const { return m_sureBtn; }
    QPushButton* cancelBtn() const { return m_cancelBtn; }
    // Horizontal offset of the confirm button's centre from the window's centre.
    int sureBtnCenterConstant() const { return m_sureBtnCenterConstant; }

    void sureClick();
    void cancelClick();

protected:
    QSize defaultWindowSize() const override { return QSize(300, 150); }
    void windowDidLoad() override;
    // The window system's close button answers like the way out the window shows: "取消" of a
    // confirmation, "确定" of a notice (so the opener takes its cover away); without clickAction the
    // window stays, as with its buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUI();
    void applyTitle();
    void placeButtons();

    QString m_title;
    qint64 m_type = 0;
    int m_sureBtnCenterConstant = 0;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_sureBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};
