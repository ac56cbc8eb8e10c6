#pragma once

#include "home/ChildChoiceGroup.h"

#include <QPoint>
#include <functional>

class QPushButton;
class QWidget;

// The two level rows of a child form: the Chinese level ("中文水平", controls tagged 2 to 5, ids 1
// to 4) and the literacy ("识字量", controls tagged 6 to 9, ids 5 to 8). A control's id is its tag
// minus 1, as decimal text.
class ChildLevelChoices {
public:
    ChildLevelChoices();

    // Lays out both rows (caption, then two lines of two controls) from `origin` downwards.
    void build(QWidget* parent, const QPoint& origin, std::function<void(QPushButton*)> clicked);

    const QList<QPushButton*>& buttonArray2() const { return m_chinese.buttons(); }
    const QList<QPushButton*>& buttonArray3() const { return m_words.buttons(); }
    QPushButton* buttonWithTag(int tag) const;

    // A click on a control: its row shows it chosen. Returns its id; `chinese` tells the row.
    QString choose(const QPushButton* sender, bool* chinese);
    // Shows stored ids: the Chinese control at position (first − 1) and the literacy control at
    // position (last − 5) are marked; ids outside a row mark nothing in it.
    void showIds(const QString& first, const QString& last);

    static constexpr int kHeight = 190;

private:
    ChildChoiceGroup m_chinese;
    ChildChoiceGroup m_words;
};
