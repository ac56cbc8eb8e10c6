#pragma once

#include "cloud/rtc/RtcTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QComboBox;

// A device popup of the device-check windows: the devices of one kind as its entries (loudspeakers
// in reverse order, the engine's last device first), or, when the kind has none, the one entry of
// the "none" text in a disabled popup. Entry i of the popup is device i of devices().
class DevicePopup : public QObject {
    Q_OBJECT
public:
    // `reversed`: the engine's last device first.
    DevicePopup(QComboBox* popup, const QString& noneText, bool reversed, QObject* parent = nullptr);

    // Fills the popup afresh (each device once). The device shown before stays shown when it is
    // still listed; otherwise nothing is shown (the popup's prompt). Returns whether it stayed.
    bool setDevices(const QList<rtc::DeviceInfo>& engineOrder);
    const QList<rtc::DeviceInfo>& devices() const { return m_devices; }
    bool isEmpty() const { return m_devices.isEmpty(); }
    int size() const { return int(m_devices.size()); }
    // The index of the device with that id, or -1.
    int indexOf(const QString& id) const;
    rtc::DeviceInfo at(int index) const { return m_devices.value(index); }

    // The device the popup shows, -1 when it shows its prompt or the "none" entry.
    int selectedIndex() const;
    rtc::DeviceInfo selected() const { return at(selectedIndex()); }
    // Shows a device (-1: the prompt).
    void select(int index);

    QComboBox* popup() const { return m_popup; }
    QString noneText() const { return m_noneText; }

signals:
    // The user chose the entry of a device.
    void chosen(int index);

private:
    QPointer<QComboBox> m_popup;
    QString m_noneText;
    bool m_reversed;
    QList<rtc::DeviceInfo> m_devices;
};
