/*
 * Declares a controller that keeps saved accounts as variant maps and shows them as rows. It only
 * reports a choice or a deletion; changing the list is left to the owner, who passes the new one
 * to setAllDataSource.
 */
#pragma once

#include "core/BaseViewController.h"

#include <QVariantList>
#include <functional>

class QScrollArea;

// The saved-account picker under the sign-in form's phone box: one row per saved account.
class JK_SelectHistoryUserAccountVC : public BaseViewController {
    Q_OBJECT
public:
    explicit JK_SelectHistoryUserAccountVC(QObject* parent = nullptr);

    // Half pixels are intended: the total is rounded per row, so two rows advance by 69.
    static constexpr qreal kRowHeight = 34.5;

    const QVariantList& allDataSource() const { return m_allDataSource; }
    void setAllDataSource(const QVariantList& entries);
    std::function<void(const QVariantMap&)> selectAction;
    std::function<void(const QVariantMap&)> deleteAction;
    void setSelectAction(std::function<void(const QVariantMap&)> action) { selectAction = std::move(action); }
    void setDeleteAction(std::function<void(const QVariantMap&)> action) { deleteAction = std::move(action); }

    QScrollArea* collectionView() const { return m_collectionView; }
    void reloadData();

protected:
    QWidget* makeView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariantList m_allDataSource;
    // Null until viewDidLoad creates it, which is why setAllDataSource reloads only once the view
    // is loaded.
    QScrollArea* m_collectionView = nullptr;
};
