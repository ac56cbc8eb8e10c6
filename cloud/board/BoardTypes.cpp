/*
 * Range checks over the tool codes, where 3 is unassigned.
 */
#include "cloud/board/BoardTypes.h"

bool BoardTool::isKnown(int code) {
    return code >= Mouse && code <= ZoomMove && code != 3;
}

bool BoardTool::isShape(int code) {
    return code >= Line && code <= FilledRectangle;
}
