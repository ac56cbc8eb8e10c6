/*
 * Turns the list of saved accounts into a scrollable column of rows and forwards each row's choice
 * or deletion to the owner's callbacks. Rows are not updated in place: a new list or a resize of
 * the view rebuilds the whole column through reloadData. The list may be set before the view is
 * loaded, as viewDidLoad builds the rows from what is stored.
 */
#include "signin/JK_SelectHistoryUserAccountVC.h"

#include "core/NSColor.h"
#include "core/NSView.h"
#include "signin/JK_SelectHistoryUserAccountItem.h"

#include <QEvent>
#include <QScrollArea>

JK_SelectHistoryUserAccountVC::JK_SelectHistoryUserAccountVC(QObject* parent) : BaseViewController(parent) {
}

QWidget* JK_SelectHistoryUserAccountVC::makeView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("historyAccounts"));
    return root;
}

void JK_SelectHistoryUserAccountVC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    NSView::setBorderColor(root, NSColor::colorWithHexString(QStringLiteral("#D9D9D9")), 1);
    m_collectionView = new QScrollArea(root);
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->installEventFilter(this);
    reloadData();
}

void JK_SelectHistoryUserAccountVC::setAllDataSource(const QVariantList& entries) {
    m_allDataSource = entries;
    if (isViewLoaded()) {
        reloadData();
    }
}

void JK_SelectHistoryUserAccountVC::reloadData() {
    auto* content = new QWidget;
    const int width = qMax(0, view()->width() - 2);
    for (int i = 0; i < m_allDataSource.size(); ++i) {
        auto* item = new JK_SelectHistoryUserAccountItem(content);
        // Each top is rounded from the exact multiple so that rounding errors do not add up: rows
        // start at 0, 35, 69 and 104, each 35 high.
        item->setGeometry(0, qRound(i * kRowHeight), width, qRound(kRowHeight));
        item->setDic(m_allDataSource.at(i).toMap());
        // The owner's callback is looked up at click time, so it may be set or replaced after the
        // rows are built.
        item->selectAction = [this](const QVariantMap& entry) {
            if (selectAction) {
                selectAction(entry);
            }
        };
        item->deleteAction = [this](const QVariantMap& entry) {
            if (deleteAction) {
                deleteAction(entry);
            }
        };
    }
    content->resize(width, qRound(m_allDataSource.size() * kRowHeight));
    // The scroll area deletes its former content here, and the old rows with it.
    m_collectionView->setWidget(content);
}

bool JK_SelectHistoryUserAccountVC::eventFilter(QObject* watched, QEvent* event) {
    // Row widths are computed when the rows are built, so a new view size needs a rebuild. The
    // event is still passed on.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        m_collectionView->setGeometry(1, 2, view()->width() - 2, view()->height() - 3);
        reloadData();
    }
    return BaseViewController::eventFilter(watched, event);
}
