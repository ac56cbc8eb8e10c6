#pragma once

class JK_HomeWindowController;

// Connects the features that live behind the home window's account menu and child switcher (the
// account info window, child management, account deletion) to a newly loaded home window.
class JK_HomeFeatures {
public:
    static void install(JK_HomeWindowController* home);
};
