#pragma once

#include "core/BaseWindowController.h"
#include "home/JKUpdateModel.h"

#include <QJsonObject>
#include <QPointer>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The update window: asks the service itself whether a newer version exists and shows it with its
// change log, or that this version is the newest. Updating opens the download page and quits; the
// close buttons run the opener's close callback and close the window.
class JK_CheckUpdateWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_CheckUpdateWindowController(QObject* parent = nullptr);

    // The parameters of the update check: {"client": "client-mac", "currentVersion": <version>}.
    static QJsonObject requestParameters();
    // This program's short version string.
    static QString currentVersion();

    std::function<void()> closeAction;
    void setCloseAction(std::function<void()> action) { closeAction = std::move(action); }
    // A home window to bring back after closing, when there is one.
    void setHomeWC(BaseWindowController* home);
    const JKUpdateModel& model() const { return m_model; }

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* updateTitleLabel() const { return m_updateTitleLabel; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QPlainTextEdit* updateContentTextView() const { return m_updateContentTextView; }
    QPushButton* updateBtn() const { return m_updateBtn; }
    QPushButton* closeBtn() const { return m_closeBtn; }
    QPushButton* rightCloseBtn() const { return m_rightCloseBtn; }

    void getUpdate();
    void updateClick();
    void closeClick();

protected:
    QSize defaultWindowSize() const override { return QSize(420, 400); }
    void windowDidLoad() override;

private:
    void setupUI();
    void fill(const JKUpdateModel& model);

    JKUpdateModel m_model;
    bool m_closing = false;
    QPointer<BaseWindowController> m_homeWC;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_updateTitleLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QPlainTextEdit* m_updateContentTextView = nullptr;
    QPushButton* m_updateBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QPushButton* m_rightCloseBtn = nullptr;
};
