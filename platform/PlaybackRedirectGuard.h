#pragma once

// Recorded lessons play through Qt Multimedia's GStreamer back end, whose HTTP source follows every
// redirect a server sends, https to plain http and to any host included: the address the program
// checked would count only until the first answer. Every source a media player opens for an
// address is set here to follow no redirect; a redirect ends the playback as a failure. Installed
// once per process, before the first media player is made.
class PlaybackRedirectGuard {
public:
    static void install();
};
