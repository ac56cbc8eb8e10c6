#pragma once

#include "SandboxClient.h"
#include "SandboxProcess.h"

#include <QStringList>
#include <memory>

// A running sandbox and a client of it, as most tests want them.
struct SandboxFixture {
    std::unique_ptr<SandboxProcess> sandbox;
    std::unique_ptr<SandboxClient> client;

    // Starts a sandbox with the arguments and, when asked, signs the client in with the demo
    // account; the reason of a failure, or an empty text.
    QString start(const QStringList& arguments = {}, bool signIn = true);
    void stop();
};
