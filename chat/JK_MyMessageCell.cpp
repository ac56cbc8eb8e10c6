/*
 * Selects the base cell's mirrored layout and accent colours by passing true.
 */
#include "chat/JK_MyMessageCell.h"

JK_MyMessageCell::JK_MyMessageCell(QWidget* parent) : JK_MessageCell(true, parent) {
    setObjectName(QStringLiteral("JK_MyMessageCell"));
}
