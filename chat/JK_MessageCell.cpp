/*
 * Creates the child widgets once, then refills them for each message. setMessage stores the model,
 * lays out, fills avatar, texts and picture, and lays out again. The bubble's width is kept in
 * m_bubbleWidthConstant, taken from the model and replaced by the measured width for emoji text,
 * while its height is read from the model at every layout. Positions are worked out in
 * layoutElements, which also runs on resize; the own flag, fixed at construction, mirrors the row
 * and picks the colours.
 */
#include "chat/JK_MessageCell.h"

#include "chat/JK_EmojiLabel.h"
#include "chat/JK_EmojiText.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kNameTop = 14;
constexpr int kNameHeight = 16;
constexpr int kGap = 8;

QString hex(const char* text) {
    return QString::fromLatin1(text);
}
} // namespace

JK_MessageCell::JK_MessageCell(bool own, QWidget* parent) : QWidget(parent), m_own(own) {
    m_headerImageV = new RoundImageView(this);
    m_nameLabel = WidgetFactory::label(this, QString(), 12, hex("#666666"));
    m_timeLabel = WidgetFactory::label(this, QString(), 11, hex("#999999"));
    m_bubbleView = new QFrame(this); // a frame draws the rounded corners of its style

    m_bubbleView->setObjectName(QStringLiteral("bubbleView"));
    m_contentLabel = new JK_EmojiLabel(m_bubbleView);
    m_messageImageV = new RoundImageView(m_bubbleView);
    // Created after the label and the picture, so it stacks above them inside the bubble and
    // receives the click.
    m_messageClickBtn = new QPushButton(m_bubbleView);
    m_messageClickBtn->setFlat(true);
    m_messageClickBtn->setCursor(Qt::PointingHandCursor);
    m_messageClickBtn->setAccessibleName(QStringLiteral("查看大图"));
    m_messageClickBtn->setToolTip(QStringLiteral("查看大图"));
    WidgetStyle::set(m_messageClickBtn, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(m_messageClickBtn, QStringLiteral("background"), QStringLiteral("transparent"));
    connect(m_messageClickBtn, &QPushButton::clicked, this, &JK_MessageCell::clickMessage);
    // Has to come last, because it styles the widgets created above.
    awakeFromNib();
}

JK_MessageCell::~JK_MessageCell() = default;

void JK_MessageCell::awakeFromNib() {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window); // not the list's own role
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, NSColor::colorWithHexString(hex("#F2F7F7")));
    setPalette(palette);
    m_headerImageV->setCornerRadius(10);
    m_headerImageV->setBorder(NSColor::colorWithHexString(hex("#4DC975")), 1);
    // The own bubble is in the accent colour with white text, the others' white with dark text.
    WidgetStyle::set(m_bubbleView, QStringLiteral("background-color"),
                     m_own ? hex("#4DC975") : QStringLiteral("white"));
    WidgetStyle::set(m_bubbleView, QStringLiteral("border-radius"), QStringLiteral("10px"));
    if (!m_own) {
        WidgetStyle::set(m_bubbleView, QStringLiteral("border"), QStringLiteral("1px solid #DDE7E7"));
    }
    m_contentLabel->setTextColor(m_own ? QColor(Qt::white) : NSColor::colorWithHexString(hex("#333333")));
    m_messageImageV->setCornerRadius(10);
}

void JK_MessageCell::setMessage(const JK_MessageModelPtr& message) {
    // A null message becomes an empty model, so m_message can be dereferenced from here on, also
    // by the fillAvatar overrides.
    m_message = message ? message : std::make_shared<JK_MessageModel>();
    const JK_MessageModel& m = *m_message;
    m_bubbleWidthConstant = m.bubbleWidth;
    // The bubble first: a reused cell's views still have the sizes of its last row, and the pictures
    // are decoded for the views they are shown in.
    layoutElements();
    fillAvatar();
    m_nameLabel->setText(m.name);
    // The wrap width is the one JK_MessageSizer measured with, so the lines break as they were
    // sized: a cell width of 350 wraps at 230.
    m_contentLabel->setPlainText(m.text, m.cellWidth - 120);
    m_messageImageV->setImageUrl(m.imageUrl, QPixmap()); // no address: no picture
    if (JK_EmojiText::takesEmojiPath(m.text)) {
        showEmoji(m.text, m.cellWidth);
    }
    // An element type other than kPicture is shown as text.
    const bool picture = m.elementType == JK_MessageModel::kPicture;
    m_messageClickBtn->setVisible(picture);
    m_messageImageV->setVisible(picture);
    m_contentLabel->setVisible(!picture);
    m_timeLabel->setText(m.timestamp.isValid()
                             ? m.timestamp.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                             : QString());
    // The name and time texts have changed since the first layout, and their widths decide the
    // header line.
    layoutElements();
}

void JK_MessageCell::fillAvatar() {
    m_headerImageV->setImageUrl(m_message->headerUrl, NSImage::imageNamed(QStringLiteral("Student_Default")));
}

void JK_MessageCell::showEmoji(const QString& text, double cellWidth) {
    m_contentLabel->setEmojiText(text, cellWidth - 120);
    // Adds the same 15 as JK_MessageSizer does for text: content 100 wide gives a bubble of 115.
    // The height stays the model's.
    m_bubbleWidthConstant = m_contentLabel->contentSize().width() + 15;
    layoutElements();
}

void JK_MessageCell::clickMessage() {
    // The action is optional, and there is no message before the first fill.
    if (imageClickAction && m_message) {
        imageClickAction(m_message->largeImageUrl.isEmpty() ? m_message->imageUrl : m_message->largeImageUrl);
    }
}

void JK_MessageCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The call is virtual, so a subclass's extra elements follow the new width too.
    layoutElements();
}

// Caps the name at half the free width so that a long one leaves room for the time. In a received
// cell 350 wide, left is 52 and right 340, so the name gets at most 144. The time itself is not
// capped.
int JK_MessageCell::placeNameAndTime(int left, int right) {
    // The own cell reads "time  name" towards its avatar on the right, the others "name  time".
    const int nameWidth = qMin(m_nameLabel->fontMetrics().horizontalAdvance(m_nameLabel->text()) + 2,
                               qMax(0, (right - left) / 2));
    const int timeWidth = m_timeLabel->fontMetrics().horizontalAdvance(m_timeLabel->text()) + 2;
    if (m_own) {
        m_nameLabel->setGeometry(right - nameWidth, kNameTop, nameWidth, kNameHeight);
        m_timeLabel->setGeometry(right - nameWidth - 6 - timeWidth, kNameTop, timeWidth, kNameHeight);
        return left;
    }
    m_nameLabel->setGeometry(left, kNameTop, nameWidth, kNameHeight);
    m_timeLabel->setGeometry(left + nameWidth + 6, kNameTop, timeWidth, kNameHeight);
    return left + nameWidth + 6 + timeWidth;
}

void JK_MessageCell::layoutElements() {
    const int w = width();
    // For an own cell 350 wide the avatar starts at 306 and the free space ends at 298, so a
    // bubble 115 wide starts at 183.
    const int avatarX = m_own ? w - kMargin - kAvatarSide : kMargin;
    m_headerImageV->setGeometry(avatarX, kNameTop, kAvatarSide, kAvatarSide);
    const int left = m_own ? kMargin : avatarX + kAvatarSide + kGap;
    const int right = m_own ? avatarX - kGap : w - kMargin;
    placeNameAndTime(left, right);

    const bool picture = m_message && m_message->elementType == JK_MessageModel::kPicture;
    const double bubbleHeight = m_message ? m_message->bubbleHeight : 0;
    const int bw = qMax(0, qRound(m_bubbleWidthConstant));
    // For text the model's height covers the text alone, so padding is added above and below: 20
    // becomes 36. A picture's height is already that of the whole bubble.
    const int bh = qMax(0, qRound(picture ? bubbleHeight : bubbleHeight + 2 * kTextPaddingTop));
    const int bx = m_own ? right - bw : left;
    m_bubbleView->setGeometry(bx, kBubbleTop, bw, bh);
    // Coordinates are relative to the bubble. In a bubble of 115, text 100 wide runs from 7 to 107
    // and leaves 8 free on the right.
    m_contentLabel->setGeometry(kTextPaddingLeft, kTextPaddingTop, qMax(0, bw - kTextPaddingLeft),
                                qMax(0, bh - kTextPaddingTop));
    m_messageImageV->setGeometry(0, 0, bw, bh);
    m_messageClickBtn->setGeometry(0, 0, bw, bh);
}
