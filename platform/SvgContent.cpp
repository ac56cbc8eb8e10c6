#include "platform/SvgLinks.h"

#include <QXmlStreamReader>

bool SvgLinks::isSvg(const QByteArray& format) {
    return format == "svg" || format == "svgz";
}

bool SvgLinks::onlyWithin(const QByteArray& svg) {
    // Read as the renderer reads it: attributes by their written names.
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        // An image's link is read as a file or data whatever it says ("#…" included).
        const bool image = reader.qualifiedName() == QLatin1String("image") ||
                           reader.qualifiedName().endsWith(QLatin1String(":image"));
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            const QStringView name = attribute.qualifiedName();
            const bool link = name == QLatin1String("href") || name.endsWith(QLatin1String(":href"));
            if (link && (image || !attribute.value().trimmed().startsWith(QLatin1Char('#')))) {
                return false;
            }
        }
    }
    return !reader.hasError();
}
