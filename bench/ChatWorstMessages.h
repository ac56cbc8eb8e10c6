#pragma once

#include <QString>

class FakeImClient;
class QWidget;

// The worst messages the chat accepts, each received into a chat of 100 messages in `window`:
// a 12 KB text of 1,500 emoji tokens (received, sized and drawn; then one width change with 100 of
// them in the list) and a picture stating 160 x 16000 (1 : 100, the most the codec lets through)
// whose file is a 2000 x 2000 picture already in the loader's cache. Prints the medians over `runs`.
void reportWorstChatMessages(FakeImClient& im, const QString& group, QWidget& window,
                             const QString& pictureUrl, int runs);

// Huge pictures a classmate names, each received once into a chat of 100 messages in `window`: as
// the picture of a message stating 1 x 1 and as the sender's avatar, files of 7,900 x 7,900 and
// 16,000 x 4,000 pixels (PNG and JPEG) and a 4,000 x 4,000 PNG (more than the loader's cache holds),
// after an ordinary 300 x 150 picture for comparison.
// Prints, from the message's arrival to the picture shown (or the load given up), the GUI thread's
// CPU time, its longest stretch away from the event loop and the peak resident memory above the
// start; then the same over `relayouts` layouts of the list, and how often the file was fetched.
void reportHugeChatPictures(FakeImClient& im, const QString& group, QWidget& window, int relayouts);
