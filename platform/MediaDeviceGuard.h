#pragma once

// Qt Multimedia's GStreamer back end before 6.5 lists cameras with a device monitor that takes in
// every kind of device, and when a device that is no camera goes (a headset or a microphone
// unplugged, a sound card removed) it releases a reference it never took: the device is freed while
// the removal notice still points at it, and the process's memory is corrupted. Qt lists sound
// devices through the sound server itself, so the device providers that offer sound are kept out
// of that monitor (their rank lowered below what a monitor takes); cameras come from the providers
// that offer video alone. Installed once per process, before Qt's media objects are first made (the
// camera list, the lesson player); not on a Qt that releases correctly.
class MediaDeviceGuard {
public:
    static void install();
};
