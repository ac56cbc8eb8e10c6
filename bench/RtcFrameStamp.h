#pragma once

#include <QImage>
#include <cstdint>

// A stamp drawn into a picture as three rows of 32 black or white blocks (a block is a fortieth of
// the width): the sender's wall clock in ms (its low 32 bits), the frame number and a check word.
// It survives the video codec, so a receiver on the same machine reads back when each picture it
// shows was made.
class RtcFrameStamp {
public:
    static void draw(QImage& image, uint32_t timeMs, uint32_t frameNo);
    // False when there is no stamp (the check word does not match).
    static bool read(const QImage& image, uint32_t* timeMs, uint32_t* frameNo);
};
