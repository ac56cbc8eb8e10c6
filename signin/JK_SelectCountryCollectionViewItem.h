#pragma once

#include "core/AreaModel.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// One country in the picker: its name and dialling code; a click reports the country. The texts are
// filled on the next turn of the event loop after the entry is given.
class JK_SelectCountryCollectionViewItem : public QWidget {
    Q_OBJECT
public:
    explicit JK_SelectCountryCollectionViewItem(QWidget* parent = nullptr);

    void setSelectModel(const AreaModel& model);
    const AreaModel& selectModel() const { return m_selectModel; }
    bool hasModel() const { return m_hasModel; }

    std::function<void(const AreaModel&)> selectItemClick;
    void selecItemClick();

    QLabel* countryNameLabel() const { return m_countryNameLabel; }
    QLabel* countryCodeLabel() const { return m_countryCodeLabel; }
    QPushButton* clickBtn() const { return m_clickBtn; }

    static constexpr int kHeight = 34;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_countryNameLabel;
    QLabel* m_countryCodeLabel;
    QPushButton* m_clickBtn;
    AreaModel m_selectModel;
    bool m_hasModel = false;
};
