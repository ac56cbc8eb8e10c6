#pragma once

#include <QVariantMap>
#include <QWidget>
#include <functional>

class QPushButton;

// One cell of the emoji grid: the emoji's picture on a button that hands the emoji's dictionary on.
class JK_EmojiItem : public QWidget {
    Q_OBJECT
public:
    explicit JK_EmojiItem(QWidget* parent = nullptr);

    QVariantMap emojiDic() const { return m_emojiDic; }
    // Keeps the dictionary; the picture named by its "face_name" is set one turn of the event loop
    // later.
    void setEmojiDic(const QVariantMap& dic);

    std::function<void(const QVariantMap&)> selectItemClick;
    void setSelectItemClick(std::function<void(const QVariantMap&)> action) {
        selectItemClick = std::move(action);
    }

    void click();
    QPushButton* imageV() const { return m_imageV; }

    static constexpr int kSide = 34;
    static constexpr int kPictureSide = 24;

private:
    QVariantMap m_emojiDic;
    QPushButton* m_imageV = nullptr;
};
