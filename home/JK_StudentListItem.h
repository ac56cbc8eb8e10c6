#pragma once

#include "home/GHMyChildernMessageModel.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;

class QPushButton;
class RoundImageView;

// One child's tile in the child list: picture, name, a switch button (other children only) and a
// details button. A right click anywhere over the tile offers "删除".
class JK_StudentListItem : public QWidget {
    Q_OBJECT
public:
    using ChildAction = std::function<void(const GHMyChildernMessageModel&)>;

    explicit JK_StudentListItem(QWidget* parent = nullptr);

    // Stores the child at once and shows it after the current turn of the event loop.
    void setModel(const GHMyChildernMessageModel& model);
    const GHMyChildernMessageModel& model() const { return m_model; }
    const GHMyChildernMessageModel& selectModel() const { return m_selectModel; }

    ChildAction changeClick;
    ChildAction stuDetailClick;
    ChildAction deleteClick;

    RoundImageView* headerImageV() const { return m_headerImageV; }
    QLabel* nameLabel() const { return m_nameLabel; }
    QPushButton* changeBtn() const { return m_changeBtn; }
    QPushButton* detailBtn() const { return m_detailBtn; }
    // The context menu while it is open.
    QMenu* contextMenu() const { return m_menu; }

    void clickChange();
    void clickDetail();
    // Opens the context menu with "删除" at a global position.
    void rightMouseDown(const QPoint& globalPosition);
    // The menu entry "删除".
    void deleteChild();

    static constexpr int kWidth = 160;
    static constexpr int kHeight = 196;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fill();

    GHMyChildernMessageModel m_model;
    GHMyChildernMessageModel m_selectModel;
    RoundImageView* m_headerImageV = nullptr;
    QLabel* m_nameLabel = nullptr;
    QPushButton* m_changeBtn = nullptr;
    QPushButton* m_detailBtn = nullptr;
    QPointer<QMenu> m_menu;
};
