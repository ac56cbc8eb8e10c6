/*
 * Builds one seat's overlay from child widgets and switches it between video, closed camera and
 * empty seat. setModel, setIsPlayStudentCamera and setIsReduction choose the look by showing and
 * hiding children that creatUI made once, so the latest call decides what is seen. Positions come
 * from layoutTile, which runs again after a resize and after changes to texts, sizes or the cup
 * scale. The teacher mask is also switched from outside: the stage sets it through
 * teacherMaskView() in its own layout pass.
 */
#include "stage/JK_StudentCameraView.h"

#include "core/NSColor.h"
#include "core/Singleton.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "stage/JK_StagePictures.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {

// Everything above the picture is repainted with each of its frames, so the overlay is drawn with
// plain palettes rather than style sheets.
QColor hex(const char* text) {
    return NSColor::colorWithHexString(QString::fromLatin1(text));
}

const QColor kTileColour = hex("#2B2C2E");

// Qt paints the Window colour only while autoFillBackground is on; setOverlayOpaque makes the
// overlay see-through again by clearing just that flag.
void fill(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, int pixelSize, const char* colour, bool bold = false) {
    QLabel* label = WidgetFactory::plainLabel(parent); // a member's name, as written
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hex(colour));
    label->setPalette(palette);
    // Mouse events pass through the label, so a double click on a name or notice still ends up at
    // the tile's own handler.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* makePicture(QWidget* parent, const QString& name) {
    auto* picture = new QLabel(parent);
    picture->setPixmap(JK_StagePictures::imageNamed(name));
    // The pixmap stretches to whatever rectangle the label gets, which lets the cup pulse and the
    // voice bar widen without new pixmaps.
    picture->setScaledContents(true);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

void setPixelSize(QLabel* label, int size) {
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
}

// The rectangle of the size centred on the point.
QRect centredAt(const QPointF& centre, const QSizeF& size) {
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height())
        .toRect();
}

} // namespace

JK_StudentCameraView::JK_StudentCameraView(QWidget* parent) : QWidget(parent) {
    fill(this, kTileColour);
    creatUI();
    // The teacher mask's fonts, picture and text depend on m_isMainSpeaker and are filled in here,
    // once all the children exist.
    resetMaskView();
}

JK_StudentCameraView::~JK_StudentCameraView() = default;

// Siblings created later lie higher: within the overlay the teacher mask covers the name,
// placeholder and cups, while the badge and then the outline lie above the whole overlay.
// setNameText and setPlaceholder call layoutTile along the way, which returns at once until the
// last outline edge exists.
void JK_StudentCameraView::creatUI() {
    m_maskView = new QWidget(this);
    m_maskView->setObjectName(QStringLiteral("maskView"));
    setOverlayOpaque(false);

    m_nameView = new QWidget(m_maskView);
    // Alpha 102 of 255 is 40 % black.
    fill(m_nameView, QColor(0, 0, 0, 102));
    m_nameView->hide();
    m_nameLable = makeLabel(m_nameView, 12, "#FFFFFF");
    setNameText(QStringLiteral("未知"));
    m_microPhoneImageView = makePicture(m_nameView, QStringLiteral("GH_TRTC_MicorPhone_Use"));
    m_microPhoneImageView->hide();
    m_microPhoneVolum = makePicture(m_nameView, QStringLiteral("音量波动条"));

    m_cameraImageView = new QLabel(m_maskView);
    m_cameraImageView->setAlignment(Qt::AlignCenter);
    m_cameraImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noticeLable = makeLabel(m_maskView, 12, "#FFFFFF");
    m_noticeLable->setAlignment(Qt::AlignCenter);
    setPlaceholder(QStringLiteral("暂无学生"), QStringLiteral("暂无学生"));

    m_cupCountLabel = makeLabel(m_maskView, 12, "#FBC73E", true);
    m_cupCountLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_cupCountLabel->setText(QStringLiteral("×0"));
    m_cupImageView = makePicture(m_maskView, QStringLiteral("奖杯"));

    m_teacherMaskView = new QWidget(m_maskView);
    fill(m_teacherMaskView, hex("#D8D8D8"));
    m_teacherMaskView->hide();
    m_centerView = new QWidget(m_teacherMaskView);
    m_centerImageView = makePicture(m_centerView, QStringLiteral("centerImage2"));
    m_centerLabel = makeLabel(m_centerView, 10, "#666666");
    m_centerLabel->setAlignment(Qt::AlignCenter);

    m_speakerView = new QWidget(this);
    WidgetStyle::set(m_speakerView, QStringLiteral("background-color"), QStringLiteral("white"));
    WidgetStyle::set(m_speakerView, QStringLiteral("border-radius"), QStringLiteral("8px"));
    m_speakerView->hide();
    m_speakerDot = new QWidget(m_speakerView);
    WidgetStyle::set(m_speakerDot, QStringLiteral("background-color"), QStringLiteral("#FF0000"));
    WidgetStyle::set(m_speakerDot, QStringLiteral("border-radius"), QStringLiteral("2px"));
    m_speakerLabel = makeLabel(m_speakerView, 14, "#000000", true);
    m_speakerLabel->setText(QStringLiteral("主讲席"));

    // The tile's black outline, above everything else: four thin edges (cheap to repaint).
    for (QWidget*& edge : m_outline) {
        edge = new QWidget(this);
        fill(edge, Qt::black);
        edge->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    layout1();
}

// The name strip, the placeholder picture and the notice.
void JK_StudentCameraView::layout1() {
    layoutTile();
}

void JK_StudentCameraView::layoutTile() {
    // The fourth edge is the last child creatUI makes, so once it is set, the children used below
    // exist too. A child created after the edges would break this test.
    if (!m_outline[3]) {
        return; // still being built
    }
    const int w = width();
    const int h = height();
    m_maskView->setGeometry(0, 0, w, h);
    m_outline[0]->setGeometry(0, 0, w, 1);
    m_outline[1]->setGeometry(0, h - 1, w, 1);
    m_outline[2]->setGeometry(0, 0, 1, h);
    m_outline[3]->setGeometry(w - 1, 0, 1, h);
    // Clips the tile to rounded corners of radius 5. With a zero side there is no shape to clip
    // to, and the previous mask stays.
    if (w > 0 && h > 0) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, w, h), 5, 5);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }

    // Name strip along the bottom: the name, the microphone mark right of it, the voice bar below.
    m_nameView->setGeometry(0, h - kNameStripHeight, w, kNameStripHeight);
    // Names of up to four characters keep their natural width; longer ones get a fixed 80 pixels
    // and are elided if they do not fit. The microphone mark follows the name: one 40 pixels wide
    // puts it at x = 3 + 40 + 5 = 48, a long one at 88. Shortening starts from m_nameText, not
    // from the label, so a shortened text is never shortened again.
    const QString shown =
        m_nameText.size() > 4
            ? m_nameLable->fontMetrics().elidedText(m_nameText, Qt::ElideRight, kNameMaxWidth)
            : m_nameText;
    m_nameLable->setText(shown);
    const int nameWidth =
        m_nameText.size() > 4 ? kNameMaxWidth : m_nameLable->fontMetrics().horizontalAdvance(m_nameText);
    m_nameLable->setGeometry(3, (kNameStripHeight - 13) / 2, nameWidth, 13);
    m_microPhoneImageView->setGeometry(3 + nameWidth + 5, (kNameStripHeight - 12) / 2, 8, 12);
    m_microPhoneVolum->setGeometry(0, kNameStripHeight - kBarHeight, m_barWidth, kBarHeight);

    // Placeholder picture (its centre 20 above the tile's) and the notice 10 below it.
    const QSizeF pictureBox(0.1429 * w, 0.1429 * h);
    const QRect pictureRect = centredAt(QPointF(w / 2.0, h / 2.0 - 20), pictureBox);
    m_cameraImageView->setGeometry(pictureRect);
    // Fetched by name and scaled anew on each layout, so repeated resizing does not blur it. A
    // null picture or an empty rectangle leaves the label's pixmap as it is.
    const QPixmap picture = JK_StagePictures::imageNamed(m_placeholderPicture);
    if (!picture.isNull() && !pictureRect.isEmpty()) {
        m_cameraImageView->setPixmap(
            picture.scaled(pictureRect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    m_noticeLable->setGeometry(qRound(w / 2.0 - 100), pictureRect.bottom() + 1 + 10, 200, 30);

    // Cups at the right edge, level with the name.
    const int nameCentre = h - kNameStripHeight / 2;
    // The count sits flush right. The cup's centre lies 7 pixels left of it, half the cup's normal
    // width of 14, so the two touch at scale 1. Scaling keeps the centre: at 1.3 the cup is 18.2 x
    // 15.6 before rounding and spreads evenly around the same point.
    const int countWidth = m_cupCountLabel->fontMetrics().horizontalAdvance(m_cupCountLabel->text()) + 2;
    m_cupCountLabel->setGeometry(w - countWidth, nameCentre - 8, countWidth, 16);
    m_cupImageView->setGeometry(
        centredAt(QPointF(w - countWidth - 7, nameCentre), QSizeF(14 * m_cupScale, 12 * m_cupScale)));

    m_teacherMaskView->setGeometry(0, 0, w, h);
    // The block must hold the picture, a gap of 10 and a label of 20: 62 + 10 + 20 = 92 of 100 for
    // the main speaker, 19 + 10 + 20 = 49 of 60 otherwise.
    const QSize centre = m_isMainSpeaker ? QSize(100, 100) : QSize(100, 60);
    m_centerView->setGeometry((w - centre.width()) / 2, (h - centre.height()) / 2, centre.width(),
                              centre.height());
    const QSize image = m_isMainSpeaker ? QSize(50, 62) : QSize(20, 19);
    m_centerImageView->setGeometry((centre.width() - image.width()) / 2, 0, image.width(), image.height());
    m_centerLabel->setGeometry(0, image.height() + 10, centre.width(), 20);

    m_speakerView->setGeometry(30, 30, 80, 30);
    m_speakerDot->setGeometry(15, 13, 4, 4);
    m_speakerLabel->setGeometry(22, 0, 56, 30);
}

void JK_StudentCameraView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTile();
}

void JK_StudentCameraView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_doubleClickAction) {
        m_doubleClickAction(this);
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void JK_StudentCameraView::setDoubleClickAction(std::function<void(JK_StudentCameraView*)> action) {
    m_doubleClickAction = std::move(action);
}

bool JK_StudentCameraView::isTeacherTile() const {
    const QString teacher = Singleton::defaultSingleton()->getString(QStringLiteral("ownerAccount"));
    // Without the empty test, a tile without a member would count as the teacher's while no
    // teacher account is stored.
    return !teacher.isEmpty() && m_model.studentID() == teacher;
}

void JK_StudentCameraView::setNameText(const QString& text) {
    // The full name is kept here and given to accessibility tools; only the label's copy may be
    // shortened.
    m_nameText = text;
    setAccessibleName(text);
    layoutTile();
}

void JK_StudentCameraView::setPlaceholder(const QString& picture, const QString& notice) {
    m_placeholderPicture = picture;
    m_noticeLable->setText(notice);
    layoutTile();
}

void JK_StudentCameraView::setPlaceholderShown(bool shown) {
    m_cameraImageView->setVisible(shown);
    m_noticeLable->setVisible(shown);
}

void JK_StudentCameraView::setOverlayOpaque(bool opaque) {
    m_overlayOpaque = opaque;
    if (opaque) {
        fill(m_maskView, kTileColour);
    } else {
        m_maskView->setAutoFillBackground(false);
    }
}

void JK_StudentCameraView::setCupsShown(bool shown) {
    m_cupCountLabel->setVisible(shown);
    m_cupImageView->setVisible(shown);
}

void JK_StudentCameraView::showCupsUnlessTeacher() {
    setCupsShown(!isTeacherTile());
}

void JK_StudentCameraView::setTileBackground() {
    fill(this, kTileColour);
}

// The name strip and microphone mark are shown up front for the two looks with a member; the last
// branch takes them away again through showEmptyLook. The teacher mask is likewise hidden first
// and returns only there, for the teacher's tile. m_isPlayStudentCamera stays unchanged, and the
// stage's layout pass goes by that flag when it next sets the mask.
void JK_StudentCameraView::setModel(const JK_EnterLiveRoomStudentModel& model) {
    m_model = model;
    setNameText(model.studentName());
    m_nameView->show();
    m_microPhoneImageView->show();
    m_teacherMaskView->hide();
    m_cupCountLabel->setText(QStringLiteral("×%1").arg(model.cupCount()));

    if (model.type() == JK_EnterLiveRoomStudentModel::kCameraOff) {
        setTileBackground();
        setPlaceholder(QStringLiteral("视频未授权"), QStringLiteral("摄像头已关闭"));
        setPlaceholderShown(true);
        setOverlayOpaque(true);
        showCupsUnlessTeacher();
    } else if (model.type() == JK_EnterLiveRoomStudentModel::kVideo) {
        setPlaceholderShown(false);
        setOverlayOpaque(false);
        showCupsUnlessTeacher();
    } else {
        if (isTeacherTile()) {
            m_teacherMaskView->show();
        }
        showEmptyLook();
    }
    layoutTile();
}

void JK_StudentCameraView::setIsCloseMic(bool closed) {
    m_isCloseMic = closed;
    m_microPhoneImageView->setPixmap(JK_StagePictures::imageNamed(
        closed ? QStringLiteral("GH_TRTC_MicorPhone_NOUse") : QStringLiteral("GH_TRTC_MicorPhone_Use")));
    // An opened microphone shows the bar at its last width until the next level arrives.
    m_microPhoneVolum->setVisible(!closed);
}

// The level is stored even while the microphone is closed, but then the bar stays hidden. The
// bar's width is kept in pixels for layoutTile: level 50 on a tile 320 wide gives 160. Nothing is
// clamped, so the caller must keep to 0..100.
void JK_StudentCameraView::setVolum(uint level) {
    m_volum = level;
    if (m_isCloseMic) {
        m_microPhoneVolum->hide();
        return;
    }
    m_microPhoneVolum->show();
    m_barWidth = qRound(level / 100.0 * width());
    m_microPhoneVolum->setGeometry(0, kNameStripHeight - kBarHeight, m_barWidth, kBarHeight);
}

void JK_StudentCameraView::setCupCount(qint64 count) {
    m_cupCount = count;
    // The copy in the member keeps model() in step with the label.
    m_model.setCupCount(count);
    m_cupCountLabel->setText(QStringLiteral("×%1").arg(count));
    // Made at the first cup change and reused. It drives setCupScale through the cupScale
    // property: 1.3 for the first 250 ms, then shrinking to 1.0 by 500 ms.
    if (!m_cupPulse) {
        m_cupPulse = new QPropertyAnimation(this, "cupScale", this);
        m_cupPulse->setDuration(500);
        m_cupPulse->setKeyValueAt(0.0, 1.3);
        m_cupPulse->setKeyValueAt(0.5, 1.3);
        m_cupPulse->setKeyValueAt(1.0, 1.0);
    }
    // start() does nothing on a running animation; stopping first lets a cup that arrives during a
    // pulse begin a new one.
    m_cupPulse->stop();
    m_cupPulse->start();
    layoutTile();
}

bool JK_StudentCameraView::isCupPulsing() const {
    return m_cupPulse && m_cupPulse->state() == QAbstractAnimation::Running;
}

void JK_StudentCameraView::setCupScale(qreal scale) {
    m_cupScale = scale;
    layoutTile();
}

// Turning it on also resets the placeholder to "暂无学生"; after a closed camera this is what replaces
// "视频未授权", since showEmptyLook keeps whatever was set last. Turning it off brings back only the
// cups. Either way the teacher mask ends up visible just on the teacher's tile.
void JK_StudentCameraView::setIsReduction(bool reduction) {
    m_isReduction = reduction;
    if (reduction) {
        setPlaceholder(QStringLiteral("暂无学生"), QStringLiteral("暂无学生"));
        setPlaceholderShown(true);
        m_nameView->hide();
        m_microPhoneImageView->hide();
        setTileBackground();
        setOverlayOpaque(false);
        setCupsShown(false);
    } else {
        showCupsUnlessTeacher();
    }
    m_teacherMaskView->setVisible(isTeacherTile());
}

// With play on, the teacher mask is left alone; with play off it is shown on whichever tile this
// is. JK_TRTCView::updateUI then settles it by this flag and the seat.
void JK_StudentCameraView::setIsPlayStudentCamera(bool play) {
    m_isPlayStudentCamera = play;
    if (play) {
        setPlaceholderShown(false);
        m_nameView->show();
        m_microPhoneImageView->show();
        showCupsUnlessTeacher();
        return;
    }
    showEmptyLook();
    m_teacherMaskView->show();
}

// Nobody's picture: the placeholder as it stands, no name, no microphone, no cups.
void JK_StudentCameraView::showEmptyLook() {
    setTileBackground();
    m_nameView->hide();
    setPlaceholderShown(true);
    m_microPhoneImageView->hide();
    setOverlayOpaque(false);
    setCupsShown(false);
}

void JK_StudentCameraView::setSetMaskPosition(bool raise) {
    m_setMaskPosition = raise;
    if (raise) {
        // The order matters: each raise() puts its widget on top, so the outline must come last.
        // Passing false only records the flag and lowers nothing.
        m_maskView->raise();
        m_speakerView->raise();
        raiseOutline();
    }
}

void JK_StudentCameraView::raiseOutline() {
    for (QWidget* edge : m_outline) {
        edge->raise();
    }
}

void JK_StudentCameraView::setIsMainSpeaker(bool mainSpeaker) {
    m_isMainSpeaker = mainSpeaker;
    resetMaskView();
}

// Applies m_isMainSpeaker to the mask's fonts, picture and text and to the badge. It ends in
// layoutTile because the picture and its block differ in size between the two looks.
void JK_StudentCameraView::resetMaskView() {
    setPixelSize(m_noticeLable, m_isMainSpeaker ? 20 : 12);
    setPixelSize(m_centerLabel, m_isMainSpeaker ? 14 : 10);
    m_centerImageView->setPixmap(JK_StagePictures::imageNamed(
        m_isMainSpeaker ? QStringLiteral("centerImage") : QStringLiteral("centerImage2")));
    m_centerLabel->setText(m_isMainSpeaker ? QStringLiteral("暂无主讲人") : QStringLiteral("老师未进课堂"));
    m_speakerView->setVisible(m_isMainSpeaker);
    if (m_isMainSpeaker) {
        m_speakerView->raise();
        raiseOutline();
    }
    layoutTile();
}
