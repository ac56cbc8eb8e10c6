#pragma once

#include "core/BaseViewController.h"

#include <QList>

class QPushButton;

// The content of the account menu: one entry per account action, each with its tag. Every entry
// reports its tag through clickAction.
class JK_UserSetPopoverVC : public BaseViewController {
    Q_OBJECT
public:
    enum Tag {
        UserInfo = 0,
        DeviceTest = 1,
        Version = 2,
        SwitchAccount = 3,
        LogOut = 4,
        WebSite = 5,
        DeleteAccount = 6,
    };

    explicit JK_UserSetPopoverVC(QObject* parent = nullptr);

    // The entries in menu order: their tag and title.
    static QList<QPair<int, QString>> entries();
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    QPushButton* buttonWithTag(int tag) const;

    void alertClick(QPushButton* sender);

    static constexpr int kWidth = 160;
    static constexpr int kRowHeight = 36;

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;

private:
    QList<QPushButton*> m_buttons;
};
