/*
 * Turns pictures, sound and control messages into what travels over the relay's WebSocket, and
 * back. The binary encoders write a fixed header, a length-prefixed user id and then the payload;
 * their decoders read the same offsets, compare the size before reading on, and return nothing
 * once a rule fails. The functions share no state. The encoders do not apply the decoders' limits,
 * so those are the caller's to keep.
 */
#include "cloud/rtc/RtcRelayProtocol.h"

#include <QJsonDocument>
#include <QtEndian>

namespace {

constexpr char kMagic0 = 'D';
constexpr char kPictureMagic1 = 'V';
constexpr quint8 kVersion = 1;
// Magic, version, stream type, width, height, capture time and the id's length byte make 17 bytes,
// so the id starts at offset 17.
constexpr int kFixedHeaderBytes = 2 + 1 + 1 + 2 + 2 + 8 + 1;
constexpr char kSoundMagic1 = 'A';
constexpr int kSoundHeaderBytes = 2 + 1 + 8 + 1;

template <typename T> void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToBigEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> T get(const char* at) {
    return qFromBigEndian<T>(at);
}

// The magic and the version; room is made for the rest.
QByteArray startMessage(char magic1, qsizetype size) {
    QByteArray out;
    // The extra 256 bytes cover the longest possible id, 255 bytes, without growing the array
    // again.
    out.reserve(size + 256);
    out.append(kMagic0);
    out.append(magic1);
    out.append(char(kVersion));
    return out;
}

// Its length in one byte, then the UTF-8 id (cut at 255 bytes).
void appendUserId(QByteArray& out, const QString& userId) {
    // The length has to fit one byte, hence the cut. An id that passes isValidUserId() has at most
    // 64 UTF-16 units, which is at most 192 bytes of UTF-8, and is not cut.
    const QByteArray id = userId.toUtf8().left(255);
    out.append(char(quint8(id.size())));
    out.append(id);
}

} // namespace

QByteArray RtcRelayProtocol::encodeFrame(const Frame& frame) {
    QByteArray out = startMessage(kPictureMagic1, kFixedHeaderBytes + frame.jpeg.size());
    out.append(char(quint8(frame.streamType)));
    put<quint16>(out, quint16(frame.width));
    put<quint16>(out, quint16(frame.height));
    put<qint64>(out, frame.captureMs);
    appendUserId(out, frame.userId);
    out.append(frame.jpeg);
    return out;
}

std::optional<RtcRelayProtocol::Frame> RtcRelayProtocol::decodeFrame(const QByteArray& message) {
    if (message.size() < kFixedHeaderBytes || message.at(0) != kMagic0 || message.at(1) != kPictureMagic1 ||
        quint8(message.at(2)) != kVersion) {
        return std::nullopt;
    }
    const char* data = message.constData();
    Frame frame;
    frame.streamType = quint8(data[3]);
    frame.width = get<quint16>(data + 4);
    frame.height = get<quint16>(data + 6);
    frame.captureMs = get<qint64>(data + 8);
    // Read through quint8 because a plain char may be signed: a length of 200 would then come out
    // as -56.
    const int idLength = quint8(data[16]);
    // The first check covered the fixed header alone; with an id of 20 bytes the message needs at
    // least 37.
    if (message.size() < kFixedHeaderBytes + idLength) {
        return std::nullopt;
    }
    frame.userId = QString::fromUtf8(data + kFixedHeaderBytes, idLength);
    frame.jpeg = message.mid(kFixedHeaderBytes + idLength);
    const bool knownStream = frame.streamType == 1 || frame.streamType == 2;
    const bool sizeOk = frame.width > 0 && frame.height > 0 && frame.width <= kMaxPictureWidth &&
                        frame.height <= kMaxPictureHeight;
    // An empty id is well-formed here, as that is what a client sends; a receiver that needs the
    // sender checks for it separately.
    const bool idOk = idLength == 0 || isValidUserId(frame.userId);
    if (!knownStream || !sizeOk || !idOk || frame.jpeg.isEmpty() || frame.jpeg.size() > kMaxPictureBytes) {
        return std::nullopt;
    }
    return frame;
}

bool RtcRelayProtocol::isSound(const QByteArray& message) {
    // Looks at the two magic bytes alone; version and lengths are left to decodeSound().
    return message.size() >= 2 && message.at(0) == kMagic0 && message.at(1) == kSoundMagic1;
}

QByteArray RtcRelayProtocol::encodeSound(const Sound& sound) {
    QByteArray out = startMessage(kSoundMagic1, kSoundHeaderBytes + sound.pcm.size());
    put<qint64>(out, sound.captureMs);
    appendUserId(out, sound.userId);
    out.append(sound.pcm);
    return out;
}

std::optional<RtcRelayProtocol::Sound> RtcRelayProtocol::decodeSound(const QByteArray& message) {
    if (message.size() < kSoundHeaderBytes || !isSound(message) || quint8(message.at(2)) != kVersion) {
        return std::nullopt;
    }
    const char* data = message.constData();
    Sound sound;
    sound.captureMs = get<qint64>(data + 3);
    const int idLength = quint8(data[11]);
    if (message.size() < kSoundHeaderBytes + idLength) {
        return std::nullopt;
    }
    sound.userId = QString::fromUtf8(data + kSoundHeaderBytes, idLength);
    sound.pcm = message.mid(kSoundHeaderBytes + idLength);
    const bool idOk = idLength == 0 || isValidUserId(sound.userId);
    // A sample takes two bytes, so an odd length would end in half a sample.
    if (!idOk || sound.pcm.isEmpty() || sound.pcm.size() % 2 != 0 || sound.pcm.size() > kMaxSoundBytes) {
        return std::nullopt;
    }
    return sound;
}

QString RtcRelayProtocol::encodeControl(const QJsonObject& message) {
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

std::optional<QJsonObject> RtcRelayProtocol::decodeControl(const QString& message) {
    if (message.size() > kMaxControlBytes) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    // Callers can then read the type as a string without checking it again.
    if (!object.value(QStringLiteral("t")).isString()) {
        return std::nullopt;
    }
    return object;
}

bool RtcRelayProtocol::isValidUserId(const QString& userId) {
    if (userId.isEmpty() || userId.size() > kMaxUserIdLength) {
        return false;
    }
    for (const QChar c : userId) {
        // Format characters are refused too: they are usually invisible, so two different ids
        // could look the same.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            return false;
        }
    }
    return true;
}
