#pragma once

#include "whiteboard/BoardBarView.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;

// The vertical tool bar at the left edge of the class board: an open/close button above a column of
// eleven tools (index 0 to 10). It marks the current tool (accent background, checked), shows the
// pen and text colours as dots, names the tool under the pointer, and reports every click through
// one callback. It makes no board calls itself.
class GH_BoderTools : public BoardBarView {
    Q_OBJECT
public:
    static constexpr qint64 kTagBase = 202008060441;
    static constexpr int kToolCount = 11;
    static constexpr int kButtonHeight = 40; // the open/close button
    static constexpr int kColumnHeight = 500;

    explicit GH_BoderTools(QWidget* parent = nullptr);

    // The top of a tool in the column: 42 x index, with two gaps for the separators.
    static int topOf(int index);
    // Whether a tool is momentary (choose picture, undo, redo): marked for one second per click.
    static bool isMomentary(int index);
    static qint64 tagOf(const QAbstractButton* button);

    QWidget* tuyaPoint() const { return m_tuyaPoint; }
    QWidget* textPoint() const { return m_textPoint; }
    QLabel* textLabel();
    const QStringList& titleArray() const { return m_titleArray; }
    QWidget* toolsView() const { return m_toolsView; }
    QPushButton* toolsButton() const { return m_toolsButton; }
    const QList<QPushButton*>& temp() const { return m_temp; }
    qint64 toolsType() const { return m_toolsType; }
    qint64 selectTag() const { return m_selectTag; }
    QWidget* supView() const { return m_supView; }

    std::function<void(qint64, QAbstractButton*)> boarderBlock;
    void setBoarderBlock(std::function<void(qint64, QAbstractButton*)> block) {
        boarderBlock = std::move(block);
    }
    void setSupView(QWidget* view) { m_supView = view; }

    void setToolsType(qint64 index);
    void setSelectTag(qint64 tag);
    void setTuyaColor(const QString& hex);
    void setTextColor(const QString& hex);

    // The click handler of every tool button.
    void boarTools(QPushButton* sender);
    static bool isMarked(const QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void mark(QPushButton* button, bool marked);
    void markOnly(qint64 tag);
    void pointerEntered(QPoint windowPos);

    QWidget* m_tuyaPoint = nullptr;
    QWidget* m_textPoint = nullptr;
    QLabel* m_textLabel = nullptr;
    QStringList m_titleArray;
    QWidget* m_toolsView;
    QPushButton* m_toolsButton;
    QList<QPushButton*> m_temp;
    QList<QWidget*> m_separators;
    qint64 m_toolsType = 0;
    qint64 m_selectTag = 0;
    QPointer<QWidget> m_supView;
};
