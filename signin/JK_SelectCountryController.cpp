/*
 * Shows a searchable, grouped list of countries taken either from the country file or from a list
 * supplied by the service, as m_isNewWork decides. Each change of data or search text refills two
 * members, the groups in m_allDataSource and their order in m_indexDataSource, and then
 * reloadData() rebuilds the rows from them. A chosen row and the close button report through the
 * callbacks selectCountryClick and closeAction, which may be unset.
 */
#include "signin/JK_SelectCountryController.h"

#include "core/BaseView.h"
#include "core/NSColor.h"
#include "core/NSView.h"
#include "core/WidgetFactory.h"
#include "platform/WidgetStyle.h"
#include "signin/CountryList.h"
#include "signin/HCSortString.h"
#include "signin/JK_SelectCountryCollectionViewItem.h"
#include "signin/JK_SelectCountryHeaderView.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

JK_SelectCountryController::JK_SelectCountryController(QObject* parent)
    : BaseViewController(parent), m_countryFilePath(CountryList::defaultFilePath()) {
}

QWidget* JK_SelectCountryController::makeView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("selectCountryPanel"));
    root->resize(320, 234);
    return root;
}

void JK_SelectCountryController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    m_backView = new BaseView(root);
    NSView::setBorderColor(m_backView, NSColor::colorWithHexString(QStringLiteral("#D9D9D9")), 1);
    WidgetStyle::set(m_backView, QStringLiteral("background-color"), QStringLiteral("white"));

    m_searchTFBackView = new BaseView(root);
    WidgetStyle::set(m_searchTFBackView, QStringLiteral("background-color"), QStringLiteral("#EEEEEE"));
    WidgetStyle::set(m_searchTFBackView, QStringLiteral("border-radius"), QStringLiteral("3px"));
    m_searchTF = WidgetFactory::textField(m_searchTFBackView, QStringLiteral("搜索国家或地区"), 13);
    connect(m_searchTF, &QLineEdit::textChanged, this, &JK_SelectCountryController::controlTextDidChange);

    m_closeButton = WidgetFactory::imageButton(root, QStringLiteral("关闭"), QStringLiteral("关闭"));
    connect(m_closeButton, &QPushButton::clicked, this, &JK_SelectCountryController::closeClick);

    m_collectionView = new QScrollArea(root);
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setWidgetResizable(true);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The service's list is shown as it stands at this moment and the country file is not read;
    // otherwise getData() loads the file and rebuilds the rows itself.
    if (m_isNewWork) {
        groupNetworkData(m_networkData);
        reloadData();
    } else {
        getData();
    }
    // Installed once all the child widgets exist, because layoutPanel() uses every one of them.
    // The size set in makeView() came before the filter, so the first layout is called directly.
    root->installEventFilter(this);
    layoutPanel();
}

// At the initial 320 by 234 the search box spans x 10 to 280, the close button 282 to 310, and the
// list is 318 by 189 from y = 44. That leaves one pixel on the sides and bottom for the border;
// qMax keeps the list height from going negative in a panel lower than 45.
void JK_SelectCountryController::layoutPanel() {
    QWidget* root = view();
    const int w = root->width();
    const int h = root->height();
    m_backView->setGeometry(0, 0, w, h);
    m_searchTFBackView->setGeometry(10, 8, w - 20 - 30, 28);
    m_searchTF->setGeometry(8, 0, m_searchTFBackView->width() - 16, 28);
    m_closeButton->setGeometry(w - 38, 8, 28, 28);
    m_collectionView->setGeometry(1, 44, w - 2, qMax(0, h - 45));
}

bool JK_SelectCountryController::eventFilter(QObject* watched, QEvent* event) {
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        layoutPanel();
    }
    return BaseViewController::eventFilter(watched, event);
}

// Reads the file again on each call and restores the full list, including the popular group that
// search results lack. m_originalDataSource keeps all entries as the base for later searches.
void JK_SelectCountryController::getData() {
    const QList<AreaModel> entries = CountryList::load(m_countryFilePath);
    m_dataSource = entries;
    m_originalDataSource = entries;
    m_allDataSource = HCSortString::sortAndGroupForArray(entries, "chinese_name");
    m_allDataSource.insert(CountryList::popularKey(), CountryList::popular(entries));
    QStringList letters = m_allDataSource.keys();
    // The popular key sits in the same map as the letters, so it is taken out before sorting and
    // then put in front; left in, it would be listed twice.
    letters.removeAll(CountryList::popularKey());
    m_indexDataSource = QStringList{CountryList::popularKey()} + HCSortString::sortForStringAry(letters);
    reloadData();
}

// Leaves m_networkData alone, so it can be given a filtered list without losing the full one. This
// path has no popular group.
void JK_SelectCountryController::groupNetworkData(const QList<AreaModel>& entries) {
    m_dataSource = entries;
    m_allDataSource = HCSortString::sortAndGroupForArray(entries, "cname");
    m_indexDataSource = HCSortString::sortForStringAry(m_allDataSource.keys());
}

// Each search starts from the full list, not from the last result, so deleting a character brings
// entries back. In file mode an empty text goes through getData() to bring back the popular group.
void JK_SelectCountryController::controlTextDidChange(const QString& text) {
    if (m_isNewWork) {
        // The service's list is searched as the country file is; an empty text lists it all again.
        groupNetworkData(CountryList::search(m_networkData, text, nameProperty()));
        reloadData();
        return;
    }
    if (text.isEmpty()) {
        getData();
        return;
    }
    m_dataSource = CountryList::search(m_originalDataSource, text, nameProperty());
    m_allDataSource = HCSortString::sortAndGroupForArray(m_dataSource, nameProperty());
    m_indexDataSource = HCSortString::sortForStringAry(m_allDataSource.keys());
    reloadData();
}

void JK_SelectCountryController::reloadData() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("countryList"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order comes from m_indexDataSource, not from the map. A key with no entries in the map
    // would give a header with no rows, so refill both members together.
    for (const QString& key : std::as_const(m_indexDataSource)) {
        auto* header = new JK_SelectCountryHeaderView(content);
        header->setFixedHeight(JK_SelectCountryHeaderView::kHeight);
        header->setTitle(key);
        layout->addWidget(header);
        for (const AreaModel& entry : m_allDataSource.value(key)) {
            auto* item = new JK_SelectCountryCollectionViewItem(content);
            item->setFixedHeight(JK_SelectCountryCollectionViewItem::kHeight);
            item->setSelectModel(entry);
            // The callback is looked up at the time of the click, so it can be assigned after the
            // rows are built.
            item->selectItemClick = [this](const AreaModel& chosen) {
                if (selectCountryClick) {
                    selectCountryClick(chosen);
                }
            };
            layout->addWidget(item);
        }
    }
    // Takes up the spare height, so a short result stays at the top instead of spreading over the
    // panel.
    layout->addStretch(1);
    m_collectionView->setWidget(content); // the previous list is deleted
}

// The panel is hidden and detached from its host before closeAction runs, so the callback finds it
// already out of the host's widget tree.
void JK_SelectCountryController::closeClick() {
    if (isViewLoaded()) {
        view()->hide();
        view()->setParent(nullptr);
    }
    if (closeAction) {
        closeAction();
    }
}
