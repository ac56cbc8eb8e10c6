/*
 * Shows a label over the given window, sized and centred once at creation, and deletes it by
 * timer.
 */
#include "core/BlackHud.h"

#include <QTimer>

BlackHud* BlackHud::show(QWidget* window, const QString& text) {
    if (!window) {
        return nullptr;
    }
    auto* hud = new BlackHud(window, text);
    // Qualified because the static show() hides the inherited one.
    hud->QLabel::show();
    hud->raise();
    return hud;
}

BlackHud::BlackHud(QWidget* window, const QString& text) : QLabel(window) {
    setTextFormat(Qt::PlainText); // before the text: it is never laid out as rich text
    setText(text);
    setObjectName(QStringLiteral("blackHud"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QLabel#blackHud { color: white; background-color: rgba(0, 0, 0, 200); "
                                 "border-radius: 8px; padding: 14px 20px; font-size: 15px; }"));
    // A window 1000 wide allows 920; one 200 wide gets the minimum of 160.
    setMaximumWidth(qMax(160, window->width() - 80));
    // Comes after the style, whose padding counts in the size, and before the centring that uses
    // it.
    adjustSize();
    move((window->width() - width()) / 2, (window->height() - height()) / 2);
    QTimer::singleShot(kVisibleMs, this, &QObject::deleteLater);
}
