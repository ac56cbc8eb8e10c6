#pragma once

#include <QVariantMap>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// One saved account in the account picker: area code and phone, a click chooses it and the delete
// button removes it. The texts are filled on the next turn of the event loop after the entry is given.
class JK_SelectHistoryUserAccountItem : public QWidget {
    Q_OBJECT
public:
    explicit JK_SelectHistoryUserAccountItem(QWidget* parent = nullptr);

    void setDic(const QVariantMap& entry);
    const QVariantMap& dataSource() const { return m_dataSource; }

    std::function<void(const QVariantMap&)> selectAction;
    std::function<void(const QVariantMap&)> deleteAction;
    void clickAction();
    void deleteClick();

    QLabel* areacodeLabel() const { return m_areacodeLabel; }
    QLabel* phoneLabel() const { return m_phoneLabel; }
    QPushButton* deleteBtn() const { return m_deleteBtn; }
    QPushButton* selectBtn() const { return m_selectBtn; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_areacodeLabel;
    QLabel* m_phoneLabel;
    QPushButton* m_selectBtn;
    QPushButton* m_deleteBtn;
    QVariantMap m_dataSource;
};
