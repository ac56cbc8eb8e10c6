/*
 * Creates a new picker for each opening and discards it on closing, with m_picker doubling as the
 * shown state. The network list is handed over at creation, so a later setNetworkData() reaches
 * only the next picker.
 */
#include "signin/CountryPickerHost.h"

#include "signin/JK_SelectCountryController.h"

#include <QWidget>

CountryPickerHost::CountryPickerHost(QWidget* host, const QRect& frame, QObject* parent)
    : QObject(parent), m_host(host), m_frame(frame) {
}

void CountryPickerHost::setNetworkData(const QList<AreaModel>& countries) {
    m_network = true;
    m_networkData = countries;
}

void CountryPickerHost::toggle() {
    if (m_picker) {
        hide();
        return;
    }
    auto* picker = new JK_SelectCountryController(this);
    if (m_network) {
        picker->setIsNewWork(true);
        picker->setNetworkData(m_networkData);
    }
    QPointer<CountryPickerHost> self(this);
    picker->setSelectCountryClick([self](const AreaModel& country) {
        if (!self) {
            return;
        }
        // The action is copied and the picker removed first, so the form's code runs with
        // isShown() already false and may open a picker again.
        const auto pick = self->m_pick;
        self->hide();
        if (pick) {
            pick(country);
        }
    });
    picker->setCloseAction([self] {
        if (self && self->m_picker) {
            self->m_picker->deleteLater();
            self->m_picker.clear();
        }
    });
    m_picker = picker;
    QWidget* panel = picker->view();
    panel->setParent(m_host);
    panel->setGeometry(m_frame);
    panel->show();
    panel->raise();
}

void CountryPickerHost::hide() {
    if (!m_picker) {
        return;
    }
    QWidget* panel = m_picker->view();
    panel->hide();
    panel->setParent(nullptr);
    // Deletion is deferred because hide() can be called from inside the picker's own callback;
    // clearing the pointer makes toggle() open a new one at once.
    m_picker->deleteLater();
    m_picker.clear();
}

bool CountryPickerHost::isShown() const {
    return m_picker != nullptr;
}

JK_SelectCountryController* CountryPickerHost::picker() const {
    return m_picker;
}
