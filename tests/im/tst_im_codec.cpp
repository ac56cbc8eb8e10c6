// How ids become XMPP addresses and how message content is written and read, without a server.
#include "cloud/im/ImCode.h"
#include "cloud/im/XmppAddress.h"
#include "cloud/im/XmppMessageCodec.h"

#include <QTest>

// Lets the type travel in a QVariant, which the columns of the test tables and QFETCH need. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ImElementType)
Q_DECLARE_METATYPE(XmlElement)

class CodecTest : public QObject {
    Q_OBJECT

private:
    // Builds a message with a single child, the smallest stanza the decoder can be given. The
    // child is a reference into the stanza, so attributes set on it end up in the returned
    // element.
    static XmlElement message(const QString& childName, const QString& xmlns, const QString& text,
                              const QMap<QString, QString>& attributes = {}) {
        XmlElement stanza(QStringLiteral("message"));
        XmlElement& child = stanza.addTextChild(childName, text, xmlns);
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            child.setAttribute(it.key(), it.value());
        }
        return stanza;
    }

    // Leaves images empty. Tests that want a sendable picture append one; a test that does not
    // gets a picture message without an address.
    static ImMessage content(ImElementType type, const QString& text, const QByteArray& custom) {
        ImMessage message;
        message.elementType = type;
        message.text = text;
        message.customData = custom;
        return message;
    }

private Q_SLOTS:
    // The rows pin down the escaping: lower-case letters, digits, "-", "_" and "." stand as they
    // are, and other characters become "=" and two lower-case hex digits for each byte of their
    // UTF-8 form. "班级" is two characters of three bytes each and so gives six escapes.
    void idsAsNodes_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("node");
        QTest::newRow("digits") << "10023"
                                << "10023";
        QTest::newRow("lower case and marks") << "class-3_a.b"
                                              << "class-3_a.b";
        // "T" is byte 54 in hex. Written plainly it would be folded to "t", and the ids "Teacher"
        // and "teacher" would share one address.
        QTest::newRow("upper case survives case folding") << "Teacher"
                                                          << "=54eacher";
        // An escape has exactly two digits, so "=231" reads as "=23", the "#", followed by a plain
        // "1".
        QTest::newRow("characters an address cannot hold") << "@TGS#1/x"
                                                           << "=40=54=47=53=231=2fx";
        // If "=" were written plainly, the id "a=40" would read back as "a@".
        QTest::newRow("the escape character itself") << "a=b"
                                                     << "a=3db";
        QTest::newRow("Chinese") << "班级"
                                 << "=e7=8f=ad=e7=ba=a7";
    }

    void idsAsNodes() {
        QFETCH(QString, id);
        QFETCH(QString, node);
        QVERIFY(XmppAddress::isValidId(id));
        QCOMPARE(XmppAddress::nodeForId(id), node);
        // The way back must give the very same id, since senders are known to the client by the
        // node of their address.
        QCOMPARE(XmppAddress::idForNode(node), std::optional<QString>(id));
        QCOMPARE(XmppAddress::nodeForId(id).toLower(), node); // nothing the server would fold
    }

    // Nodes that nodeForId would not write. They are refused instead of being decoded as well as
    // possible, so that an id has one address and no second spelling.
    void nodesNoIdMapsTo_data() {
        QTest::addColumn<QString>("node");
        QTest::newRow("upper case") << "Teacher";
        QTest::newRow("broken escape") << "a=4";
        QTest::newRow("escape not hex") << "a=zz";
        // Hex 61 is "a", which is written plainly. Accepting the escape would give the id "a" two
        // addresses.
        QTest::newRow("needless escape") << "=61";
        // The escapes are well formed, but the bytes ff fe are not UTF-8 and stand for no text.
        QTest::newRow("invalid UTF-8") << "=ff=fe";
        QTest::newRow("empty") << "";
    }

    void nodesNoIdMapsTo() {
        QFETCH(QString, node);
        QCOMPARE(XmppAddress::idForNode(node), std::nullopt);
    }

    void invalidIds_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "a b";
        QTest::newRow("control character") << QStringLiteral("a\u0001b");
        // One character over the limit, all of them otherwise allowed, so only the length can be
        // the cause.
        QTest::newRow("too long") << QString(XmppAddress::kMaxIdLength + 1, QLatin1Char('a'));
    }

    void invalidIds() {
        QFETCH(QString, id);
        QVERIFY(!XmppAddress::isValidId(id));
    }

    // The resource begins at the first slash and may hold further slashes and "@" signs. The other
    // parts must therefore be looked for before that slash: splitting at the last "@" would give
    // "signs" as the domain.
    void addressParts() {
        const QString jid = QStringLiteral("room@conference.localhost/nick/with@signs");
        QCOMPARE(XmppAddress::bare(jid), QStringLiteral("room@conference.localhost"));
        QCOMPARE(XmppAddress::node(jid), QStringLiteral("room"));
        QCOMPARE(XmppAddress::domain(jid), QStringLiteral("conference.localhost"));
        QCOMPARE(XmppAddress::resource(jid), QStringLiteral("nick/with@signs"));
        // An address without "@" is all domain, and its node is empty.
        QCOMPARE(XmppAddress::node(QStringLiteral("localhost")), QString());
        QCOMPARE(XmppAddress::domain(QStringLiteral("localhost")), QStringLiteral("localhost"));
    }

    void roundTrip_data() {
        QTest::addColumn<ImElementType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("custom");
        // Mixes Chinese, square brackets and the characters XML reserves; none of them may be
        // altered on the way.
        QTest::newRow("text") << ImElementType::Text << QStringLiteral("你好 [微笑] <&>") << QByteArray();
        // The line breaks and indentation are part of the expectation: the payload has to come
        // back byte for byte, not reformatted.
        QTest::newRow("custom") << ImElementType::Custom << QString()
                                << QByteArray("{\n    \"type\": \"raiseHands\",\n    \"state\": \"3\"\n}\n");
        // The picture itself is added in roundTrip, because the table has no column for it.
        QTest::newRow("image") << ImElementType::Image << QString() << QByteArray();
    }

    void roundTrip() {
        QFETCH(ImElementType, type);
        QFETCH(QString, text);
        QFETCH(QByteArray, custom);
        ImMessage out = content(type, text, custom);
        if (type == ImElementType::Image) {
            out.images.append(ImImage{ImImage::Kind::Original, QStringLiteral("https://files.example/a.png"),
                                      640, 480, 1234});
        }
        QString reason;
        QCOMPARE(XmppMessageCodec::checkOutgoing(out, &reason), int(ImCode::Ok));
        // The last argument is true for a message that must not be archived, which shows as the
        // no-store hint. The element goes straight to the decoder further down, without being
        // written out as XML text in between.
        const XmlElement stanza = XmppMessageCodec::encode(
            out, QStringLiteral("a@localhost"), QStringLiteral("chat"), QStringLiteral("id1"), true);
        QCOMPARE(stanza.to(), QStringLiteral("a@localhost"));
        QVERIFY(stanza.child(QStringLiteral("no-store"), QStringLiteral("urn:xmpp:hints")));
        // Archived: a custom payload has no body, so it asks for it.
        const XmlElement kept = XmppMessageCodec::encode(
            out, QStringLiteral("a@localhost"), QStringLiteral("chat"), QStringLiteral("id2"), false);
        QVERIFY(!kept.child(QStringLiteral("no-store"), QStringLiteral("urn:xmpp:hints")));
        // A store hint is expected on custom messages and on no other type.
        QCOMPARE(kept.child(QStringLiteral("store"), QStringLiteral("urn:xmpp:hints")) != nullptr,
                 type == ImElementType::Custom);

        ImMessage in;
        QVERIFY(XmppMessageCodec::decodeContent(stanza, in, &reason));
        QCOMPARE(in.elementType, type);
        // Holds for a picture too: its stanza carries the address as body, yet the text must come
        // back empty.
        QCOMPARE(in.text, text);
        QCOMPARE(in.customData, custom);
        if (type == ImElementType::Image) {
            // One original was sent and three sizes come back. The decoder fills in the large
            // picture and the thumbnail from the original, address and dimensions included, so a
            // reader can ask for any kind.
            QCOMPARE(in.images.size(), 3);
            QCOMPARE(in.images.at(2).kind, ImImage::Kind::Thumbnail);
            QCOMPARE(in.images.at(2).url, out.images.first().url);
            QCOMPARE(in.images.at(2).width, 640);
            QCOMPARE(in.images.at(2).height, 480);
            QCOMPARE(in.image(ImImage::Kind::Large)->kind, ImImage::Kind::Large);
        }
    }

    void refusedOutgoing_data() {
        QTest::addColumn<ImElementType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("custom");
        QTest::addColumn<int>("code");
        QTest::newRow("empty text") << ImElementType::Text << QString() << QByteArray()
                                    << int(ImCode::InvalidParameter);
        QTest::newRow("control character") << ImElementType::Text << QStringLiteral("a\u0002b")
                                           << QByteArray() << int(ImCode::InvalidParameter);
        // The limit counts UTF-8 bytes, not characters, and U+4F60 takes three. With a limit of
        // 9000 this would be 3001 characters, or 9003 bytes.
        QTest::newRow("text too long")
            << ImElementType::Text << QString(XmppMessageCodec::kMaxContentBytes / 3 + 1, QChar(0x4F60))
            << QByteArray() << int(ImCode::MessageTooLong);
        // Looks like an object, but JSON wants quotes around keys and strings.
        QTest::newRow("payload not JSON")
            << ImElementType::Custom << QString() << QByteArray("{type: x}") << int(ImCode::InvalidPayload);
        // content() adds no picture, so the message has the image type and nothing to show.
        QTest::newRow("image without address")
            << ImElementType::Image << QString() << QByteArray() << int(ImCode::InvalidImage);
        QTest::newRow("no content") << ImElementType::None << QString() << QByteArray()
                                    << int(ImCode::InvalidParameter);
    }

    void refusedOutgoing() {
        QFETCH(ImElementType, type);
        QFETCH(QString, text);
        QFETCH(QByteArray, custom);
        QFETCH(int, code);
        QString reason;
        QCOMPARE(XmppMessageCodec::checkOutgoing(content(type, text, custom), &reason), code);
        // Each refusal has to say why, in addition to its code.
        QVERIFY(!reason.isEmpty());
    }

    void unreadableIncoming_data() {
        QTest::addColumn<XmlElement>("stanza");
        const QString ns = XmppMessageCodec::kNamespace;
        QTest::newRow("payload not JSON")
            << message(QStringLiteral("custom"), ns, QStringLiteral("not json"));
        // A quoted string is valid JSON, so the length alone is wrong: the two quotes take it two
        // bytes over the limit.
        QTest::newRow("payload too long") << message(
            QStringLiteral("custom"), ns,
            QStringLiteral("\"%1\"").arg(QString(XmppMessageCodec::kMaxContentBytes, QLatin1Char('x'))));
        // An empty body counts as no content, matching the refusal of empty text on the sending
        // side.
        QTest::newRow("empty body") << message(QStringLiteral("body"), QString(), QString());
        QTest::newRow("unknown payload")
            << message(QStringLiteral("x"), QStringLiteral("urn:example"), QStringLiteral("y"));
        QTest::newRow("picture javascript address")
            << message(QStringLiteral("image"), ns, QString(),
                       {{QStringLiteral("url"), QStringLiteral("javascript:alert(1)")}});
        // The scheme is accepted elsewhere, but three slashes leave the host empty.
        QTest::newRow("picture without host")
            << message(QStringLiteral("image"), ns, QString(),
                       {{QStringLiteral("url"), QStringLiteral("http:///a.png")}});
        QTest::newRow("picture too wide")
            << message(QStringLiteral("image"), ns, QString(),
                       {{QStringLiteral("url"), QStringLiteral("https://h.example/a.png")},
                        {QStringLiteral("width"), QStringLiteral("70000")}});
        // A word must be refused and not read as 0, because 0 passes as a size that is not stated.
        QTest::newRow("picture width not a number")
            << message(QStringLiteral("image"), ns, QString(),
                       {{QStringLiteral("url"), QStringLiteral("https://h.example/a.png")},
                        {QStringLiteral("height"), QStringLiteral("tall")}});
        // Stated sizes no class sends: each would make receivers lay out an absurd bubble.
        const auto sized = [&](const char* width, const char* height) {
            // The address is a good one in each of these rows, so only the dimensions can cause
            // the refusal.
            return message(QStringLiteral("image"), ns, QString(),
                           {{QStringLiteral("url"), QStringLiteral("https://h.example/a.png")},
                            {QStringLiteral("width"), QString::fromLatin1(width)},
                            {QStringLiteral("height"), QString::fromLatin1(height)}});
        };
        QTest::newRow("picture 1 x 65535") << sized("1", "65535");
        QTest::newRow("picture 65535 x 65535") << sized("65535", "65535");
        // One over the largest side of 16384. The sides are nearly equal, so the bound on their
        // ratio plays no part.
        QTest::newRow("picture 16385 high") << sized("16000", "16385");
        QTest::newRow("picture 150 x 20000") << sized("150", "20000");
        QTest::newRow("picture 20000 x 150") << sized("20000", "150");
        // Addresses receivers may not load from.
        QTest::newRow("picture on a private address")
            << message(QStringLiteral("image"), ns, QString(),
                       {{QStringLiteral("url"), QStringLiteral("https://192.168.1.1/a.png")}});
        QTest::newRow("picture on loopback over https")
            << message(QStringLiteral("image"), ns, QString(),
                       {{QStringLiteral("url"), QStringLiteral("https://localhost/a.png")}});
        // A smaller size is read as strictly as the picture itself.
        const auto withThumbnail = [&](const char* url, const char* width, const char* height) {
            // The outer picture is acceptable, 4000 x 3000 at a public address, so a refusal can
            // only come from the thumbnail.
            XmlElement stanza = message(QStringLiteral("image"), ns, QString(),
                                        {{QStringLiteral("url"), QStringLiteral("https://h.example/a.png")},
                                         {QStringLiteral("width"), QStringLiteral("4000")},
                                         {QStringLiteral("height"), QStringLiteral("3000")}});
            XmlElement thumbnail(QStringLiteral("thumbnail"), ns);
            thumbnail.setAttribute(QStringLiteral("url"), QString::fromLatin1(url));
            thumbnail.setAttribute(QStringLiteral("width"), QString::fromLatin1(width));
            thumbnail.setAttribute(QStringLiteral("height"), QString::fromLatin1(height));
            // This is a copy, so the thumbnail added to it does not reach the stanza it came from.
            // That is why a second message is built around it.
            XmlElement image = *stanza.child(QStringLiteral("image"));
            image.addChild(thumbnail);
            XmlElement out(QStringLiteral("message"));
            out.addChild(image);
            return out;
        };
        QTest::newRow("thumbnail on a private address")
            << withThumbnail("http://10.0.0.1/t.jpg", "300", "225");
        // A thumbnail without an address makes the whole message unreadable; the decoder does not
        // fall back to the original for it.
        QTest::newRow("thumbnail without address") << withThumbnail("", "300", "225");
        QTest::newRow("thumbnail 150 x 20000") << withThumbnail("https://h.example/t.jpg", "150", "20000");
        QTest::newRow("thumbnail width not a number") << withThumbnail("https://h.example/t.jpg", "x", "225");
    }

    // Each size with an address of its own travels in a child of <image>, which states the original
    // as before: readers that know only <image> load the original.
    void pictureSizesOnTheWire_data() {
        QTest::addColumn<QList<ImImage>>("images");
        QTest::addColumn<QStringList>("children");
        using K = ImImage::Kind;
        const QString a = QStringLiteral("https://files.example/a.jpg");
        const QString b = QStringLiteral("https://files.example/b.jpg");
        const QString t = QStringLiteral("https://files.example/t.jpg");
        // The fields are kind, address, width, height and size in bytes. Large repeats the
        // original's address and so gets no child; only the thumbnail, with an address of its own,
        // does.
        QTest::newRow("thumbnail of its own") << QList<ImImage>{{K::Original, a, 4000, 3000, 4000000},
                                                                {K::Large, a, 4000, 3000, 4000000},
                                                                {K::Thumbnail, t, 300, 225, 20000}}
                                              << QStringList{QStringLiteral("thumbnail")};
        QTest::newRow("each size its own")
            << QList<ImImage>{{K::Original, a, 4000, 3000, 4000000},
                              {K::Large, b, 1600, 1200, 300000},
                              {K::Thumbnail, t, 300, 225, 20000}}
            << QStringList{QStringLiteral("large"), QStringLiteral("thumbnail")};
        // Nothing differs from the original, so <image> stays without children.
        QTest::newRow("one address for all (earlier senders)")
            << QList<ImImage>{{K::Original, a, 300, 150, 9000},
                              {K::Large, a, 300, 150, 9000},
                              {K::Thumbnail, a, 300, 150, 9000}}
            << QStringList();
        QTest::newRow("the original alone")
            << QList<ImImage>{{K::Original, a, 640, 480, 1234}} << QStringList();
    }

    void pictureSizesOnTheWire() {
        QFETCH(QList<ImImage>, images);
        QFETCH(QStringList, children);
        ImMessage out = content(ImElementType::Image, QString(), QByteArray());
        out.images = images;
        QString reason;
        QCOMPARE(XmppMessageCodec::checkOutgoing(out, &reason), int(ImCode::Ok));
        const XmlElement stanza =
            XmppMessageCodec::encode(out, QStringLiteral("g@conference.localhost"),
                                     QStringLiteral("groupchat"), QStringLiteral("id"), false);
        const XmlElement* image = stanza.child(QStringLiteral("image"), XmppMessageCodec::kNamespace);
        QVERIFY(image);
        // The attributes of <image> come from the first entry, which is the original in each row.
        QCOMPARE(image->attribute(QStringLiteral("url")), images.first().url);
        QCOMPARE(image->attribute(QStringLiteral("width")), QString::number(images.first().width));
        // The body repeats the original's address, so a reader that knows only plain text still
        // gets a link.
        QCOMPARE(stanza.childText(QStringLiteral("body")), images.first().url);
        QStringList written;
        for (const XmlElement& child : image->children()) {
            written << child.name();
        }
        // Compares the whole list, so an extra child or another order fails as well.
        QCOMPARE(written, children);

        ImMessage in;
        QVERIFY2(XmppMessageCodec::decodeContent(stanza, in, &reason), qPrintable(reason));
        QCOMPARE(in.images.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // A size that was not sent is expected to equal the original. In the row with the
            // original alone, entries 1 and 2 do not exist in images, and value() falls back to
            // the 640 x 480 picture.
            const ImImage expected = images.value(i, images.first());
            // Entries come back in the order original, large, thumbnail, whatever was sent, so the
            // index equals the kind.
            QCOMPARE(int(in.images.at(i).kind), i);
            QCOMPARE(in.images.at(i).url, expected.url);
            QCOMPARE(in.images.at(i).width, expected.width);
            QCOMPARE(in.images.at(i).height, expected.height);
            QCOMPARE(in.images.at(i).size, expected.size);
        }

        // A size no receiver may load, whichever it is, keeps the message from being sent.
        out.images.last().url = QStringLiteral("http://192.168.1.20/t.jpg");
        QCOMPARE(XmppMessageCodec::checkOutgoing(out, &reason), int(ImCode::InvalidImage));
    }

    void statedPictureSizes_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("photo") << 4032 << 3024 << true;
        QTest::newRow("largest side") << 16384 << 16384 << true;
        // The ratio is only about 1 to 19; the row fails because 20000 is over the largest side.
        QTest::newRow("long screenshot") << 1080 << 20000 << false;
        // 16000 / 160 is exactly 100, which is still allowed.
        QTest::newRow("long but within 1 to 100") << 160 << 16000 << true;
        // 16000 / 159 is about 100.6, just over the bound.
        QTest::newRow("just past 1 to 100") << 159 << 16000 << false;
        QTest::newRow("size not stated") << 0 << 0 << true;
        // The limit on a side applies even when the other one is missing, and 65535 is over 16384.
        QTest::newRow("height not stated") << 65535 << 0 << false;
        // A 0 stands for a side that is not stated, so there is no ratio to judge and 300 is
        // within the limit.
        QTest::newRow("width not stated") << 0 << 300 << true;
    }

    // The same bounds on what is read and on what is sent.
    void statedPictureSizes() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, accepted);
        QCOMPARE(XmppMessageCodec::isSaneImageSize(width, height), accepted);
        ImMessage out = content(ImElementType::Image, QString(), QByteArray());
        out.images.append(ImImage{ImImage::Kind::Original, QStringLiteral("https://files.example/a.png"),
                                  width, height, 1});
        QString reason;
        // The sender's check has to agree with isSaneImageSize, so that what one client sends the
        // next one can read.
        QCOMPARE(XmppMessageCodec::checkOutgoing(out, &reason),
                 accepted ? int(ImCode::Ok) : int(ImCode::InvalidImage));
        ImMessage in;
        // The picture is encoded even when checkOutgoing has refused it, so the decoder must turn
        // the same size down by itself, without relying on the sender's check.
        QCOMPARE(XmppMessageCodec::decodeContent(XmppMessageCodec::encode(out, QStringLiteral("a@localhost"),
                                                                          QStringLiteral("chat"),
                                                                          QStringLiteral("id"), false),
                                                 in, &reason),
                 accepted);
    }

    void unreadableIncoming() {
        QFETCH(XmlElement, stanza);
        ImMessage message;
        QString reason;
        QVERIFY(!XmppMessageCodec::decodeContent(stanza, message, &reason));
        // The reason must be filled in whenever decoding fails, or a dropped message could not be
        // explained.
        QVERIFY(!reason.isEmpty());
    }

    void timestamps() {
        XmlElement stanza(QStringLiteral("message"));
        // A reference into the stanza: setting the stamp again below changes the element that
        // timestampOf reads.
        XmlElement& delay =
            stanza.addChild(XmlElement(QStringLiteral("delay"), QStringLiteral("urn:xmpp:delay")));
        delay.setAttribute(QStringLiteral("stamp"), QStringLiteral("2024-03-01T08:30:00.250Z"));
        // The fraction .250 has to survive as 250 milliseconds, and the Z has to be read as UTC.
        QCOMPARE(XmppMessageCodec::timestampOf(stanza),
                 QDateTime(QDate(2024, 3, 1), QTime(8, 30, 0, 250), Qt::UTC));
        delay.setAttribute(QStringLiteral("stamp"), QStringLiteral("yesterday"));
        // A stamp that cannot be read falls back to the current time. The 5 seconds allow for the
        // time between the two clock readings.
        QVERIFY(qAbs(XmppMessageCodec::timestampOf(stanza).secsTo(QDateTime::currentDateTimeUtc())) < 5);
    }
};

QTEST_GUILESS_MAIN(CodecTest)
#include "tst_im_codec.moc"
