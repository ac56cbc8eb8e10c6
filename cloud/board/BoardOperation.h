#pragma once

#include "cloud/board/BoardElement.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>

// One change of the board as it travels through the room's group: a compact JSON object
//   {"v":1,"id":"<operation id>","op":"<type>", ...fields of the type}
// Types and their fields:
//   add  f p el      an element onto page p of file f
//   del  ids         remove elements
//   clr  f p bg      remove every element of a page (and its background when bg)
//   mov  ids dx dy   move elements
//   txt  ids tx      new text of one text element
//   und  ref         undo an earlier operation of the same author
//   red  ref         redo it
//   pg   f p         show page p of file f
//   file f n         add a file of n blank pages and show its first page
//   sf   f           show a file at its current page
//   bg   f p u       the background picture of a page ("" removes it)
class BoardOperation {
public:
    enum Type { Add, Erase, Clear, Move, EditText, Undo, Redo, GotoPage, AddFile, SwitchFile, Background };

    static constexpr int kVersion = 1;
    static constexpr int kMaxIds = 2000;
    static constexpr int kMaxPages = 500;
    static constexpr int kMaxIdLength = 200;

    QString id;
    Type type = Add;
    QString file;
    int page = 0;
    std::optional<BoardElement> element; // Add
    QStringList ids;                     // Erase, Move, EditText (one); Undo and Redo: the operation
    QPointF delta;                       // Move
    QString text;                        // EditText
    bool includeBackground = false;      // Clear
    int count = 0;                       // AddFile
    QString url;                         // Background

    QByteArray encode() const;
    // None, with the reason for the log, when the data is no operation of this version or breaks
    // a bound.
    static std::optional<BoardOperation> decode(const QByteArray& data, QString* reason);
    // Operations a participant can take back.
    bool isUndoable() const;
};
