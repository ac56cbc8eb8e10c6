/*
 * Keeps the picture's name and renders from it whenever the name or the view's size changes. Each
 * render starts from the source picture, so repeated resizing does not scale an already scaled
 * copy and lose detail.
 */
#include "schedule/ScheduleImageView.h"

#include "schedule/ScheduleImages.h"

#include <QAbstractButton>
#include <QVariant>

ScheduleImageView::ScheduleImageView(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText); // a picture view: a text it is given never becomes rich text
    setAlignment(Qt::AlignCenter);
}

void ScheduleImageView::setImageNamed(const QString& name) {
    m_name = name;
    render();
}

void ScheduleImageView::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    render();
}

void ScheduleImageView::render() {
    const QPixmap picture = ScheduleImages::imageNamed(m_name);
    if (picture.isNull() || width() <= 0 || height() <= 0) {
        clear();
        return;
    }
    // A 400 × 200 picture in a 100 × 100 view becomes 100 × 50, centred by the label's alignment.
    setPixmap(picture.size() == size()
                  ? picture
                  : picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ScheduleImageView::setButtonImage(QAbstractButton* button, const QString& name) {
    if (!button) {
        return;
    }
    button->setProperty("imageName", name);
    const QPixmap picture = ScheduleImages::imageNamed(name);
    button->setIcon(QIcon(picture));
    // The icon size is taken once, here; a button without an area yet gets the picture's own size.
    button->setIconSize(button->size().isEmpty() ? picture.size() : button->size());
}

QString ScheduleImageView::buttonImageName(const QAbstractButton* button) {
    return button ? button->property("imageName").toString() : QString();
}
