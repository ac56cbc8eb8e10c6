#pragma once

#include <QByteArray>
#include <QString>

// What an SVG picture others send may hold before the SVG renderer is given it. The renderer reads
// whatever an image of a document names (a file of this machine: a picture shown inside another's
// picture, or a pipe or device that holds the reading for good) and decodes a picture a document
// carries without any bound; it follows every <use> of an element as often as it is used, and a use
// of its own ancestor without end. So a picture others send may link only to parts of itself, and
// draws at most kMaxDrawnElements elements, uses counted as what they draw (and the definitions
// that are only measured as if drawn).
class SvgContent {
public:
    static constexpr int kMaxDrawnElements = 20000;

    // Whether a picture of `format` (as QImageReader names it) is an SVG document: plain, or
    // compressed (which is not looked into, and so always refused).
    static bool isSvg(const QByteArray& format);
    // Why the renderer must not be given `svg`; empty when it may. A document that is not well-formed
    // is refused too, since the renderer acts on what comes before the fault.
    static QString refusal(const QByteArray& svg);
};
