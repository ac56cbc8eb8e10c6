#include "platform/SvgContent.h"

#include <QHash>
#include <QList>
#include <QXmlStreamReader>
#include <vector>

namespace {

constexpr qint64 kOverBound = SvgContent::kMaxDrawnElements + 1;

// The renderer measures the elements of a <defs> too (a picture that states no size), not only those
// it draws: every child counts.
struct Element {
    QList<int> children;
    QString use; // the id a <use> names
};

// An id as uses are matched with it: without any white space, so that whatever the renderer trims,
// an id it matches is matched here too.
QString idKey(QStringView id) {
    QString key;
    for (const QChar c : id) {
        if (!c.isSpace()) {
            key.append(c);
        }
    }
    return key;
}

bool isNamed(QStringView qualifiedName, QLatin1String name) {
    return qualifiedName == name ||
           (qualifiedName.endsWith(name) && qualifiedName.at(qualifiedName.size() - name.size() - 1) == u':');
}

// How many elements drawing element `start` takes, uses counted as what they draw (at most
// kOverBound); kOverBound also for a use of its own ancestor. Without recursion: a document may be
// deep.
qint64 drawn(const QList<Element>& elements, const QHash<QString, QList<int>>& ids, int start) {
    enum State : char { Unknown, OnPath, Known };
    std::vector<State> state(size_t(elements.size()), Unknown);
    std::vector<qint64> counts(size_t(elements.size()), 0);
    const auto dependencies = [&](int index) {
        QList<int> all = elements.at(index).children;
        if (!elements.at(index).use.isEmpty()) {
            all += ids.value(elements.at(index).use);
        }
        return all;
    };
    struct Frame {
        int index;
        QList<int> next;
        qint64 sum = 1;
    };
    std::vector<Frame> path{{start, dependencies(start)}};
    state[size_t(start)] = OnPath;
    while (!path.empty()) {
        if (!path.back().next.isEmpty()) {
            const int next = path.back().next.takeFirst();
            if (state[size_t(next)] == OnPath) {
                return kOverBound;
            }
            if (state[size_t(next)] == Known) {
                path.back().sum = qMin(kOverBound, path.back().sum + counts[size_t(next)]);
                if (path.back().sum >= kOverBound) {
                    return kOverBound; // all on the path draw at least as much: no need to go on
                }
                continue;
            }
            state[size_t(next)] = OnPath;
            path.push_back({next, dependencies(next)});
            continue;
        }
        const Frame done = path.back();
        path.pop_back();
        state[size_t(done.index)] = Known;
        counts[size_t(done.index)] = done.sum;
        if (!path.empty()) {
            path.back().sum = qMin(kOverBound, path.back().sum + done.sum);
            if (path.back().sum >= kOverBound) {
                return kOverBound;
            }
        }
    }
    return counts[size_t(start)];
}

} // namespace

bool SvgContent::isSvg(const QByteArray& format) {
    return format == "svg" || format == "svgz";
}

QString SvgContent::refusal(const QByteArray& svg) {
    // Read as the renderer reads it: elements and attributes by their written names.
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    QList<Element> elements;
    QHash<QString, QList<int>> ids;
    QList<int> open;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && !open.isEmpty()) {
            open.removeLast();
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        if (elements.size() >= kMaxDrawnElements) {
            return QStringLiteral("an SVG picture of more than %1 elements").arg(kMaxDrawnElements);
        }
        const int index = int(elements.size());
        elements.append(Element());
        if (!open.isEmpty()) {
            elements[open.last()].children.append(index);
        }
        open.append(index);
        // An image's link is read as a file or data whatever it says ("#…" included).
        const bool image = isNamed(reader.qualifiedName(), QLatin1String("image"));
        const bool use = isNamed(reader.qualifiedName(), QLatin1String("use"));
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            const QStringView value = attribute.value().trimmed();
            if (isNamed(attribute.qualifiedName(), QLatin1String("id"))) {
                ids[idKey(value)].append(index);
            }
            if (!isNamed(attribute.qualifiedName(), QLatin1String("href"))) {
                continue;
            }
            if (image || !value.startsWith(u'#')) {
                return QStringLiteral("an SVG picture that names something outside itself");
            }
            if (use) {
                elements[index].use = idKey(value.mid(1));
            }
        }
    }
    if (reader.hasError()) {
        return QStringLiteral("an SVG picture that is not well-formed: %1").arg(reader.errorString());
    }
    if (elements.isEmpty()) {
        return QStringLiteral("an SVG picture without elements");
    }
    if (drawn(elements, ids, 0) > kMaxDrawnElements) {
        return QStringLiteral("an SVG picture that draws more than %1 elements").arg(kMaxDrawnElements);
    }
    return QString();
}
