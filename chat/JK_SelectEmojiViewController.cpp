/*
 * Fills a popover view with a fixed grid of emoji cells, eight to a row. When the view loads, the
 * list is read from the plist resource, the view is sized for its count, and one cell per entry is
 * created, placed row by row and kept in m_items. Clicks travel from the cell through a guarded
 * callback to selectEmojiClick.
 */
#include "chat/JK_SelectEmojiViewController.h"

#include "chat/JK_EmojiItem.h"
#include "chat/JK_EmojiList.h"
#include "chat/JK_PlistReader.h"

#include <QPointer>
#include <QWidget>

JK_SelectEmojiViewController::JK_SelectEmojiViewController(QObject* parent) : BaseViewController(parent) {
}

// The division rounds up: 9 emoji give (9 + 7) / 8 = 2 rows. An empty list still gets one row, so
// the popover never collapses to its insets.
QSize JK_SelectEmojiViewController::gridSize(int count) {
    const int rows = qMax(1, (count + kColumns - 1) / kColumns);
    const int side = JK_EmojiItem::kSide;
    return QSize(2 * kInset + kColumns * side + (kColumns - 1) * kSpacing,
                 2 * kInset + rows * side + (rows - 1) * kSpacing);
}

void JK_SelectEmojiViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* v = view();
    v->setAccessibleName(QStringLiteral("选择表情"));
    m_emojiDataSource = JK_PlistReader::readArray(JK_EmojiList::resourcePath());
    const int count = numberOfItemsInSection(0);
    v->resize(gridSize(count));
    for (int i = 0; i < count; ++i) {
        JK_EmojiItem* item = collectionView(i);
        item->setParent(v);
        const int row = i / kColumns;
        const int column = i % kColumns;
        item->move(kInset + column * (JK_EmojiItem::kSide + kSpacing),
                   kInset + row * (JK_EmojiItem::kSide + kSpacing));
        item->show();
        m_items.append(item);
    }
}

int JK_SelectEmojiViewController::numberOfItemsInSection(int) const {
    return int(m_emojiDataSource.size());
}

JK_EmojiItem* JK_SelectEmojiViewController::collectionView(int index) {
    auto* item = new JK_EmojiItem;
    item->setEmojiDic(m_emojiDataSource.value(index).toMap());
    // The cell's callback holds a guarded pointer, so a click after the controller is gone does
    // nothing. selectEmojiClick is looked up at click time and may therefore be set after the
    // cells exist.
    QPointer<JK_SelectEmojiViewController> picker(this);
    item->setSelectItemClick([picker](const QVariantMap& dic) {
        if (picker && picker->selectEmojiClick) {
            picker->selectEmojiClick(dic);
        }
    });
    return item;
}
