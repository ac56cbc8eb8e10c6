/*
 * Replaces any running sandbox with a new one and points a client at its address; a failed start
 * leaves no client, a failed sign-in leaves both in place.
 */
#include "SandboxFixture.h"

QString SandboxFixture::start(const QStringList& arguments, bool signIn) {
    stop();
    sandbox = std::make_unique<SandboxProcess>(arguments);
    if (!sandbox->start()) {
        return sandbox->failure();
    }
    client = std::make_unique<SandboxClient>(sandbox->baseUrl());
    if (signIn && !client->signIn(SandboxClient::kDemoPhone, SandboxClient::kDemoPassword)) {
        return QStringLiteral("the demo account does not sign in");
    }
    return QString();
}

void SandboxFixture::stop() {
    client.reset();
    sandbox.reset();
}
