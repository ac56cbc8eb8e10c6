#include "devicecheck/PreClassCheckWindow.h"

#include "devicecheck/DeviceChoiceForm.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

PreClassCheckWindow::PreClassCheckWindow(QObject* parent) : BaseWindowController(parent) {
}

void PreClassCheckWindow::setForm(DeviceChoiceForm* form, QPushButton* playBtn) {
    m_form = form;
    m_playBtn = playBtn;
    playBtn->setCheckable(true);
    showSpeakerTest(false);
    connect(form, &DeviceChoiceForm::speakerTestChanged, this, &PreClassCheckWindow::showSpeakerTest);
    connect(playBtn, &QPushButton::clicked, this, &PreClassCheckWindow::playSpeaker);
}

RtcDeviceManager* PreClassCheckWindow::manager() const {
    return m_form ? m_form->handle().held() : nullptr;
}

QList<rtc::DeviceInfo> PreClassCheckWindow::speakerDeviceArray() const {
    return m_form ? m_form->devices(rtc::Speaker) : QList<rtc::DeviceInfo>();
}

bool PreClassCheckWindow::isStartSpeakerTest() const {
    return m_form && m_form->isStartSpeakerTest();
}

void PreClassCheckWindow::playSpeaker() {
    window();
    m_form->playSpeaker();
}

void PreClassCheckWindow::showSpeakerTest(bool playing) {
    if (!m_playBtn) {
        return;
    }
    m_playBtn->setChecked(playing);
    m_playBtn->setText(playing ? QStringLiteral("停止播放") : QStringLiteral("播放测试音"));
    m_playBtn->setAccessibleName(m_playBtn->text());
}

void PreClassCheckWindow::enterClick() {
    window();
    m_form->stopTests(); // the meter turns grey with them
    // The class is entered once, however often the window is asked to close.
    QPointer<PreClassCheckWindow> self(this);
    if (!m_entered && m_enterClassBlock) {
        m_entered = true;
        const std::function<void()> block = m_enterClassBlock;
        block(); // it may release this controller
    }
    if (self && m_form) {
        m_form->handle().drop();
    }
}

bool PreClassCheckWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && isWindowLoaded() && watched == window() && !m_entered && m_form) {
        if (event->spontaneous()) {
            // The title bar's close button (the window system's request) enters the class, as the
            // enter button does; the enter callback then closes the window.
            event->ignore();
            QPointer<PreClassCheckWindow> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self) {
                    self->enterClick();
                }
            });
            return true;
        }
        m_form->stopTests();
        m_form->handle().drop();
    }
    return BaseWindowController::eventFilter(watched, event);
}
