#pragma once

class QCoreApplication;

// Qt's own texts (the file dialog's labels and buttons, the message boxes' buttons, the media
// player's errors) in Chinese: the translations Qt installs beside itself (QLibraryInfo's
// translations folder), loaded into the application.
class QtTranslations {
public:
    // The catalogues, each "<name>_zh_CN.qm".
    static constexpr const char* kCatalogues[] = {"qtbase", "qtmultimedia"};

    // Installs every catalogue found, once per application (a second call adds nothing); returns
    // how many are installed.
    static int install(QCoreApplication* application);
};
