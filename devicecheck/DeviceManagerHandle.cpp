/*
 * Hands out the device manager of an engine only while that engine is the process-wide one, and
 * registers the owner for device changes once per hold. take() starts a hold, held() only looks at
 * it, and drop() ends it.
 */
#include "devicecheck/DeviceManagerHandle.h"

#include "cloud/rtc/RtcEngine.h"

DeviceManagerHandle::DeviceManagerHandle(QObject* owner,
                                         RtcDeviceManager::DevicesChangedCallback devicesChanged)
    : m_owner(owner), m_devicesChanged(std::move(devicesChanged)) {
}

DeviceManagerHandle::~DeviceManagerHandle() {
    drop();
}

void DeviceManagerHandle::setEngine(RtcEngine* engine) {
    drop();
    m_engine = engine;
    // Passing null returns the handle to using the process-wide engine.
    m_engineGiven = engine != nullptr;
}

RtcEngine* DeviceManagerHandle::liveEngine() const {
    // The kept pointer may be stale, so it is compared with the current instance before anything
    // dereferences it.
    return m_engine && m_engine == RtcEngine::currentInstance() ? m_engine : nullptr;
}

RtcDeviceManager* DeviceManagerHandle::take() {
    // An engine that was given is not replaced when it is gone: take() returns nullptr until
    // setEngine() is called again.
    if (!m_engineGiven && !liveEngine()) {
        m_held = false; // a manager of an engine that is gone is not held any more
        m_engine = RtcEngine::sharedInstance();
    }
    RtcEngine* engine = liveEngine();
    if (!engine) {
        return nullptr;
    }
    RtcDeviceManager* manager = &engine->devices();
    if (!m_held) {
        m_held = true;
        if (m_owner && m_devicesChanged) {
            manager->watchDevices(m_owner, m_devicesChanged);
        }
    }
    return manager;
}

RtcDeviceManager* DeviceManagerHandle::held() const {
    RtcEngine* engine = m_held ? liveEngine() : nullptr;
    return engine ? &engine->devices() : nullptr;
}

void DeviceManagerHandle::drop() {
    // held() is null once the engine is gone, so unwatching is skipped then and only the flag is
    // cleared.
    if (RtcDeviceManager* manager = held(); manager && m_owner) {
        manager->unwatchDevices(m_owner);
    }
    m_held = false;
}
