#include "cloud/im/ImMessage.h"

const ImImage* ImMessage::image(ImImage::Kind kind) const {
    for (const ImImage& entry : images) {
        if (entry.kind == kind) {
            return &entry;
        }
    }
    return images.isEmpty() ? nullptr : &images.first();
}
