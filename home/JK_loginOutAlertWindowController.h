#pragma once

#include "core/BaseWindowController.h"

class QLabel;
class QPushButton;

// The confirm dialog: a question with a confirm and a cancel button. The question is chosen by a
// type (1 log out, 3 delete the account, 4 end the screen share, any other value switch account) or
// given as free text; either reaches the label on the next turn of the event loop. Each button runs
// its callback, when one is set, and then orders the dialog out. Return confirms, Escape cancels.
class JK_loginOutAlertWindowController : public BaseWindowController {
    Q_OBJECT
public:
    explicit JK_loginOutAlertWindowController(QObject* parent = nullptr);

    qint64 type() const { return m_type; }
    void setType(qint64 type);
    QString content() const { return m_content; }
    void setContent(const QString& content);
    static QString questionForType(qint64 type);

    QLabel* textLabel() const { return m_textLabel; }
    QPushButton* sureBtn() const { return m_sureBtn; }
    QPushButton* cancelBtn() const { return m_cancelBtn; }

    void sureClick();
    void cancelClick();

protected:
    QSize defaultWindowSize() const override { return QSize(360, 190); }
    void windowDidLoad() override;

private:
    void setupUI();
    void applyText(const QString& text);

    qint64 m_type = 0;
    QString m_content;
    QLabel* m_textLabel = nullptr;
    QPushButton* m_sureBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};
