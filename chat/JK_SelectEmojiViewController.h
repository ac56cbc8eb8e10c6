#pragma once

#include "core/BaseViewController.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class JK_EmojiItem;
class QGridLayout;

// The emoji grid shown in the chat's emoji popover: one cell per entry of the emoji list, in the
// list's order. A click hands the emoji's dictionary to selectEmojiClick; the grid stays open.
class JK_SelectEmojiViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit JK_SelectEmojiViewController(QObject* parent = nullptr);

    std::function<void(const QVariantMap&)> selectEmojiClick;
    void setSelectEmojiClick(std::function<void(const QVariantMap&)> action) {
        selectEmojiClick = std::move(action);
    }

    QVariantList emojiDataSource() const { return m_emojiDataSource; }

    // The grid's data source.
    int numberOfSectionsInCollectionView() const { return 1; }
    int numberOfItemsInSection(int section) const;
    // A new cell for the item at the index.
    JK_EmojiItem* collectionView(int item);
    // The cells shown, in order.
    QList<JK_EmojiItem*> items() const { return m_items; }

    static constexpr int kColumns = 8;
    static constexpr int kSpacing = 2;
    static constexpr int kInset = 8;
    // The grid's size for a number of emoji.
    static QSize gridSize(int count);

protected:
    void viewDidLoad() override;

private:
    QVariantList m_emojiDataSource;
    QList<JK_EmojiItem*> m_items;
};
