/*
 * Fills a square cell with one button that shows an emoji and passes its dictionary to a callback
 * when clicked. A new dictionary changes the name and tooltip at once, while the picture is
 * fetched from the shared emoji list in a later turn of the event loop.
 */
#include "chat/JK_EmojiItem.h"

#include "chat/JK_EmojiList.h"
#include "platform/WidgetStyle.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

JK_EmojiItem::JK_EmojiItem(QWidget* parent) : QWidget(parent) {
    resize(kSide, kSide);
    m_imageV = new QPushButton(this);
    m_imageV->setGeometry(0, 0, kSide, kSide);
    m_imageV->setFlat(true);
    m_imageV->setCursor(Qt::PointingHandCursor);
    m_imageV->setIconSize(QSize(kPictureSide, kPictureSide));
    WidgetStyle::set(m_imageV, QStringLiteral("border"), QStringLiteral("none"));
    WidgetStyle::set(m_imageV, QStringLiteral("border-radius"), QStringLiteral("4px"));
    connect(m_imageV, &QPushButton::clicked, this, &JK_EmojiItem::click);
}

void JK_EmojiItem::setEmojiDic(const QVariantMap& dic) {
    m_emojiDic = dic;
    const QString token = dic.value(QStringLiteral("face_name")).toString();
    // Its name without the brackets says what the emoji is.
    QString purpose = token;
    // "[微笑]" becomes "微笑"; the size test leaves a bare "[]" as it is, since nothing would remain
    // of it.
    if (purpose.startsWith(QLatin1Char('[')) && purpose.endsWith(QLatin1Char(']')) && purpose.size() > 2) {
        purpose = purpose.mid(1, purpose.size() - 2);
    }
    m_imageV->setAccessibleName(purpose);
    m_imageV->setToolTip(purpose);
    QPointer<JK_EmojiItem> self(this);
    QTimer::singleShot(0, this, [self, token] {
        if (self) {
            // A token without a picture gives a null pixmap and so an empty icon, which also
            // clears the one shown before.
            self->m_imageV->setIcon(QIcon(JK_EmojiList::shared().imageNamed(token, kPictureSide)));
        }
    });
}

void JK_EmojiItem::click() {
    if (selectItemClick) {
        selectItemClick(m_emojiDic);
    }
}
