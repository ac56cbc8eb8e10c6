#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <functional>

// Another program of this desktop session read and operated as an assistive tool does it: over the
// accessibility bus (AT-SPI on D-Bus), never through the program's insides. A Qt program takes part
// when the bus is there before it starts and QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set for it (as a
// screen reader's presence would switch it on).
class AtSpiClient {
public:
    // One element of a program: its bus name and object path.
    struct Element {
        QString service;
        QString path;
        bool isNull() const { return service.isEmpty(); }
    };

    // AT-SPI state bits (the positions in the state set).
    enum State { Checked = 4, Enabled = 8, Focusable = 11, Sensitive = 24, Showing = 25, Visible = 30 };

    AtSpiClient();
    ~AtSpiClient();
    AtSpiClient(const AtSpiClient&) = delete;
    AtSpiClient& operator=(const AtSpiClient&) = delete;

    // Starts the session's accessibility bus when it is not running yet and connects to it; false
    // (and why) when there is none.
    bool connectToBus(QString* failure);

    // The root of the program with this process id, or a null element while it is not on the bus.
    Element application(qint64 processId);

    QList<Element> children(const Element& element);
    Element parent(const Element& element);
    QString name(const Element& element);
    QString description(const Element& element);
    // The role's name as AT-SPI gives it ("push button", "check box", "table cell", ...).
    QString roleName(const Element& element);
    bool hasState(const Element& element, State state);
    // Shown on screen: visible and showing.
    bool isShown(const Element& element);
    QStringList actionNames(const Element& element);
    // Runs the element's action of that name ("press", "toggle", in any case); false when it has
    // none.
    bool doAction(const Element& element, const QString& action);
    // Replaces the text of an editable element.
    bool setText(const Element& element, const QString& text);

    // Every shown element below `root` (depth first, root excluded) for which `match` is true;
    // hidden elements are not entered.
    QList<Element> findShown(const Element& root, const std::function<bool(const Element&)>& match,
                             int maxDepth = 40);
    // The shown elements below `root` with this name (and this role's name, when not empty).
    QList<Element> findNamed(const Element& root, const QString& elementName, const QString& role = {});

private:
    QDBusMessage call(const Element& element, const QString& interface, const QString& method,
                      const QVariantList& arguments = {});
    QVariant property(const Element& element, const QString& interface, const QString& property);
    void collect(const Element& element, const std::function<bool(const Element&)>& match, int depth,
                 QList<Element>* found);

    QString m_connectionName;
    QDBusConnection m_bus;
};
