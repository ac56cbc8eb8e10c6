#pragma once

#include "core/BaseWindowController.h"
#include "widgets/CalendarNavigationOwner.h"
#include "widgets/YQCalendarViewDelegate.h"

#include <functional>

class QPushButton;
class YQCalendarView;

// The date picker of the my-classes page: a month calendar in its alert mode with month stepping;
// a clicked day is reported as the milliseconds of its local midnight. The window never closes
// itself: the opener's callbacks do.
class JK_CalendarWindowController : public BaseWindowController,
                                    public YQCalendarViewDelegate,
                                    public CalendarNavigationOwner {
    Q_OBJECT
public:
    explicit JK_CalendarWindowController(QObject* parent = nullptr);

    void setSelectDateBlock(std::function<void(qint64)> block) { m_selectDateBlock = std::move(block); }
    void setCalendarClickClose(std::function<void()> block) { m_calendarClickClose = std::move(block); }
    void setClickCallBack(ClickCallBack clickCallBack) override {
        m_clickCallBack = std::move(clickCallBack);
    }
    void YQCalendarViewTouchedOneDay(const QString& date) override;
    void leftClick();
    void rightClick();
    void closeClick();

    YQCalendarView* calendarView() const { return m_calendarView; }
    QPushButton* monthBtn = nullptr;
    QPushButton* lastBtn = nullptr;
    QPushButton* nextBtn = nullptr;

protected:
    QSize defaultWindowSize() const override { return {600, 430}; }
    void windowDidLoad() override;

private:
    void setUpUI();

    YQCalendarView* m_calendarView = nullptr;
    std::function<void(qint64)> m_selectDateBlock;
    std::function<void()> m_calendarClickClose;
    ClickCallBack m_clickCallBack;
};
