/*
 * Reads and drives another process's interface through blocking D-Bus calls on the accessibility
 * bus. connectToBus() must succeed first, since the other methods talk through the m_bus it sets.
 * application() then finds a root Element, and children() or the find methods lead from it to
 * further ones. Requests to elements pass through call(), directly or by way of property(), and a
 * failed one ends as an empty, null or false result, so a caller can't tell an error from an
 * absent value. An Element holds only an address, so queries read the program's current state.
 */
#include "AtSpiClient.h"

#include <algorithm>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QUuid>

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// Bounds one element call, so a hung program costs seconds per query instead of blocking the test
// for good. A tree search makes many such calls.
constexpr int kCallTimeoutMs = 5000;

} // namespace

// Qt keeps connections in a process-wide table by name, and connecting under a name in use returns
// the existing one. The random part keeps two clients in one process apart.
AtSpiClient::AtSpiClient()
    : m_connectionName(QStringLiteral("atspi-") + QUuid::createUuid().toString(QUuid::Id128)),
      m_bus(QString()) {
}

AtSpiClient::~AtSpiClient() {
    if (m_bus.isConnected()) {
        // Takes the name out of Qt's table; otherwise the connection would stay registered after
        // this object is gone.
        QDBusConnection::disconnectFromBus(m_connectionName);
    }
}

// The failure text is written only on the paths that return false, and the pointer must not be
// null.
bool AtSpiClient::connectToBus(QString* failure) {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        *failure = QStringLiteral("no D-Bus session");
        return false;
    }
    // Asking for the address starts the accessibility bus (D-Bus activation of org.a11y.Bus).
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    // The longer limit leaves the bus service time to be launched before it answers.
    const QDBusReply<QString> address = session.call(ask, QDBus::Block, 20000);
    if (!address.isValid() || address.value().isEmpty()) {
        *failure = QStringLiteral("no accessibility bus (at-spi2-core): %1").arg(address.error().message());
        return false;
    }
    // The accessibility bus is separate from the session bus, so it needs a connection of its own
    // at the address just received.
    m_bus = QDBusConnection::connectToBus(address.value(), m_connectionName);
    if (!m_bus.isConnected()) {
        *failure = QStringLiteral("the accessibility bus at %1 does not answer: %2")
                       .arg(address.value(), m_bus.lastError().message());
        return false;
    }
    return true;
}

// Sends one method call and blocks for the answer. A time-out or D-Bus error comes back as a
// message of another type than ReplyMessage, which callers test directly or through QDBusReply.
QDBusMessage AtSpiClient::call(const Element& element, const QString& interface, const QString& method,
                               const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(element.service, element.path, interface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, kCallTimeoutMs);
}

QVariant AtSpiClient::property(const Element& element, const QString& interface, const QString& name) {
    const QDBusMessage reply = call(element, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // Get wraps the value in a D-Bus variant, which is unwrapped here to leave the plain value.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

AtSpiClient::Element AtSpiClient::application(qint64 processId) {
    QDBusConnectionInterface* bus = m_bus.interface();
    if (!bus) {
        return {};
    }
    const QStringList names = bus->registeredServiceNames().value();
    for (const QString& name : names) {
        // A connection has one unique name, starting with a colon. Well-known names are aliases of
        // these, so skipping them avoids asking the same process twice.
        if (!name.startsWith(QLatin1Char(':'))) {
            continue;
        }
        if (qint64(bus->servicePid(name).value()) == processId) {
            const Element root{name, kRootPath};
            // A process may hold several connections to the bus, so the one wanted must also
            // answer for an accessible root. A program that has no root yet is passed over as
            // well, and a caller can ask again until the result is not null.
            if (!roleName(root).isEmpty()) {
                return root;
            }
        }
    }
    return {};
}

QList<AtSpiClient::Element> AtSpiClient::children(const Element& element) {
    QList<Element> found;
    const QDBusMessage reply = call(element, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return found;
    }
    // The reply is an array of structures of bus name and object path. The const matters: on a
    // non-const QDBusArgument, beginStructure() picks the overload that writes.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        found.append(Element{service, path.path()});
    }
    list.endArray();
    return found;
}

AtSpiClient::Element AtSpiClient::parent(const Element& element) {
    const QVariant value = property(element, kAccessible, QStringLiteral("Parent"));
    // A structure arrives still marshalled, as a QDBusArgument. A failed read gives an invalid
    // variant, which stops here as a null element.
    if (!value.canConvert<QDBusArgument>()) {
        return {};
    }
    QString service;
    QDBusObjectPath path;
    const QDBusArgument pair = value.value<QDBusArgument>();
    pair.beginStructure();
    pair >> service >> path;
    pair.endStructure();
    return Element{service, path.path()};
}

QString AtSpiClient::name(const Element& element) {
    return property(element, kAccessible, QStringLiteral("Name")).toString();
}

QString AtSpiClient::description(const Element& element) {
    return property(element, kAccessible, QStringLiteral("Description")).toString();
}

QString AtSpiClient::roleName(const Element& element) {
    const QDBusReply<QString> reply = call(element, kAccessible, QStringLiteral("GetRoleName"));
    return reply.isValid() ? reply.value() : QString();
}

bool AtSpiClient::hasState(const Element& element, State state) {
    const QDBusMessage reply = call(element, kAccessible, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    QList<uint> words;
    reply.arguments().constFirst().value<QDBusArgument>() >> words;
    const int bit = int(state);
    // The set comes as 32-bit words, lowest states first: Visible (30) is bit 30 of word 0, and a
    // state 35 would be bit 3 of word 1. A set too short to hold the bit counts as not having it.
    return words.size() > bit / 32 && (words.at(bit / 32) & (1u << (bit % 32))) != 0;
}

bool AtSpiClient::isShown(const Element& element) {
    return hasState(element, Visible) && hasState(element, Showing);
}

QStringList AtSpiClient::actionNames(const Element& element) {
    QStringList names;
    const int count = property(element, kAction, QStringLiteral("NActions")).toInt();
    for (int i = 0; i < count; ++i) {
        const QDBusReply<QString> reply = call(element, kAction, QStringLiteral("GetName"), {i});
        // A name that can't be read still takes its place, so that list positions stay equal to
        // the indexes doAction() sends.
        names.append(reply.isValid() ? reply.value() : QString());
    }
    return names;
}

bool AtSpiClient::doAction(const Element& element, const QString& action) {
    const QStringList names = actionNames(element);
    // DoAction takes an index, not a name. With the actions "press" and "toggle", asking for
    // "Toggle" gives 1; of two equal names the first wins.
    const auto found = std::find_if(names.cbegin(), names.cend(), [&action](const QString& name) {
        return name.compare(action, Qt::CaseInsensitive) == 0;
    });
    const int index = int(found - names.cbegin());
    if (found == names.cend()) {
        return false;
    }
    // False here means that the call failed or the program reported that the action was not done.
    const QDBusReply<bool> reply = call(element, kAction, QStringLiteral("DoAction"), {index});
    return reply.isValid() && reply.value();
}

bool AtSpiClient::setText(const Element& element, const QString& text) {
    const QDBusReply<bool> reply = call(element, kEditableText, QStringLiteral("SetTextContents"), {text});
    return reply.isValid() && reply.value();
}

// A match is appended before its own descendants and does not stop the descent, so a match nested
// in another is found too. The depth counts the levels left: 1 looks at the direct children alone.
// It also ends the recursion if a program's tree loops back on itself.
void AtSpiClient::collect(const Element& element, const std::function<bool(const Element&)>& match, int depth,
                          QList<Element>* found) {
    if (depth <= 0) {
        return;
    }
    for (const Element& child : children(element)) {
        // Checked before the match, so a hidden branch costs no further calls.
        if (!isShown(child)) {
            continue;
        }
        if (match(child)) {
            found->append(child);
        }
        collect(child, match, depth - 1, found);
    }
}

QList<AtSpiClient::Element>
AtSpiClient::findShown(const Element& root, const std::function<bool(const Element&)>& match, int maxDepth) {
    QList<Element> found;
    collect(root, match, maxDepth, &found);
    return found;
}

QList<AtSpiClient::Element> AtSpiClient::findNamed(const Element& root, const QString& elementName,
                                                   const QString& role) {
    return findShown(root, [&](const Element& element) {
        // The comparison is exact, unlike the one in doAction(). Testing the name first spares a
        // GetRoleName call for elements that fail it.
        return name(element) == elementName && (role.isEmpty() || roleName(element) == role);
    });
}
