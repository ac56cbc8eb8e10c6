/*
 * Turns a device kind into the matching getter or setter of the shared Singleton, so callers can
 * pass a kind instead of choosing an accessor. No state is kept here; each call asks for the
 * default singleton again. A kind with no such setting reads as an empty string, and a write to it
 * is dropped without an error.
 */
#include "devicecheck/StoredDevices.h"

#include "cloud/rtc/RtcTypes.h"
#include "core/Singleton.h"

QString StoredDevices::deviceId(int type) {
    Singleton* store = Singleton::defaultSingleton();
    switch (type) {
    case rtc::Camera:
        return store->selectCameraId();
    case rtc::Speaker:
        return store->selectLoudSpeakerId();
    case rtc::Microphone:
        return store->selectMicId();
    default:
        return QString();
    }
}

void StoredDevices::setDeviceId(int type, const QString& id) {
    Singleton* store = Singleton::defaultSingleton();
    switch (type) {
    case rtc::Camera:
        store->setSelectCameraId(id);
        break;
    case rtc::Speaker:
        store->setSelectLoudSpeakerId(id);
        break;
    case rtc::Microphone:
        store->setSelectMicId(id);
        break;
    default:
        break;
    }
}

QString StoredDevices::volume(int type) {
    Singleton* store = Singleton::defaultSingleton();
    if (type == rtc::Speaker) {
        return store->loudSpeakerVoiceValue();
    }
    // A camera ends up here with the unknown kinds and gets an empty string. Volumes pass through
    // as text, neither parsed nor range-checked.
    return type == rtc::Microphone ? store->micVoiceValue() : QString();
}

void StoredDevices::setVolume(int type, const QString& text) {
    Singleton* store = Singleton::defaultSingleton();
    if (type == rtc::Speaker) {
        store->setLoudSpeakerVoiceValue(text);
    } else if (type == rtc::Microphone) {
        store->setMicVoiceValue(text);
    }
}
