#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

// One message shown in the class chat, with the sizes of its bubble and row for the chat width at
// the time it was sized.
class JK_MessageModel {
public:
    QDateTime timestamp;
    QString headerUrl; // the sender's picture
    QString name;      // "我" for the student's own messages, else the sender's name
    QString text;      // "" for pictures
    double bubbleWidth = 0;
    double bubbleHeight = 0;
    QString sender; // the sender's user id; empty for the student's own sent texts
    double cellWidth = 0;
    bool isSelf = false;
    QString imageUrl;       // the picture the bubble shows: its small copy when it has one
    QString largeImageUrl;  // the picture opened from the bubble; imageUrl when empty
    qint64 elementType = 0; // 1 text, 3 picture
    qint32 picWidth = 0;
    qint32 picHeight = 0;

    // The row's height: 80 more than the bubble, or 120 for a bubble without height.
    double cellHeight() const { return bubbleHeight > 0 ? bubbleHeight + 80 : 120; }

    static constexpr qint64 kText = 1;
    static constexpr qint64 kPicture = 3;
};

using JK_MessageModelPtr = std::shared_ptr<JK_MessageModel>;
