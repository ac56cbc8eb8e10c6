/*
 * Keeps a combo box's rows in step with a device list, so that a row number is also an index into
 * m_devices. Only a user's pick emits chosen(), because QComboBox sends activated() for user
 * action and not when code sets the index.
 */
#include "devicecheck/DevicePopup.h"

#include <QComboBox>

#include <algorithm>

DevicePopup::DevicePopup(QComboBox* popup, const QString& noneText, bool reversed, QObject* parent)
    : QObject(parent), m_popup(popup), m_noneText(noneText), m_reversed(reversed) {
    connect(popup, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_devices.size()) {
            emit chosen(index);
        }
    });
}

bool DevicePopup::setDevices(const QList<rtc::DeviceInfo>& engineOrder) {
    // Read before the list and the rows are replaced, so the same device can be found again by id.
    const QString shown = selected().id;
    m_devices = engineOrder;
    if (m_reversed) {
        std::reverse(m_devices.begin(), m_devices.end());
    }
    if (!m_popup) {
        return false;
    }
    m_popup->clear();
    if (m_devices.isEmpty()) {
        m_popup->addItem(m_noneText);
        m_popup->setCurrentIndex(0);
        m_popup->setEnabled(false);
        return false;
    }
    for (const rtc::DeviceInfo& device : std::as_const(m_devices)) {
        m_popup->addItem(device.name, device.id);
    }
    m_popup->setEnabled(true);
    const int again = shown.isEmpty() ? -1 : indexOf(shown);
    // QComboBox selects the first row added to an empty box; setting -1 undoes that when the
    // earlier device is gone.
    m_popup->setCurrentIndex(again);
    return again >= 0;
}

int DevicePopup::indexOf(const QString& id) const {
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices.at(i).id == id) {
            return i;
        }
    }
    return -1;
}

int DevicePopup::selectedIndex() const {
    // With no devices the box still has its "none" text as row 0, which must not count as a
    // device.
    if (!m_popup || m_devices.isEmpty()) {
        return -1;
    }
    const int index = m_popup->currentIndex();
    return index < m_devices.size() ? index : -1;
}

void DevicePopup::select(int index) {
    if (m_popup && !m_devices.isEmpty()) {
        // An index outside the list clears the selection instead of keeping the old one.
        m_popup->setCurrentIndex(index >= 0 && index < m_devices.size() ? index : -1);
    }
}
