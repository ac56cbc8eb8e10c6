#pragma once

#include <QWidget>
#include <functional>

class QPushButton;
class ScheduleImageView;

// The header of a section of the schedule page's class list: the category's title as a button;
// the chosen section's header is green. Only section 0's header shows its picture.
class JK_AllScheduleHeaderView : public QWidget {
    Q_OBJECT
public:
    JK_AllScheduleHeaderView(const QString& title, int section, QWidget* parent = nullptr);

    int section() const { return m_section; }
    void setSelectSection(int selectSection);
    void setHeaderClick(std::function<void(int)> click) { m_headerClick = std::move(click); }
    void clickTitleBtn();

    QPushButton* titleBtn = nullptr;
    ScheduleImageView* imageV = nullptr;
    static constexpr int kHeight = 56;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_section;
    std::function<void(int)> m_headerClick;
};
