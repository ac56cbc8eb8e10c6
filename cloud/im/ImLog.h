#pragma once

#include <QLoggingCategory>

// The instant-messaging layer's log category, "dolmesk.im". Signatures never reach it.
const QLoggingCategory& lcIm();
// 0 nothing, 1 errors, 2 warnings, 3 information, 4 debugging details.
void setImLogLevel(int level);
