// The recorded lesson's address as the player takes it from a lesson: Base64 text decrypted with
// the replay key (AES-128-ECB) and checked before anything is opened. The input is taken twice: as
// the encrypted text itself (the decryption of whatever the service sends), and as the address the
// service encrypted (the check of whatever it decrypts to). Findings: an address accepted that is
// not https, or plain http off loopback, or that reads as another host or scheme once written out
// for the media pipeline; an encrypted address that does not decrypt to itself.
#include "FuzzInput.h"
#include "ReplayCipher.h"
#include "core/AppConfig.h"
#include "core/NSString.h"
#include "platform/NetworkPolicy.h"
#include "schedule/JK_VideoPlayerWindowController.h"

#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void finding(const char* what, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(text));
    std::abort();
}

void check(const QUrl& url) {
    if (url.isEmpty()) {
        return;
    }
    const QString scheme = url.scheme();
    const QString host = url.host();
    if (host.isEmpty() || (scheme != QLatin1String("https") &&
                           !(scheme == QLatin1String("http") && NetworkPolicy::isLoopbackHost(host)))) {
        finding("a replay address accepted", url.toString());
    }
    // What the media pipeline is given.
    const QUrl written(QString::fromUtf8(url.toEncoded()), QUrl::StrictMode);
    if (written.scheme() != scheme || written.host() != host || written.port() != url.port()) {
        finding("a replay address that reads as another once written out", url.toString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput::ensureApplication(false);
    static const QString key = AppConfig::replayKey();
    const QByteArray bytes = FuzzInput::bytes(data, size);
    check(JK_VideoPlayerWindowController::playableUrl(QString::fromUtf8(bytes), key));
    const QString encrypted = ReplayCipher::encrypt(QString::fromUtf8(bytes), key);
    check(JK_VideoPlayerWindowController::playableUrl(encrypted, key));
    const std::optional<QString> plain = NSString::decryptChecked(encrypted, key);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes && plain != text) {
        finding("an address that does not decrypt to itself", text);
    }
    return 0;
}
