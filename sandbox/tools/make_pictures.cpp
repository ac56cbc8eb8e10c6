// Draws the sandbox's seeded pictures from its data files, so that the client shows what a person
// expects where it shows them: people as a drawn face (a grey silhouette when they have no name),
// class covers with the class's name and the kind of its lessons, and lesson screenshots as the
// class board with the lesson's title and words.
//
// Run by hand after changing the seeded people, classes or lessons; the pictures are committed:
//   build/sandbox/dolmesk-sandbox-pictures sandbox/data
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QString kFont = QStringLiteral("WenQuanYi Micro Hei");

// Soft colours for backgrounds, picked by a stable hash of the id.
const QList<QColor>& palette() {
    static const QList<QColor> colours{QColor("#5DADE2"), QColor("#F5B041"), QColor("#58D68D"),
                                       QColor("#EC7063"), QColor("#AF7AC5"), QColor("#48C9B0"),
                                       QColor("#EB984E"), QColor("#5D6D7E")};
    return colours;
}

QColor colourFor(const QString& id) {
    return palette().at(int(qHash(id) % uint(palette().size())));
}

QJsonDocument readDocument(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return {};
    }
    return QJsonDocument::fromJson(file.readAll());
}

// The pictures are flat drawings without transparency, saved as opaque RGB.
bool save(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage small = image.convertToFormat(QImage::Format_RGB32);
    if (!small.save(path, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A portrait: a drawn face on a coloured ground. Girls and women ("2") have long hair, boys and
// men ("1") short hair, as have people of unknown sex. Without a name: a grey silhouette.
QImage portrait(const QString& id, const QString& name, const QString& sex) {
    const int size = 96;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (name.trimmed().isEmpty()) {
        p.fillRect(image.rect(), QColor("#D5DBE1"));
        p.setBrush(QColor("#F4F6F8"));
        p.drawEllipse(QPointF(48, 38), 17, 17);
        p.drawEllipse(QPointF(48, 100), 34, 36);
        return image;
    }
    p.fillRect(image.rect(), colourFor(id).lighter(135));
    const QColor hair("#3B2F2F");
    const QColor skin("#F6D5B8");
    // Shoulders in a shirt of the ground's colour, darker.
    p.setBrush(colourFor(id).darker(115));
    p.drawEllipse(QPointF(48, 104), 36, 30);
    // Long hair falls behind the face.
    p.setBrush(hair);
    if (sex == QLatin1String("2")) {
        p.drawRoundedRect(QRectF(24, 26, 48, 52), 20, 20);
    }
    // Neck and face.
    p.setBrush(skin);
    p.drawRect(QRectF(42, 62, 12, 14));
    p.drawEllipse(QPointF(48, 48), 20, 23);
    // The hair on top.
    p.setBrush(hair);
    QPainterPath top;
    top.moveTo(27, 48);
    top.cubicTo(24, 18, 72, 18, 69, 48);
    top.cubicTo(62, 36, 46, 30, 36, 36);
    top.cubicTo(31, 39, 29, 43, 27, 48);
    p.drawPath(top);
    // Eyes, cheeks and a smile.
    p.setBrush(QColor("#2C2C2C"));
    p.drawEllipse(QPointF(40.5, 50), 2.4, 2.8);
    p.drawEllipse(QPointF(55.5, 50), 2.4, 2.8);
    p.setBrush(QColor(240, 128, 128, 110));
    p.drawEllipse(QPointF(36, 58), 4, 2.5);
    p.drawEllipse(QPointF(60, 58), 4, 2.5);
    p.setPen(QPen(QColor("#B0524A"), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(42, 54, 12, 8), 200 * 16, 140 * 16);
    return image;
}

QString kindOfClass(const QJsonObject& cls) {
    const QString name = cls.value(QStringLiteral("name")).toString();
    if (name.contains(QStringLiteral("试读"))) {
        return QStringLiteral("试读课");
    }
    if (name.contains(QStringLiteral("旁听"))) {
        return QStringLiteral("旁听课");
    }
    if (name.contains(QStringLiteral("测评"))) {
        return QStringLiteral("测评课");
    }
    return QStringLiteral("小班课");
}

// A class cover: a flat colour, an open book, the kind of the lessons and the class's name.
QImage cover(const QString& id, const QString& name, const QString& kind) {
    const QSize size(320, 180);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = colourFor(id);
    p.fillRect(image.rect(), base);
    p.setPen(Qt::NoPen);
    p.setBrush(base.lighter(112));
    p.drawEllipse(QPointF(size.width() - 40, size.height() + 10), 130, 130);

    // The book, on the right.
    const QRectF book(212, 52, 84, 58);
    p.setPen(QPen(QColor(255, 255, 255, 220), 3));
    p.setBrush(QColor(255, 255, 255, 70));
    QPainterPath pages;
    pages.moveTo(book.center().x(), book.top() + 8);
    pages.quadTo(book.left() + 20, book.top() - 4, book.left(), book.top() + 6);
    pages.lineTo(book.left(), book.bottom());
    pages.quadTo(book.left() + 20, book.bottom() - 10, book.center().x(), book.bottom());
    pages.quadTo(book.right() - 20, book.bottom() - 10, book.right(), book.bottom());
    pages.lineTo(book.right(), book.top() + 6);
    pages.quadTo(book.right() - 20, book.top() - 4, book.center().x(), book.top() + 8);
    pages.lineTo(book.center().x(), book.bottom());
    p.drawPath(pages);

    // The kind of the lessons under the name (the lesson cards put their own badge in the top
    // left corner of the cover).
    QFont small(kFont);
    small.setPixelSize(15);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRect(16, 122, 190, 30), Qt::AlignLeft | Qt::AlignVCenter, kind);

    QFont title(kFont);
    title.setPixelSize(name.size() > 8 ? 20 : 24);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(16, 40, 190, 84), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, name);
    return image;
}

// A screenshot of the class board: the lesson's title, the words of the lesson written on ruled
// lines and the teacher's red circle around one of them.
QImage screenshot(const QString& lesson, int number) {
    const QSize size(640, 360);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor("#FBFBF7"));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#E4E9EE"), 1));
    for (int y = 90; y < size.height(); y += 60) {
        p.drawLine(40, y, size.width() - 40, y);
    }
    QFont title(kFont);
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor("#2E4053"));
    p.drawText(QRect(40, 20, size.width() - 80, 50), Qt::AlignLeft | Qt::AlignVCenter, lesson);

    // The lesson's own words: what is after the number ("第12课 我的学校" gives "我的学校").
    QString words = lesson.section(QLatin1Char(' '), -1);
    if (words.isEmpty()) {
        words = lesson;
    }
    QFont big(kFont);
    big.setPixelSize(64);
    p.setFont(big);
    p.setPen(QColor("#1B2631"));
    const QRect line(60, 110 + (number - 1) % 2 * 40, size.width() - 120, 120);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, words);
    const int advance = QFontMetrics(big).horizontalAdvance(words.left(1));
    const int index = (number - 1) % qMax(1, int(words.size()));
    const int charX = line.left() + QFontMetrics(big).horizontalAdvance(words.left(index));
    p.setPen(QPen(QColor("#E74C3C"), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(charX - 12, line.center().y() - 46, advance + 24, 92));

    QFont note(kFont);
    note.setPixelSize(18);
    p.setFont(note);
    p.setPen(QColor("#7B8A8B"));
    p.drawText(QRect(40, size.height() - 50, size.width() - 80, 30), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("课堂截图 %1").arg(number));
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s <sandbox data folder>\n", qPrintable(args.value(0)));
        return 2;
    }
    const QDir data(args.at(1));
    const QString statics = data.filePath(QStringLiteral("static"));
    bool ok = true;

    const QJsonObject accounts = readDocument(data.filePath(QStringLiteral("accounts.json"))).object();
    // A person of the seeded data: drawn under the folder by the value of `idKey`.
    const auto person = [&](const QJsonObject& record, const QString& idKey, const QString& folder) {
        const QString id = record.value(idKey).toString();
        return save(portrait(id, record.value(QStringLiteral("name")).toString(),
                             record.value(QStringLiteral("sex")).toString()),
                    statics + QStringLiteral("/avatar/%1/%2.png").arg(folder, id));
    };
    const QString idKey = QStringLiteral("id");
    for (const QJsonValue& a : accounts.value(QStringLiteral("accounts")).toArray()) {
        ok &= person(a.toObject(), QStringLiteral("customerId"), QStringLiteral("customer"));
        for (const QJsonValue& c : a.toObject().value(QStringLiteral("children")).toArray()) {
            ok &= person(c.toObject(), idKey, QStringLiteral("student"));
        }
    }
    for (const QJsonValue& c : readDocument(data.filePath(QStringLiteral("classmates.json"))).array()) {
        ok &= person(c.toObject(), idKey, QStringLiteral("student"));
    }
    for (const QJsonValue& t : readDocument(data.filePath(QStringLiteral("teachers.json"))).array()) {
        ok &= person(t.toObject(), idKey, QStringLiteral("teacher"));
    }
    ok &= save(portrait(QString(), QString(), QString()), statics + QStringLiteral("/avatar/default.png"));

    for (const QJsonValue& c : readDocument(data.filePath(QStringLiteral("classes.json"))).array()) {
        const QJsonObject cls = c.toObject();
        const QString id = cls.value(QStringLiteral("id")).toString();
        ok &= save(cover(id, cls.value(QStringLiteral("name")).toString(), kindOfClass(cls)),
                   statics + QStringLiteral("/cover/%1.png").arg(id));
    }
    ok &= save(cover(QStringLiteral("default"), QStringLiteral("中文课"), QStringLiteral("小班课")),
               statics + QStringLiteral("/cover/default.png"));

    for (const QJsonValue& l : readDocument(data.filePath(QStringLiteral("lessons.json"))).array()) {
        const QJsonObject lesson = l.toObject();
        const QJsonArray shots = lesson.value(QStringLiteral("screenshots")).toArray();
        for (int i = 0; i < shots.size(); ++i) {
            const QString path = shots.at(i).toString();
            if (!path.startsWith(QLatin1String("/static/"))) {
                continue;
            }
            ok &= save(screenshot(lesson.value(QStringLiteral("name")).toString(), i + 1),
                       statics + path.mid(int(qstrlen("/static"))));
        }
    }
    return ok ? 0 : 1;
}
