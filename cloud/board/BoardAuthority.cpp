/*
 * Judges board operations by their sender: setMembers() turns the member lists into lookup sets,
 * role() ranks an account against them, and allows() combines that rank with the kind of operation
 * and the file on show. The rank is worked out anew on each call, so a new member list takes
 * effect with the next operation. A refusal changes nothing but the record of logged refusals,
 * which setMembers() leaves as it is.
 */
#include "cloud/board/BoardAuthority.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBoardAuthority, "dolmesk.board.authority")

namespace {
QSet<QString> accounts(const QStringList& ids) {
    QSet<QString> set;
    for (const QString& id : ids) {
        if (!id.isEmpty()) {
            set.insert(id);
        }
    }
    return set;
}
} // namespace

BoardAuthority::BoardAuthority(QString self) : m_self(std::move(self)) {
}

void BoardAuthority::setMembers(const BoardMembers& members) {
    m_teachers = accounts(members.teachers);
    m_students = accounts(members.students);
}

BoardAuthority::Role BoardAuthority::role(const QString& account) const {
    if (account.isEmpty()) {
        return Role::Outsider;
    }
    // Teachers are looked up first, so an account in both lists, or the own user when listed as a
    // teacher, ranks as Teacher.
    if (m_teachers.contains(account)) {
        return Role::Teacher;
    }
    return m_students.contains(account) || account == m_self ? Role::Student : Role::Outsider;
}

bool BoardAuthority::isStudentOperation(BoardOperation::Type type) {
    switch (type) {
    case BoardOperation::Add:
    case BoardOperation::Erase:
    case BoardOperation::Move:
    case BoardOperation::EditText:
    case BoardOperation::Undo: // operations are taken back by author: only its own
    case BoardOperation::Redo:
    case BoardOperation::GotoPage:
        return true;
    case BoardOperation::Clear:
    case BoardOperation::AddFile:
    case BoardOperation::SwitchFile:
    case BoardOperation::Background:
        return false;
    }
    // Reached by a type value outside the enum: students are refused it.
    return false;
}

bool BoardAuthority::isStudentOperation(const BoardOperation& op, const QString& fileOnShow) {
    return isStudentOperation(op.type) && (op.type != BoardOperation::GotoPage || op.file == fileOnShow);
}

bool BoardAuthority::allows(const BoardOperation& op, const QString& account, const QString& fileOnShow) {
    const Role who = role(account);
    if (who == Role::Teacher || (who == Role::Student && isStudentOperation(op, fileOnShow))) {
        return true;
    }
    // The role is not part of the key: an account refused first as an outsider and later as a
    // student is logged once for the same kind.
    const QString key = account + QLatin1Char('\n') + QString::number(op.type);
    if (!m_logged.contains(key) && m_logged.size() < kMaxLogged) {
        m_logged.insert(key);
        const char* what = who == Role::Outsider         ? "every operation"
                           : isStudentOperation(op.type) ? "a page step into another file"
                                                         : "a teacher's operation";
        qCWarning(lcBoardAuthority).noquote()
            << "refused" << what << "of type" << op.type << "from"
            << (account.isEmpty() ? QStringLiteral("(nobody)") : account)
            << (who == Role::Outsider ? "(not a member of the class)" : "(a student of the class)");
    }
    return false;
}
