#pragma once

#include <QWidget>

class QLabel;

// The header of one section of the country picker: its key on a light grey band.
class JK_SelectCountryHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit JK_SelectCountryHeaderView(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;
    QLabel* titleLab() const { return m_titleLab; }

    static constexpr int kHeight = 24;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLab;
};
