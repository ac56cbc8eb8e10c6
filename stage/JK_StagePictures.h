#pragma once

#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// The pictures of the stage, drawn when asked for (nothing is read from disk): the empty-seat and
// camera-closed placeholders "暂无学生" and "视频未授权", the cup "奖杯", the teacher-seat pictures
// "centerImage" and "centerImage2", the microphone marks "GH_TRTC_MicorPhone_Use" and
// "GH_TRTC_MicorPhone_NOUse", the voice bar "音量波动条", and the frames "cup1" ... "cup14" of the
// reward-cup animation. The small ones are drawn at twice the size they are shown at.
class JK_StagePictures {
public:
    // The picture of that name; a null pixmap for an unknown name (also "cup0" and "cup15").
    static QPixmap imageNamed(const QString& name);
    // Draws frame 1 ... 14 of the reward cup into the rectangle.
    static void drawCupFrame(QPainter& painter, const QRectF& rect, int frame);

    static constexpr int kCupFrames = 14;
    static constexpr int kCupWidth = 481;
    static constexpr int kCupHeight = 352;
};
