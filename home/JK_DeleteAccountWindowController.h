#pragma once

#include "core/BaseWindowController.h"

class QLabel;
class QPushButton;

// The first step of deleting the account: the terms, a box the parent must tick, and the go-on and
// cancel buttons. Go-on works only while the box is ticked. Each button runs its callback, when one
// is set, and then orders the window out.
class JK_DeleteAccountWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_DeleteAccountWindowController(QObject* parent = nullptr);

    bool isSelect() const { return m_isSelect; }
    QPushButton* selectBtn() const { return m_selectBtn; }
    QPushButton* sureBtn() const { return m_sureBtn; }
    QPushButton* cancelBtn() const { return m_cancelBtn; }
    QLabel* termsLabel() const { return m_termsLabel; }

    // Back to the unticked state; the opener calls it before each showing.
    void click();
    void selectClick();
    void sureClick();
    void cancelClick();

protected:
    QSize defaultWindowSize() const override { return QSize(440, 330); }
    void windowDidLoad() override;

private:
    void setupUI();
    void paint();

    bool m_isSelect = false;
    QLabel* m_termsLabel = nullptr;
    QPushButton* m_selectBtn = nullptr;
    QPushButton* m_sureBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};
