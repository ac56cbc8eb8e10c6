#pragma once

#include "schedule/LessonCardView.h"

// The lesson card of the schedule page's day list: a wide card with the lesson's picture at the
// left, counting down the lesson's last hour and raising the lesson reminder as the countdown
// passes ten minutes. The page reuses its cards from one day list to the next.
class JK_NewClassScheduleCollectionViewItem : public LessonCardView {
    Q_OBJECT
public:
    explicit JK_NewClassScheduleCollectionViewItem(QWidget* parent = nullptr);

    static constexpr QSize kSize{500, 150};

protected:
    void layoutCard() override;
};
