#pragma once

#include <QLabel>

class QAbstractButton;

// An image view that shows a picture by its name (ScheduleImages), scaled into the view without
// distortion, and remembers the name. An unknown or empty name shows nothing.
class ScheduleImageView : public QLabel {
    Q_OBJECT
public:
    explicit ScheduleImageView(QWidget* parent = nullptr);

    void setImageNamed(const QString& name);
    QString imageName() const { return m_name; }

    // The same for a button's picture; the name is kept in the button's "imageName" property and
    // the picture fills the button.
    static void setButtonImage(QAbstractButton* button, const QString& name);
    static QString buttonImageName(const QAbstractButton* button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QString m_name;
};
