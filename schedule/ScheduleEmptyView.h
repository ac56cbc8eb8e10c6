#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The day list's empty view, centred over the list (200 × 300): the "empty" picture above the
// caption "暂无课程". When the day's lessons could not be loaded it says so instead, with the
// reason and a button that loads them again.
class ScheduleEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleEmptyView(QWidget* host);

    void showEmpty();
    void showFailure(const QString& message, std::function<void()> retry);
    bool isFailure() const { return m_failure; }

    QLabel* imageView() const { return m_image; }
    QPushButton* textButton() const { return m_text; }
    QPushButton* retryButton() const { return m_retry; }

    static constexpr QSize kSize{200, 300};
    static constexpr int kFailureWidth = 360;
    static QString failureText(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centre();
    void setWidth(int width);
    QLabel* m_image = nullptr;
    QPushButton* m_text = nullptr;
    QPushButton* m_retry = nullptr;
    std::function<void()> m_retryAction;
    bool m_failure = false;
};
