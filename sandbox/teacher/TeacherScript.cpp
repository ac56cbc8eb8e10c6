/*
 * Plays a JSON list of steps one at a time from the event loop. load() fills m_steps and start()
 * calls next(), which arms m_delay for a single step. perform() then checks and runs that step and
 * calls next() again; for a wait, this is left to waitFor(), once a line matches or the limit
 * passes. m_waitFrom, the position in the console's lines, is carried from one wait to the next.
 * stop() breaks the chain at whichever stage it stands.
 */
#include "TeacherScript.h"

#include "TeacherCommandParser.h"
#include "TeacherConsole.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

TeacherScript::TeacherScript(TeacherConsole* console, Run run, QObject* parent)
    : QObject(parent), m_console(console), m_run(std::move(run)) {
    m_delay.setSingleShot(true);
    m_waitLimit.setSingleShot(true);
}

bool TeacherScript::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (document.isNull()) {
        *error = QStringLiteral("%1 is no JSON: %2 at offset %3")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    if (document.isArray()) {
        m_steps = document.array();
        return true;
    }
    const QJsonValue steps = document.object().value(QLatin1String("steps"));
    if (!steps.isArray()) {
        *error = QStringLiteral("%1 holds no list of steps (a list, or an object with \"steps\")").arg(path);
        return false;
    }
    m_steps = steps.toArray();
    m_stay = document.object().value(QLatin1String("stay")).toBool();
    return true;
}

void TeacherScript::start(const TeacherCommandParser* parser) {
    m_parser = parser;
    m_running = true;
    m_next = 0;
    next();
}

// Clears m_running first, so that a next() or perform() still to come returns at once, then drops
// the pending delay and wait.
void TeacherScript::stop() {
    m_running = false;
    m_delay.stop();
    m_delay.disconnect(this);
    endWait();
}

void TeacherScript::next() {
    if (!m_running) {
        return;
    }
    if (m_next >= m_steps.size()) {
        m_running = false;
        m_console->line(QStringLiteral("DONE"));
        Q_EMIT finished();
        return;
    }
    // Every step starts from the event loop, also without a delay.
    const qsizetype index = m_next++;
    const QJsonValue after = m_steps.at(index).toObject().value(QLatin1String("after"));
    const double seconds = after.isDouble() && std::isfinite(after.toDouble()) ? after.toDouble() : 0;
    // The connection made for the step before must go, or one timeout would perform that step
    // again as well.
    m_delay.disconnect(this);
    connect(&m_delay, &QTimer::timeout, this, [this, index] { perform(index); });
    // 2.5 gives 2500 ms. A negative or non-numeric "after" counts as 0 here and is reported by
    // perform(). The cap of a day (86400 s) keeps the result, 86400000 ms, within an int.
    m_delay.start(int(qBound(0.0, seconds, 86400.0) * 1000));
}

void TeacherScript::perform(qsizetype index) {
    if (!m_running) {
        return;
    }
    const QString origin = QStringLiteral("step %1").arg(index + 1);
    const QJsonValue step = m_steps.at(index);
    const QJsonValue after = step.toObject().value(QLatin1String("after"));
    const QJsonValue command = step.toObject().value(QLatin1String("do"));
    QString problem;
    if (!step.isObject()) {
        problem = QStringLiteral("a step is an object {\"after\": seconds, \"do\": \"command\"}");
    } else if (!after.isUndefined() && (!after.isDouble() || after.toDouble() < 0)) {
        problem = QStringLiteral("\"after\" takes a number of seconds");
    } else if (!command.isString()) {
        problem = QStringLiteral("the step has no \"do\" text");
    }
    std::optional<TeacherAction> action;
    if (problem.isEmpty()) {
        action = m_parser->parse(command.toString(), &problem);
    }
    if (!action) {
        m_console->error(command.isString() ? QStringLiteral("%1 \"%2\"").arg(origin, command.toString())
                                            : origin,
                         problem);
        next();
        return;
    }
    if (action->kind == TeacherAction::Wait) {
        waitFor(action->text, action->seconds, origin);
        return;
    }
    // The action may be `leave`, which stops this script; next() then finds m_running false and
    // does nothing.
    m_run(*action, origin);
    next();
}

// Moves m_waitFrom just past the match, so the lines before it are passed over too: after a match
// at index 4, the next wait looks from 5 on. Without a match it stays put, and the same lines are
// searched again next time.
bool TeacherScript::takeLine(const QString& prefix) {
    const QStringList& lines = m_console->lines();
    for (qsizetype i = m_waitFrom; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix)) {
            m_waitFrom = i + 1;
            return true;
        }
    }
    return false;
}

void TeacherScript::waitFor(const QString& prefix, double seconds, const QString& origin) {
    if (takeLine(prefix)) {
        next();
        return;
    }
    m_waiting = connect(m_console, &TeacherConsole::written, this, [this, prefix] {
        if (takeLine(prefix)) {
            endWait();
            next();
        }
    });
    if (seconds > 0) {
        m_waitLimit.disconnect(this);
        connect(&m_waitLimit, &QTimer::timeout, this, [this, prefix, seconds, origin] {
            // Ended before the error is reported, so that a line written by the report cannot
            // satisfy this same wait and call next() a second time.
            endWait();
            m_console->error(
                origin, QStringLiteral("no line beginning with \"%1\" within %2 s").arg(prefix).arg(seconds));
            next();
        });
        m_waitLimit.start(int(qMin(seconds, 86400.0) * 1000));
    }
}

void TeacherScript::endWait() {
    disconnect(m_waiting);
    m_waitLimit.stop();
    m_waitLimit.disconnect(this);
}
