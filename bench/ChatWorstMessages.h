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
