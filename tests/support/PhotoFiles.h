#pragma once

#include <QSize>
#include <QString>

// Picture files as students pick them, made by tests: photos (smooth light with sensor-like noise,
// so that they are as large as a camera's) and a picture that states more pixels than any decoder
// takes.
namespace PhotoFiles {

// A photo-like JPEG of `size` at `quality`; false when it could not be written.
bool writeJpeg(const QString& path, QSize size, int quality = 90);
// The same photo as PNG (several times larger than the JPEG).
bool writePng(const QString& path, QSize size);
// A PNG whose header states `side` × `side` pixels, in a few hundred bytes.
bool writeHugePng(const QString& path, int side);

} // namespace PhotoFiles
