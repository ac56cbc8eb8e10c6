/*
 * Adds the teacher's avatar and a role badge to the shared cell. The sender id decides both: the
 * id stored as ownerAccount gets the teacher's picture and no badge, other ids get a badge chosen
 * by prefix. The base setMessage calls fillAvatar midway, once the message is stored; the badge is
 * filled after it returns.
 */
#include "chat/JK_ReceiverMessageCell.h"

#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"
#include "platform/UserDefaults.h"

#include <QLabel>

namespace {
struct Badge {
    QString text;
    QString color;
    QString background;
};

// The role of a sender who is not the teacher, by the beginning of the id.
Badge badgeFor(const QString& sender) {
    if (sender.startsWith(QLatin1String("audit"))) {
        return {QStringLiteral("旁听生"), QStringLiteral("#379AF3"), QStringLiteral("#DEF3FF")};
    }
    if (sender.startsWith(QLatin1String("patrol"))) {
        return {QStringLiteral("巡课老师"), QStringLiteral("#DF6A02"), QStringLiteral("#F1E6D3")};
    }
    // Ids with neither prefix land here, an empty one included.
    return {QStringLiteral("正式生"), QStringLiteral("#4DC975"), QStringLiteral("#D8F4E1")};
}
} // namespace

JK_ReceiverMessageCell::JK_ReceiverMessageCell(QWidget* parent) : JK_MessageCell(false, parent) {
    setObjectName(QStringLiteral("JK_ReceiverMessageCell"));
    m_roleLabel = WidgetFactory::label(this, QString(), 10, QStringLiteral("#4DC975"), Qt::AlignCenter);
    m_roleLabel->setAutoFillBackground(true);
    m_roleLabel->hide();
}

bool JK_ReceiverMessageCell::isTeacher(const QString& sender) {
    const QString owner = UserDefaults::stringValue(QStringLiteral("ownerAccount"));
    // Without the check for empty, an empty sender id would match an empty owner account.
    return !owner.isEmpty() && sender == owner;
}

void JK_ReceiverMessageCell::fillAvatar() {
    if (isTeacher(message()->sender)) {
        headerImageV()->setImageUrl(UserDefaults::stringValue(QStringLiteral("teacherHeadPic")),
                                    NSImage::imageNamed(QStringLiteral("老师默认头像")));
    } else {
        JK_MessageCell::fillAvatar();
    }
}

void JK_ReceiverMessageCell::setMessage(const JK_MessageModelPtr& message) {
    JK_MessageCell::setMessage(message);
    // Reads the stored message because the parameter may be null. Both branches set the
    // visibility, since a reused cell keeps that of its last row.
    if (isTeacher(this->message()->sender)) {
        m_roleLabel->hide();
    } else {
        const Badge badge = badgeFor(this->message()->sender);
        m_roleLabel->setText(badge.text);
        QPalette palette = m_roleLabel->palette();
        palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(badge.color));
        palette.setColor(QPalette::Window, NSColor::colorWithHexString(badge.background));
        m_roleLabel->setPalette(palette);
        m_roleLabel->show();
    }
    // The base laid out before the badge had its new text, which decides its width.
    layoutElements();
}

void JK_ReceiverMessageCell::layoutElements() {
    JK_MessageCell::layoutElements();
    if (!m_roleLabel) {
        return;
    }
    // Needs the base layout first, because the badge is placed from the time label's new position.
    const QRect time = timeLabel()->geometry();
    const int w = m_roleLabel->fontMetrics().horizontalAdvance(m_roleLabel->text()) + 8;
    // QRect::right() is the last pixel inside, so 7 leaves a gap of 6: a time at 100, 80 wide, has
    // right() 179 and the badge starts at 186.
    m_roleLabel->setGeometry(time.right() + 7, time.top() + 1, w, time.height() - 2);
}
