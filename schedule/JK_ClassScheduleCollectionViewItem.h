#pragma once

#include "schedule/LessonCardView.h"

// The lesson card of the my-classes page: an upright card with the lesson's picture on top,
// counting down the lesson's last hour (no reminder). The page makes a new card for every lesson.
class JK_ClassScheduleCollectionViewItem : public LessonCardView {
    Q_OBJECT
public:
    explicit JK_ClassScheduleCollectionViewItem(QWidget* parent = nullptr);

    static constexpr QSize kSize{250, 272};

protected:
    void layoutCard() override;
};
