#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The messages between the engine and the room relay, over one WebSocket.
//
// Control messages are JSON text objects with a type "t":
//   client -> relay: enter {app, room, user, sig}, leave, avail {video, audio, sub}, level {v},
//                    quality {v, rtt}, block {user, stream, on}
//   relay -> client: entered {result, members: [{user, video, audio, sub}]}, join {user},
//                    left {user, reason}, avail {user, video, audio, sub}, level {user, v},
//                    quality {user, v}, kicked
// Pictures are binary messages: "DV", version 1, stream type, width and height (16 bits each),
// capture time (ms since 1970, 64 bits), user id length and UTF-8 user id (empty from a client: the
// relay fills in the sender), then one JPEG picture. Sound is a binary message too: "DA", version 1,
// capture time (64 bits), user id length and user id as above, then 16 kHz mono signed 16-bit
// little-endian samples (RtcPcm). The other numbers are big-endian.
class RtcRelayProtocol {
public:
    static constexpr int kMaxControlBytes = 8 * 1024;
    static constexpr int kMaxPictureBytes = 512 * 1024;
    static constexpr int kMaxUserIdLength = 64;
    static constexpr int kMaxPictureWidth = 1920;
    static constexpr int kMaxPictureHeight = 1080;
    // Half a second of sound.
    static constexpr int kMaxSoundBytes = 16000;

    struct Frame {
        int streamType = 1;
        int width = 0;
        int height = 0;
        qint64 captureMs = 0;
        QString userId;
        QByteArray jpeg;
    };

    static QByteArray encodeFrame(const Frame& frame);
    // Nothing for a message that is not a well-formed picture within the limits.
    static std::optional<Frame> decodeFrame(const QByteArray& message);

    struct Sound {
        qint64 captureMs = 0;
        QString userId;
        QByteArray pcm;
    };

    static bool isSound(const QByteArray& message);
    static QByteArray encodeSound(const Sound& sound);
    // Nothing for a message that is not well-formed sound within the limits (an odd number of bytes
    // included).
    static std::optional<Sound> decodeSound(const QByteArray& message);

    static QString encodeControl(const QJsonObject& message);
    // Nothing for a message that is too long, not a JSON object, or without a text "t".
    static std::optional<QJsonObject> decodeControl(const QString& message);

    // 1..64 characters, none of them a control character.
    static bool isValidUserId(const QString& userId);
};
