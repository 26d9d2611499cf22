// Preloaded (LD_PRELOAD) into a program whose start-up the start-up benchmark times: at
// the first paint of a shown window it writes "first-paint" to the descriptor named by
// KW_FIRST_PAINT_FD, once that paint has been handled, and ends the program through its
// event loop. The program itself carries nothing for it, so any build of it can be timed.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdlib>
#include <unistd.h>

namespace {

class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(int fd) : fd_(fd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isVisible()) {
            seen_ = true;
            // Runs once the whole window has been painted and handed to the screen.
            QMetaObject::invokeMethod(
                qApp,
                [fd = fd_] {
                    const char line[] = "first-paint\n";
                    (void)::write(fd, line, sizeof line - 1);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    int fd_;
    bool seen_ = false;
};

void watchFirstPaint() {
    const char* fd = std::getenv("KW_FIRST_PAINT_FD");
    if (!fd || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    qApp->installEventFilter(new FirstPaintWatch(std::atoi(fd)));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstPaint)
