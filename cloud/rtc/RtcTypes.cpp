/*
 * Turns a resolution code into pixels; the default label shares the smaller size.
 */
#include "cloud/rtc/RtcTypes.h"

namespace rtc {

QSize sizeOfResolution(int code) {
    switch (code) {
    case Resolution1280x720:
        return {1280, 720};
    case Resolution480x270:
    default:
        return {480, 270};
    }
}

} // namespace rtc
