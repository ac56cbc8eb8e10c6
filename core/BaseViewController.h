#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

// Base of the pages. The view is made on first use of view(): viewDidLoad() runs then (subclasses
// call the base first). Every page has a hidden empty-state panel (a picture above a grey caption,
// 268 × 360, centred) that list pages show with setEmptyText.
class BaseViewController : public QObject {
    Q_OBJECT
public:
    explicit BaseViewController(QObject* parent = nullptr);
    ~BaseViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }

    std::function<void(qint64)> clickAction;
    void setClickAction(std::function<void(qint64)> action) { clickAction = std::move(action); }

    bool stopTest() const { return m_stopTest; }
    virtual void setStopTest(bool stop) { m_stopTest = stop; }

    QString emptyText() const { return m_emptyText; }
    QWidget* emptyView() const { return m_emptyView; }
    QLabel* imageView() const { return m_imageView; }
    QPushButton* textBtn() const { return m_textBtn; }

    // Shows the panel with the caption.
    void setEmptyText(const QString& text);
    // Moves the panel into the host, centred, 268 × 360; its visibility stays as it was.
    void setSView(QWidget* host);
    QWidget* sView() const { return nullptr; }

    static constexpr int kEmptyWidth = 268;
    static constexpr int kEmptyHeight = 360;

protected:
    virtual QWidget* makeView();
    virtual void viewDidLoad();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreEmptyView();

    QPointer<QWidget> m_view;
    QWidget* m_emptyView = nullptr;
    QLabel* m_imageView = nullptr;
    QPushButton* m_textBtn = nullptr;
    QString m_emptyText;
    bool m_stopTest = false;
};
