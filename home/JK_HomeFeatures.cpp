#include "home/JK_HomeFeatures.h"

#include "home/JK_HomeWindowController.h"

void JK_HomeFeatures::install(JK_HomeWindowController* home) {
    Q_UNUSED(home);
}
