#pragma once

#include "chat/JK_MessageModel.h"

#include <QWidget>
#include <functional>

class JK_EmojiLabel;
class QLabel;
class QPushButton;
class RoundImageView;

// What the two message cells share: the avatar, name, time, the bubble with the message text (emoji
// tokens drawn as pictures) or the message picture that opens large when clicked. Every fill sets
// every element, because the table reuses cells for other rows.
class JK_MessageCell : public QWidget {
    Q_OBJECT
public:
    ~JK_MessageCell() override;

    JK_MessageModelPtr message() const { return m_message; }
    virtual void setMessage(const JK_MessageModelPtr& message);

    std::function<void(const QString& url)> imageClickAction;
    void setImageClickAction(std::function<void(const QString& url)> action) {
        imageClickAction = std::move(action);
    }

    // Draws the emoji tokens of the text as pictures and sizes the bubble to the result.
    void showEmoji(const QString& text, double cellWidth);
    // The picture button: hands the picture's address to imageClickAction.
    void clickMessage();

    RoundImageView* headerImageV() const { return m_headerImageV; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QWidget* bubbleView() const { return m_bubbleView; }
    double bubbleWidthConstant() const { return m_bubbleWidthConstant; }
    JK_EmojiLabel* contentLabel() const { return m_contentLabel; }
    RoundImageView* messageImageV() const { return m_messageImageV; }
    QPushButton* messageClickBtn() const { return m_messageClickBtn; }
    QLabel* timeLabel() const { return m_timeLabel; }

    static constexpr int kAvatarSide = 34;
    static constexpr int kMargin = 10;
    static constexpr int kBubbleTop = 36;
    static constexpr int kTextPaddingLeft = 7;
    static constexpr int kTextPaddingTop = 8;

protected:
    JK_MessageCell(bool own, QWidget* parent);

    // Styling once the elements exist.
    void awakeFromNib();
    // The avatar of the message; the receiver cell knows the teacher's.
    virtual void fillAvatar();
    // Places the elements for the cell's width and the bubble width.
    virtual void layoutElements();
    void resizeEvent(QResizeEvent* event) override;

    // The header line: the time (and the badge of the receiver cell) beside the name.
    int placeNameAndTime(int left, int right);

private:
    bool m_own = false;
    JK_MessageModelPtr m_message;
    double m_bubbleWidthConstant = 0;
    RoundImageView* m_headerImageV = nullptr;
    QLabel* m_nameLabel = nullptr;
    QWidget* m_bubbleView = nullptr;
    JK_EmojiLabel* m_contentLabel = nullptr;
    RoundImageView* m_messageImageV = nullptr;
    QPushButton* m_messageClickBtn = nullptr;
    QLabel* m_timeLabel = nullptr;
};
