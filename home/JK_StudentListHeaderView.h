#pragma once

#include <QWidget>

class QLabel;

// The header of a section of the child list: one caption ("当前学生" or "其他学生").
class JK_StudentListHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit JK_StudentListHeaderView(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_titleLabel; }
    // The caption and its colour for a section: 0 is the current child, any other the others.
    void setSection(qint64 section);

    static constexpr int kHeight = 36;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLabel = nullptr;
};
