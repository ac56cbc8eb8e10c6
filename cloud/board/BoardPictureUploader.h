#pragma once

#include <QString>
#include <functional>

// Puts a local picture file where every participant can load it, and answers its http(s) address.
class BoardPictureUploader {
public:
    using Done = std::function<void(const QString& url)>;
    using Failed = std::function<void(int code, const QString& message)>;

    virtual ~BoardPictureUploader() = default;
    // Exactly one of the two callbacks runs, later, on the GUI thread.
    virtual void upload(const QString& localPath, Done done, Failed failed) = 0;
};
