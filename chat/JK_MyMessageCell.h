#pragma once

#include "chat/JK_MessageCell.h"

// A message of the student's own, on the right with the student's picture.
class JK_MyMessageCell : public JK_MessageCell {
    Q_OBJECT
public:
    explicit JK_MyMessageCell(QWidget* parent = nullptr);
};
