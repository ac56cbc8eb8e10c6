#pragma once

#include "cloud/board/BoardOperation.h"
#include "cloud/board/BoardTypes.h"

#include <QSet>
#include <QString>

// Decides whose operations a board takes. Those who lead the room (a class's teacher) may do
// everything; its students only what a student's own tools can do: add, erase, move, edit text,
// undo and redo their own operations, and page steps within the file on show. Whole-page clears,
// files, file switches (a page step into another file is one) and backgrounds come only from a
// teacher; nothing comes from anyone else. The board's own user is always at least a student.
// Accounts are the ones the messaging server names as senders.
class BoardAuthority {
public:
    enum class Role { Outsider, Student, Teacher };

    // Refusals logged per sender and kind; beyond this many pairs they are no longer logged.
    static constexpr int kMaxLogged = 1000;

    explicit BoardAuthority(QString self = QString());

    void setMembers(const BoardMembers& members);
    Role role(const QString& account) const;
    // Whether `account` may make `op` while the board shows the file `fileOnShow`; each refusal is
    // logged once per account and kind.
    bool allows(const BoardOperation& op, const QString& account, const QString& fileOnShow);
    // The kinds of operation a student's own tools make.
    static bool isStudentOperation(BoardOperation::Type type);
    // Whether a student may make `op` while `fileOnShow` is shown: a kind of the student's tools,
    // and a page step only within that file.
    static bool isStudentOperation(const BoardOperation& op, const QString& fileOnShow);

private:
    QString m_self;
    QSet<QString> m_teachers;
    QSet<QString> m_students;
    QSet<QString> m_logged; // "<account>\n<kind>" of the refusals logged
};
