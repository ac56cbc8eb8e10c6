/*
 * Builds one child's tile and hands its clicks to the callbacks its owner has set; an action whose
 * callback is empty does nothing. setModel stores the child at once and leaves the drawing to fill
 * on a later turn of the event loop. The two buttons pass on m_selectModel and the menu entry
 * m_model, which setModel sets to the same child.
 */
#include "home/JK_StudentListItem.h"

#include "core/NSButton.h"
#include "core/NSColor.h"
#include "core/NSImage.h"
#include "core/RoundImageView.h"
#include "core/WidgetFactory.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

JK_StudentListItem::JK_StudentListItem(QWidget* parent) : QWidget(parent) {
    resize(kWidth, kHeight);
    m_headerImageV = new RoundImageView(this);
    m_headerImageV->setGeometry((kWidth - 80) / 2, 8, 80, 80);
    m_headerImageV->setCornerRadius(10);
    m_headerImageV->setPixmap(NSImage::imageNamed(QStringLiteral("Student_Default")));

    m_nameLabel = WidgetFactory::label(this, QString(), 15, QStringLiteral("#666666"), Qt::AlignCenter);
    m_nameLabel->setGeometry(0, 96, kWidth, 24);

    m_changeBtn = new QPushButton(this);
    m_changeBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setBackGroundColor(m_changeBtn, Qt::white,
                                 NSColor::colorWithHexString(QStringLiteral("#4DC975")), 1, 15);
    m_changeBtn->setText(QStringLiteral("切换"));
    m_changeBtn->setAccessibleName(QStringLiteral("切换为当前学生"));
    m_changeBtn->setGeometry(8, 140, 68, 30);
    connect(m_changeBtn, &QPushButton::clicked, this, &JK_StudentListItem::clickChange);

    m_detailBtn = new QPushButton(this);
    m_detailBtn->setCursor(Qt::PointingHandCursor);
    NSButton::setTitleColor(m_detailBtn, Qt::white, NSColor::colorWithHexString(QStringLiteral("#4DC975")),
                            QStringLiteral("详情"), 15, 14);
    m_detailBtn->setAccessibleName(QStringLiteral("详情"));
    // The 160 px tile holds two buttons of 68 px with 8 px beside and between them: 8 to 76 and 84
    // to 152. For the current child fill moves this one to (160 - 68) / 2 = 46.
    m_detailBtn->setGeometry(84, 140, 68, 30);
    connect(m_detailBtn, &QPushButton::clicked, this, &JK_StudentListItem::clickDetail);
}

void JK_StudentListItem::setModel(const GHMyChildernMessageModel& model) {
    m_model = model;
    // The buttons act on this child from now on, also before the tile is drawn.
    m_selectModel = model;
    // The tile is the timer's context, so a tile destroyed before the timer fires is not filled.
    // After two calls in a row fill runs twice, both times with the later child.
    QTimer::singleShot(0, this, [this] { fill(); });
}

void JK_StudentListItem::fill() {
    m_headerImageV->setImageUrl(m_model.headPic(), NSImage::imageNamed(QStringLiteral("Student_Default")));
    m_nameLabel->setText(m_model.name());
    m_nameLabel->setAccessibleName(m_model.name());
    const bool current = m_model.selectStudentType() != 0;
    m_changeBtn->setHidden(current);
    // The current child has the details button alone, in the middle.
    m_detailBtn->move(current ? (kWidth - m_detailBtn->width()) / 2 : 84, m_detailBtn->y());
    QPalette palette = m_nameLabel->palette();
    palette.setColor(QPalette::WindowText, NSColor::colorWithHexString(current ? QStringLiteral("#4DC975")
                                                                               : QStringLiteral("#666666")));
    m_nameLabel->setPalette(palette);
}

void JK_StudentListItem::clickChange() {
    if (changeClick) {
        changeClick(m_selectModel);
    }
}

void JK_StudentListItem::clickDetail() {
    if (stuDetailClick) {
        stuDetailClick(m_selectModel);
    }
}

void JK_StudentListItem::contextMenuEvent(QContextMenuEvent* event) {
    rightMouseDown(event->globalPos());
    event->accept();
}

void JK_StudentListItem::rightMouseDown(const QPoint& globalPosition) {
    // A second right click closes the menu still open, so a tile has one menu at a time.
    if (m_menu) {
        m_menu->close();
    }
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), this);
    // The menu deletes itself once closed; m_menu is a QPointer and turns null with it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = menu->addAction(QStringLiteral("删除"));
    connect(remove, &QAction::triggered, this, &JK_StudentListItem::deleteChild);
    m_menu = menu;
    // popup returns at once, so the choice arrives later through triggered.
    menu->popup(globalPosition);
}

void JK_StudentListItem::deleteChild() {
    if (deleteClick) {
        deleteClick(m_model);
    }
}
