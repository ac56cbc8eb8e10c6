#pragma once

#include <QString>
#include <QUrl>

// The service's web pages opened in the browser: the user agreement, the privacy policy, the web
// site and the application's download page. Their addresses are constants of the program that the
// shipped settings may override ("web/host", "web/site", "update/storePage"). Only https addresses
// are ever handed to the desktop.
class WebPages {
public:
    static QUrl webHost();
    // A page on the web host, such as "/file/userAgreement.html".
    static QUrl webPage(const QString& path);
    static QUrl site();
    static QUrl storePage();
    // Opens the address in the default browser when it is an https address; false otherwise.
    static bool openSecure(const QUrl& url);
};
