#pragma once

#include "stage/JK_EnterLiveRoomStudentModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPropertyAnimation;

// One seat of the class's video area. The engine draws the member's camera picture inside it; above
// the picture lies an overlay that the tile draws itself: the name on a translucent strip with the
// microphone mark and the voice bar, the cups, the placeholders of an empty seat and of a closed
// camera, the grey teacher mask of an empty teacher's seat, and the "主讲席" badge.
//
// The stage decides everything the tile shows; the tile knows nothing of rooms or commands.
class JK_StudentCameraView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal cupScale READ cupScale WRITE setCupScale)
public:
    explicit JK_StudentCameraView(QWidget* parent = nullptr);
    ~JK_StudentCameraView() override;

    // Shows a member: the video look (type 3), the camera-closed look (type 2), else the empty look.
    JK_EnterLiveRoomStudentModel model() const { return m_model; }
    void setModel(const JK_EnterLiveRoomStudentModel& model);
    bool isCloseMic() const { return m_isCloseMic; }
    void setIsCloseMic(bool closed);
    // The voice level 0..100, drawn as a bar of that share of the tile's width.
    uint volum() const { return m_volum; }
    void setVolum(uint level);
    // Shows the count as "×n" (also the shown member's count) and pulses the cup.
    qint64 cupCount() const { return m_cupCount; }
    void setCupCount(qint64 count);
    // true: the empty-seat look "暂无学生".
    bool isReduction() const { return m_isReduction; }
    void setIsReduction(bool reduction);
    // true: the video look; false: the empty look with the teacher mask.
    bool isPlayStudentCamera() const { return m_isPlayStudentCamera; }
    void setIsPlayStudentCamera(bool play);
    // true: the overlay is raised above the picture for good.
    bool setMaskPosition() const { return m_setMaskPosition; }
    void setSetMaskPosition(bool raise);
    // The main-speaker look: larger texts in the teacher mask and the "主讲席" badge.
    bool isMainSpeaker() const { return m_isMainSpeaker; }
    void setIsMainSpeaker(bool mainSpeaker);
    void resetMaskView();

    // The member shown is the class's teacher (the account stored as "ownerAccount").
    bool isTeacherTile() const;
    // Called with the tile on a double click (the stage's full view of its main tile).
    void setDoubleClickAction(std::function<void(JK_StudentCameraView*)> action);

    QWidget* maskView() const { return m_maskView; }
    QWidget* nameView() const { return m_nameView; }
    QLabel* nameLable() const { return m_nameLable; }
    QLabel* microPhoneImageView() const { return m_microPhoneImageView; }
    QLabel* microPhoneVolum() const { return m_microPhoneVolum; }
    QLabel* cameraImageView() const { return m_cameraImageView; }
    QLabel* noticeLable() const { return m_noticeLable; }
    QLabel* cupCountLabel() const { return m_cupCountLabel; }
    QLabel* cupImageView() const { return m_cupImageView; }
    QWidget* teacherMaskView() const { return m_teacherMaskView; }
    QWidget* centerView() const { return m_centerView; }
    QLabel* centerImageView() const { return m_centerImageView; }
    QLabel* centerLabel() const { return m_centerLabel; }
    QWidget* speakerView() const { return m_speakerView; }
    QLabel* speakerLabel() const { return m_speakerLabel; }
    // The name as given (the label may show it shortened).
    QString nameText() const { return m_nameText; }
    // The placeholder picture now shown: "暂无学生" or "视频未授权".
    QString placeholderPicture() const { return m_placeholderPicture; }
    // Whether the overlay is opaque (the camera-closed look).
    bool overlayOpaque() const { return m_overlayOpaque; }
    bool isCupPulsing() const;

    qreal cupScale() const { return m_cupScale; }
    void setCupScale(qreal scale);

    static constexpr int kNameStripHeight = 26;
    static constexpr int kNameMaxWidth = 80;
    static constexpr int kBarHeight = 4;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void creatUI();
    void layout1();
    void layoutTile();
    void setNameText(const QString& text);
    void setPlaceholder(const QString& picture, const QString& notice);
    void setPlaceholderShown(bool shown);
    void setOverlayOpaque(bool opaque);
    void setCupsShown(bool shown);
    void setTileBackground();
    void showCupsUnlessTeacher();
    void showEmptyLook();
    void raiseOutline();

    JK_EnterLiveRoomStudentModel m_model;
    bool m_isCloseMic = false;
    uint m_volum = 0;
    qint64 m_cupCount = 0;
    bool m_isReduction = false;
    bool m_isPlayStudentCamera = false;
    bool m_setMaskPosition = false;
    bool m_isMainSpeaker = false;
    bool m_overlayOpaque = false;
    qreal m_cupScale = 1.0;
    int m_barWidth = 0;
    QString m_nameText;
    QString m_placeholderPicture;
    std::function<void(JK_StudentCameraView*)> m_doubleClickAction;

    QWidget* m_maskView = nullptr;
    QWidget* m_nameView = nullptr;
    QLabel* m_nameLable = nullptr;
    QLabel* m_microPhoneImageView = nullptr;
    QLabel* m_microPhoneVolum = nullptr;
    QLabel* m_cameraImageView = nullptr;
    QLabel* m_noticeLable = nullptr;
    QLabel* m_cupCountLabel = nullptr;
    QLabel* m_cupImageView = nullptr;
    QWidget* m_teacherMaskView = nullptr;
    QWidget* m_centerView = nullptr;
    QLabel* m_centerImageView = nullptr;
    QLabel* m_centerLabel = nullptr;
    QWidget* m_speakerView = nullptr;
    QWidget* m_speakerDot = nullptr;
    QLabel* m_speakerLabel = nullptr;
    QWidget* m_outline[4] = {};
    QPropertyAnimation* m_cupPulse = nullptr;
};
