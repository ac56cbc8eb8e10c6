#pragma once

#include "chat/JK_MessageCell.h"

class QLabel;

// A message of anyone else (teacher, classmates, auditors, patrolling teachers), on the left, with
// a badge of the sender's role after the time. The teacher's messages show the teacher's picture
// and no badge.
class JK_ReceiverMessageCell : public JK_MessageCell {
    Q_OBJECT
public:
    explicit JK_ReceiverMessageCell(QWidget* parent = nullptr);

    void setMessage(const JK_MessageModelPtr& message) override;
    QLabel* roleLabel() const { return m_roleLabel; }

    // Whether the sender is the class's teacher: exactly the account stored under "ownerAccount".
    static bool isTeacher(const QString& sender);

protected:
    void fillAvatar() override;
    void layoutElements() override;

private:
    QLabel* m_roleLabel = nullptr;
};
