#pragma once

#include "whiteboard/BoardBarView.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The small bar at the bottom of the class board: previous step, the page text, next step, zoom in,
// the zoom text and zoom out. It reports the four clicks and shows the two texts it is given; the
// board decides what a click does.
class GH_BoarderControlView : public BoardBarView {
    Q_OBJECT
public:
    explicit GH_BoarderControlView(QWidget* parent = nullptr);

    QPushButton* forwardButton() const { return m_forwardButton; }
    QPushButton* backButton() const { return m_backButton; }
    QLabel* pageCountLable() const { return m_pageCountLable; }
    QPushButton* amplificationButton() const { return m_amplificationButton; }
    QPushButton* narrowButton() const { return m_narrowButton; }
    QLabel* scaleRatioBtn() const { return m_scaleRatioBtn; }
    QString pageCount() const { return m_pageCount; }

    std::function<void()> forwardBlock;
    std::function<void()> backBlock;
    std::function<void()> amplificationBlock;
    std::function<void()> narrowBlcok;
    void setForwardBlock(std::function<void()> block) { forwardBlock = std::move(block); }
    void setBackBlock(std::function<void()> block) { backBlock = std::move(block); }
    void setAmplificationBlock(std::function<void()> block) { amplificationBlock = std::move(block); }
    void setNarrowBlcok(std::function<void()> block) { narrowBlcok = std::move(block); }

    // "3  /  12": the current page number (the characters up to two before the first "/") is
    // underlined in the accent colour. A text without that shape is shown plain.
    void setPageCount(const QString& text);
    void setScaleRatio(const QString& text);
    // How many leading characters of the page text are the current page number (0: none).
    static int currentPageLength(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_forwardButton;
    QPushButton* m_backButton;
    QLabel* m_pageCountLable;
    QLabel* m_scaleRatioBtn;
    QLabel* m_amplificationPicture;
    QLabel* m_narrowPicture;
    QPushButton* m_amplificationButton;
    QPushButton* m_narrowButton;
    QString m_pageCount;
};
