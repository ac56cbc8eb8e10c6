// A bare Qt window, started the way the client starts, that quits after its first paint.
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Window w;
    w.resize(1000, 640);
    w.show();
    return app.exec();
}
