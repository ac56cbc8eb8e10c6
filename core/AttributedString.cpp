/*
 * Colour ranges are clamped to the text when added and resolved only in toHtml(), which paints
 * them character by character and then groups equal neighbours.
 */
#include "core/AttributedString.h"

#include <QVector>

void AttributedString::addColor(const QColor& color, int start, int length) {
    // With 5 characters, start 3 and length 10 give length 2; a start past the end gives 0 and no
    // run.
    start = qBound(0, start, int(m_text.size()));
    length = qBound(0, length, int(m_text.size()) - start);
    if (length > 0) {
        m_runs.append({start, length, color});
    }
}

QString AttributedString::toHtml() const {
    QVector<QColor> colours(m_text.size());
    // Runs are applied in the order added, so a later one wins where they overlap.
    for (const Run& run : m_runs) {
        for (int i = run.start; i < run.start + run.length; ++i) {
            colours[i] = run.color;
        }
    }
    QString html;
    int i = 0;
    while (i < m_text.size()) {
        int j = i;
        while (j < m_text.size() && colours[j] == colours[i]) {
            ++j;
        }
        const QString part = m_text.mid(i, j - i).toHtmlEscaped();
        if (colours[i].isValid()) {
            // The two-argument arg() fills both places in one pass, so a "%1" in the text itself
            // stays as it is.
            html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colours[i].name(), part);
        } else {
            html += part;
        }
        i = j;
    }
    return html;
}
