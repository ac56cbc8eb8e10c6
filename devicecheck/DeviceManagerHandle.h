#pragma once

#include "cloud/rtc/devices/RtcDeviceManager.h"

#include <QPointer>

class RtcEngine;

// The engine's device manager as a device-check window or page holds it: taken at first use from
// the engine given, else from the process-wide one; dropped on demand. A manager is never used once
// its engine is no longer the process-wide one (the end of a class destroys it): an engine given is
// then gone for good, while without one the next use takes the new process-wide engine's manager.
// While it is held, the owner is told when a kind's devices appear or go.
class DeviceManagerHandle {
public:
    DeviceManagerHandle(QObject* owner, RtcDeviceManager::DevicesChangedCallback devicesChanged);
    ~DeviceManagerHandle();
    DeviceManagerHandle(const DeviceManagerHandle&) = delete;
    DeviceManagerHandle& operator=(const DeviceManagerHandle&) = delete;

    // The engine to take the manager from (before the first use).
    void setEngine(RtcEngine* engine);
    RtcEngine* engine() const { return m_engine; }
    // The engine while it is still the process-wide one, else nullptr.
    RtcEngine* liveEngine() const;

    // The manager, taken now when it is not held; nullptr when its engine is gone.
    RtcDeviceManager* take();
    // The manager while it is held; nullptr when not taken, dropped or gone. Never takes it.
    RtcDeviceManager* held() const;
    bool isHeld() const { return held() != nullptr; }
    void drop();

private:
    QPointer<QObject> m_owner;
    RtcDeviceManager::DevicesChangedCallback m_devicesChanged;
    RtcEngine* m_engine = nullptr;
    bool m_engineGiven = false;
    bool m_held = false;
};
