#pragma once

#include <QString>

// Where a picture picker opens: the user's Pictures folder, or the home folder when there is none.
class PicturesFolder {
public:
    static QString path();
};
