/*
 * Supplies a simple device check window whose button runs the caller's enterClass callback, and no
 * settings window. The seam owns the check window through a guarded pointer, so one closed and
 * destroyed elsewhere is simply seen as absent.
 */
#include "classroom/DeviceCheckSeam.h"

#include "core/BaseWindow.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Until the device check is wired in: a small window whose one button enters the class, and no
// settings window.
class WaitingDeviceCheck : public DeviceCheckSeam {
public:
    ~WaitingDeviceCheck() override { delete m_check.data(); }

    QWidget* makePreClassCheck(bool, RtcEngine*, std::function<void()> enterClass) override {
        // A second call replaces the earlier window, so any pointer to that one becomes invalid.
        delete m_check.data();
        m_check = new BaseWindow;
        m_check->setWindowTitle(QStringLiteral("设备检测"));
        m_check->setFixedSize(360, 200);
        auto* layout = new QVBoxLayout(m_check);
        auto* enter = new QPushButton(QStringLiteral("进入课堂"), m_check);
        enter->setAccessibleName(QStringLiteral("进入课堂"));
        layout->addWidget(enter, 0, Qt::AlignCenter);
        // The window is the connection's context, and the lambda keeps its own copy of the
        // callback, which may be empty.
        QObject::connect(enter, &QPushButton::clicked, m_check, [enterClass] {
            if (enterClass) {
                enterClass();
            }
        });
        return m_check;
    }
    QWidget* preClassCheckWindow() const override { return m_check; }
    void releasePreClassCheck() override {
        if (m_check) {
            // Deletion waits for the event loop, because enterClass may call this while the
            // button's click is still being handled.
            m_check->deleteLater();
        }
        m_check = nullptr;
    }
    QWidget* makeSettingsWindow(std::function<void()>) override { return nullptr; }
    QWidget* settingsWindow() const override { return nullptr; }
    void stopSettingsTests() override {}

private:
    QPointer<QWidget> m_check;
};

} // namespace

std::unique_ptr<DeviceCheckSeam> DeviceCheckSeam::make(JK_LiveWindowController* window) {
    Q_UNUSED(window)
    return std::make_unique<WaitingDeviceCheck>();
}
