#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// The program's temporary folder as a test sees it: a folder of the test's own, given to the
// program as $TMPDIR while the object lives, and the files in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    QString path() const { return m_dir.path(); }

    struct File {
        QString path;
        int mode = 0;                   // the file's permission bits (0644, ...)
        int folderMode = 0;             // those of the folder it is in
        bool inTheFolderItself = false; // directly in the temporary folder, where anyone may look
    };
    // The files whose names end in `suffix`, at any depth.
    QList<File> files(const QString& suffix) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
    bool m_wasSet = false;
};
