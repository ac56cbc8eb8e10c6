/*
 * Builds a page with a single tab title above a table whose rows are drawn by their own cell
 * widgets. viewDidLoad makes everything once, applies the selected look and places the parts.
 * After that the controller, which is not a widget and gets no resizeEvent, watches the root view
 * through an event filter and places them again whenever its size changes.
 */
#include "home/JK_CommonQuestionsViewController.h"

#include "core/BaseView.h"
#include "core/NSColor.h"
#include "core/WidgetFactory.h"
#include "home/JK_CommonQuestionTableCellView.h"
#include "platform/WidgetStyle.h"

#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The band splits into 47 for the title and 3 for the green marker; the grey line follows at y 50
// and the list at y 51.
constexpr int kTabHeight = 50;

} // namespace

JK_CommonQuestionsViewController::JK_CommonQuestionsViewController(QObject* parent)
    : BaseViewController(parent) {
}

// Makes only the bare root; viewDidLoad adds the children through view(). The size is a starting
// value, and layout() works from whatever size the root has later.
QWidget* JK_CommonQuestionsViewController::makeView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("commonQuestionsPage"));
    root->setAccessibleName(QStringLiteral("常见问题"));
    root->resize(1070, 710);
    return root;
}

void JK_CommonQuestionsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    QWidget* root = view();
    m_button1 = WidgetFactory::linkButton(root, QStringLiteral("常见问题"), 16, QStringLiteral("#333333"));
    m_button1->setProperty("tag", 0);
    connect(m_button1, &QPushButton::clicked, this, [this] { selectType(m_button1); });
    m_bottomView1 = new BaseView(root);
    m_bottomLine = new BaseView(root);
    m_commonQuestionBackView = new BaseView(root);
    m_commonQuestionBackView->setObjectName(QStringLiteral("commonQuestionBackView"));

    // The table is a child of the back view, so showing or hiding that view takes the list with
    // it.
    m_tableView = new QTableWidget(kRows, 1, m_commonQuestionBackView);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setAccessibleName(QStringLiteral("常见问题列表"));
    // The hidden headers still govern the sizes: the column stretches to the full width and each
    // row keeps kRowHeight.
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    // Scrolling by item would jump a whole row of 175 at a time, while about 659 of the 1750
    // pixels are visible at the starting size.
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int row = 0; row < kRows; ++row) {
        // A row reads as its question, with the answer as its description; the cell's own view draws it.
        auto* item = new QTableWidgetItem;
        item->setData(Qt::AccessibleTextRole, JK_CommonQuestionTableCellView::question(row));
        item->setData(Qt::AccessibleDescriptionRole, JK_CommonQuestionTableCellView::answer(row));
        m_tableView->setItem(row, 0, item);
        // The table takes ownership of both the item and the cell widget, so neither is deleted
        // here.
        m_tableView->setCellWidget(row, 0, new JK_CommonQuestionTableCellView(row));
    }

    m_bottomView1->setColor(NSColor::colorWithHexString(QStringLiteral("#4DC975")));
    m_bottomLine->setColor(NSColor::colorWithHexString(QStringLiteral("#EEEEEE")));
    selectType(m_button1);
    // Installed once all parts exist, because layout() uses their pointers unchecked. The direct
    // call after it is needed since the resize in makeView happened before the filter was there.
    root->installEventFilter(this);
    layout();
}

// With one tab the sender makes no difference, and repeated calls leave the same result.
void JK_CommonQuestionsViewController::selectType(QPushButton* sender) {
    Q_UNUSED(sender)
    WidgetStyle::set(m_button1, QStringLiteral("color"), QStringLiteral("#4DC975"));
    m_bottomView1->setColor(NSColor::colorWithHexString(QStringLiteral("#4DC975")));
    m_commonQuestionBackView->show();
}

bool JK_CommonQuestionsViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize) {
        layout();
    }
    // The event is passed on after the layout, so the root still handles its own resize.
    return BaseViewController::eventFilter(watched, event);
}

void JK_CommonQuestionsViewController::layout() {
    const QWidget* root = view();
    const int width = root->width();
    m_button1->setGeometry(30, 0, 100, kTabHeight - 3);
    // The marker runs from x 45 to 115 and the title from 30 to 130, so both are centred on x 80.
    m_bottomView1->setGeometry(45, kTabHeight - 3, 70, 3);
    m_bottomLine->setGeometry(0, kTabHeight, width, 1);
    m_commonQuestionBackView->setGeometry(0, kTabHeight + 1, width, root->height() - kTabHeight - 1);
    // Must follow the line above, since it reads the back view's new size.
    m_tableView->setGeometry(m_commonQuestionBackView->rect());
}
