#pragma once

#include "classroom/LiveNeighbours.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

// What the live window did with the stage and the board, in order, as lines
// ("stage setImModel layoutMode 3", "board setUIType 2", ...), and the callbacks it handed them, so
// that a test can play the neighbour's part.
struct SeamRecord {
    QStringList calls;

    std::function<void()> back;
    std::function<void(const QString&)> network;
    std::function<void(bool, const QString&)> share;
    std::function<void(bool)> teacherLeave;
    std::function<void()> removeChat;

    int boardScale = 0;
    QStringList boardRoster; // the ids of the roster the board was given last
    bool boardController = false;

    QPointer<QWidget> stageView;
    QPointer<QWidget> boardView;

    int count(const QString& prefix) const;
    bool has(const QString& call) const { return calls.contains(call); }
    // The calls starting with the prefix, in order.
    QStringList with(const QString& prefix) const;
    void clear() { calls.clear(); }
};

LiveNeighbours recordingNeighbours(const std::shared_ptr<SeamRecord>& record);
