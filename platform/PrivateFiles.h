#pragma once

#include <QByteArray>
#include <QString>

// Files of the user's that nobody else on the machine may read: logs, and the copies made for an
// upload. A private folder is the user's own (not a link, owned by the user) and open to the user
// alone (0700); a private file is made new, readable and writable by its owner alone (0600).
class PrivateFiles {
public:
    // Makes the folder (and those above it as needed) and sets it to 0700; false when it cannot be
    // made or is not a folder of the user's own.
    static bool ensureFolder(const QString& path);
    // Writes the bytes into a new file at 0600; false, with nothing left behind, when the file is
    // there already or cannot be written whole.
    static bool write(const QString& path, const QByteArray& bytes);
    // The permissions a private file and a private folder have.
    static constexpr int kFileMode = 0600;
    static constexpr int kFolderMode = 0700;
};
