#include "cloud/rtc/RtcEngine.h"

#include "cloud/rtc/LocalRtcEngine.h"

#include <QCoreApplication>

namespace {

std::unique_ptr<RtcEngine>& sharedSlot() {
    static std::unique_ptr<RtcEngine> instance;
    return instance;
}

RtcEngine::Factory& factorySlot() {
    static RtcEngine::Factory factory;
    return factory;
}

// An instance still there when the application quits (one made outside a class, by the device test
// of the home window) is destroyed while the application object still exists, not at the process's
// exit, when the media and file objects it holds can no longer be taken down.
void destroyAtQuit() {
    static bool connected = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (connected || !app) {
        return;
    }
    connected = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { RtcEngine::destroySharedInstance(); });
}

} // namespace

RtcEngine* RtcEngine::sharedInstance() {
    auto& slot = sharedSlot();
    if (!slot) {
        slot = factorySlot() ? factorySlot()() : std::make_unique<LocalRtcEngine>();
        destroyAtQuit();
    }
    return slot.get();
}

RtcEngine* RtcEngine::currentInstance() {
    return sharedSlot().get();
}

void RtcEngine::destroySharedInstance() {
    // Taken out first, so that a call made while it goes finds no instance.
    RtcEngine* going = sharedSlot().release();
    if (auto* local = dynamic_cast<LocalRtcEngine*>(going)) {
        // It may be destroyed from inside one of its own callbacks: everything stops now, the
        // object itself goes when control is back in the event loop.
        local->shutDown();
        local->deleteLater();
        return;
    }
    delete going;
}

void RtcEngine::setInstanceFactory(Factory factory) {
    factorySlot() = std::move(factory);
}
