#pragma once

#include <QColor>
#include <QList>
#include <QString>

// A text with foreground colours over ranges of it, shown in rich-text labels.
class AttributedString {
public:
    struct Run {
        int start;
        int length;
        QColor color;
    };

    AttributedString() = default;
    explicit AttributedString(const QString& text) : m_text(text) {}

    const QString& string() const { return m_text; }
    const QList<Run>& runs() const { return m_runs; }
    void addColor(const QColor& color, int start, int length);
    // Rich text for a QLabel: the text HTML-escaped, coloured runs as spans.
    QString toHtml() const;

private:
    QString m_text;
    QList<Run> m_runs;
};
