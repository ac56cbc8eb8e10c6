#pragma once

#include <QByteArray>

// What an SVG document links to. The SVG renderer reads whatever an image of a document names: a
// file of this machine (a picture shown inside another's picture, or a pipe or device that holds the
// reading for good) or a picture the document carries, decoded without any bound. A picture others
// send may link only to parts of itself.
class SvgLinks {
public:
    // Whether every link of `svg` (an "href" attribute of any namespace) is to a part of the document
    // itself ("#…") and no image links to anything. False also for a document that is not
    // well-formed, since the renderer acts on what comes before the fault.
    static bool onlyWithin(const QByteArray& svg);
    // Whether a picture of `format` (as QImageReader names it) is an SVG document: plain, or
    // compressed (which is not looked into, and so never only within).
    static bool isSvg(const QByteArray& format);
};
