#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class BaseView;

// One row of the questions page: the question's number, the question, its answer and a separator
// along the bottom. The ten questions and answers are the page's fixed content.
class JK_CommonQuestionTableCellView : public QWidget {
    Q_OBJECT
public:
    // The cell of row `row` (0 to 9).
    explicit JK_CommonQuestionTableCellView(int row, QWidget* parent = nullptr);

    QPushButton* questionNumberBtn() const { return m_questionNumberBtn; }
    QLabel* questionLabel() const { return m_questionLabel; }
    QLabel* answerLabel() const { return m_answerLabel; }
    BaseView* lineView() const { return m_lineView; }

    // The fixed content: question and answer of a row.
    static int count();
    static QString question(int row);
    static QString answer(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();

    QPushButton* m_questionNumberBtn = nullptr;
    QLabel* m_questionLabel = nullptr;
    QLabel* m_answerLabel = nullptr;
    BaseView* m_lineView = nullptr;
};
