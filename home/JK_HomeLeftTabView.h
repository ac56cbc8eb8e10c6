#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class BaseView;
class RoundImageView;

// The home window's left column (130 wide): the current child's picture and name (the child
// switcher) above the three entries: schedule, my classes and questions.
class JK_HomeLeftTabView : public QWidget {
    Q_OBJECT
public:
    explicit JK_HomeLeftTabView(QWidget* parent = nullptr);

    static constexpr int kWidth = 130;

    struct Entry {
        BaseView* backView = nullptr;
        QLabel* imageView = nullptr;
        QLabel* label = nullptr;
        QPushButton* button = nullptr;
    };

    RoundImageView* currentStudentHeaderView = nullptr;
    QLabel* currentStudentNameLabel = nullptr;
    QPushButton* switchChildButton = nullptr;
    Entry schedule;
    Entry myClass;
    Entry question;

    // Paints an entry: background colour, icon by name and caption colour.
    static void paint(const Entry& entry, const QString& background, const QString& image,
                      const QString& caption);

private:
    Entry makeEntry(const QString& title, const QString& image, int top);
};
