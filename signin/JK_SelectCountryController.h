#pragma once

#include "core/AreaModel.h"
#include "core/BaseViewController.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class BaseView;

// The country picker panel: countries in sections by initial under a search field. Normal mode lists
// the country file with dialling codes and a leading section of popular countries; network mode
// lists the countries the opener fetched from the service, by name. The opener places the panel
// and removes it; the panel never closes itself after a choice.
class JK_SelectCountryController : public BaseViewController {
    Q_OBJECT
public:
    explicit JK_SelectCountryController(QObject* parent = nullptr);

    // Set before the view is first used.
    std::function<void(const AreaModel&)> selectCountryClick;
    void setSelectCountryClick(std::function<void(const AreaModel&)> click) {
        selectCountryClick = std::move(click);
    }
    // Told when the panel's own close button removed it, so that the opener's state follows.
    std::function<void()> closeAction;
    void setCloseAction(std::function<void()> action) { closeAction = std::move(action); }
    bool isNewWork() const { return m_isNewWork; }
    void setIsNewWork(bool network) { m_isNewWork = network; }
    const QList<AreaModel>& networkData() const { return m_networkData; }
    void setNetworkData(const QList<AreaModel>& data) { m_networkData = data; }
    // The country file; only tests change it.
    void setCountryFilePath(const QString& path) { m_countryFilePath = path; }

    const QList<AreaModel>& originalDataSource() const { return m_originalDataSource; }
    const QList<AreaModel>& dataSource() const { return m_dataSource; }
    const QMap<QString, QList<AreaModel>>& allDataSource() const { return m_allDataSource; }
    const QStringList& indexDataSource() const { return m_indexDataSource; }

    QLineEdit* searchTF() const { return m_searchTF; }
    QWidget* searchTFBackView() const { return m_searchTFBackView; }
    BaseView* backView() const { return m_backView; }
    QScrollArea* collectionView() const { return m_collectionView; }
    QPushButton* closeButton() const { return m_closeButton; }

    // Builds the normal-mode list from the country file.
    void getData();
    // Lists the search result for the text (every change of the search field).
    void controlTextDidChange(const QString& text);
    // The close button: removes the panel from its parent.
    void closeClick();
    // Rebuilds the shown sections from allDataSource and indexDataSource.
    void reloadData();

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void groupNetworkData(const QList<AreaModel>& entries);
    void layoutPanel();
    const char* nameProperty() const { return m_isNewWork ? "cname" : "chinese_name"; }

    bool m_isNewWork = false;
    QList<AreaModel> m_networkData;
    QString m_countryFilePath;
    QList<AreaModel> m_originalDataSource;
    QList<AreaModel> m_dataSource;
    QMap<QString, QList<AreaModel>> m_allDataSource;
    QStringList m_indexDataSource;

    BaseView* m_backView = nullptr;
    QWidget* m_searchTFBackView = nullptr;
    QLineEdit* m_searchTF = nullptr;
    QPushButton* m_closeButton = nullptr;
    QScrollArea* m_collectionView = nullptr;
};
