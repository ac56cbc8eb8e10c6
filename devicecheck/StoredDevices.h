#pragma once

#include <QString>

// The device settings of the session store, by device kind (rtc::DeviceType): the chosen device of
// each kind and the loudspeaker and microphone volumes (decimal text). The stage applies them when
// it enters the class's room.
class StoredDevices {
public:
    // The stored device id of a kind; the empty text when none is stored.
    static QString deviceId(int type);
    static void setDeviceId(int type, const QString& id);
    // The stored volume text of the loudspeaker or microphone; empty when none is stored.
    static QString volume(int type);
    static void setVolume(int type, const QString& text);
};
