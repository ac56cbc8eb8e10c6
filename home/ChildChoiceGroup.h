#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class QPushButton;
class QWidget;

// One row of choice controls of a child form (the sex, the Chinese level or the literacy): each
// control carries its tag and shows the chosen mark or the plain mark beside its caption; the
// chosen control is also checked (controls are checkable), which assistive tools read.
class ChildChoiceGroup {
public:
    ChildChoiceGroup(const QString& chosenImage, const QString& plainImage);

    // Adds a control; a click on it runs `clicked` with it.
    QPushButton* add(QWidget* parent, const QString& caption, int tag, const QRect& frame,
                     std::function<void(QPushButton*)> clicked);
    // The control with that tag shows the chosen mark, every other one the plain mark.
    void paint(int chosenTag);
    // The control at that position shows the chosen mark (none for a position outside the row).
    void paintPosition(qsizetype position);

    const QList<QPushButton*>& buttons() const { return m_buttons; }
    bool hasTag(int tag) const;
    // The tag of the control showing the chosen mark; -1 when none does.
    int chosenTag() const;

    static int tagOf(const QPushButton* button);

private:
    void mark(QPushButton* button, bool chosen) const;

    QString m_chosenImage;
    QString m_plainImage;
    QList<QPushButton*> m_buttons;
};
