#pragma once

#include "core/AreaModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QWidget;
class JK_SelectCountryController;

// The country picker of one form: shown in the host at a fixed frame and removed again, at most one
// at a time. A choice reports the country and removes the picker; so does the picker's own close
// button, so the form's state always follows what is on screen.
class CountryPickerHost : public QObject {
    Q_OBJECT
public:
    CountryPickerHost(QWidget* host, const QRect& frame, QObject* parent);

    // Network mode: the countries the service listed (set before the picker is shown).
    void setNetworkData(const QList<AreaModel>& countries);
    void setPickAction(std::function<void(const AreaModel&)> action) { m_pick = std::move(action); }

    // Shows the picker when it is not shown, removes it when it is.
    void toggle();
    // Removes the picker if it is shown.
    void hide();
    bool isShown() const;
    JK_SelectCountryController* picker() const;

private:
    QPointer<QWidget> m_host;
    QRect m_frame;
    bool m_network = false;
    QList<AreaModel> m_networkData;
    std::function<void(const AreaModel&)> m_pick;
    QPointer<JK_SelectCountryController> m_picker;
};
