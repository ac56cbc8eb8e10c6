#pragma once

#include <QString>
#include <memory>

class JK_HomeWindowController;
class JK_MyScheduleViewController;

// For the tests of the signed-in windows against the fake service: a session of account 20001 with
// child 100231 (王小明) in fresh settings, and the home window with its real pages on screen.
namespace SignedInHome {

void signIn(const QString& settingsFile);
// The home window, shown; null when it did not appear.
std::unique_ptr<JK_HomeWindowController> show();
// The home window's schedule page.
JK_MyScheduleViewController* schedulePage(const std::unique_ptr<JK_HomeWindowController>& home);
// The home window and every window still open go.
void closeAll(std::unique_ptr<JK_HomeWindowController>& home);

} // namespace SignedInHome
