// Preloaded into a program by the start-up benchmark, so that the programs
// themselves stay as they are: once the window named "Form1" has been exposed and
// painted, prints the steady-clock time in nanoseconds on standard output and ends
// the process.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

void report()
{
    auto const now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    _exit(0);
}

bool isPracticeWindow(QWindow const* window)
{
    for (QWidget const* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window && widget->objectName() == "Form1")
            return true;
    return false;
}

class ShownProbe final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Expose) {
            auto const* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed() && isPracticeWindow(window)) {
                seen_ = true;
                // The expose paints the window; it has been shown once the event loop
                // comes back.
                QMetaObject::invokeMethod(
                    this, [] { report(); }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

void install()
{
    QCoreApplication::instance()->installEventFilter(new ShownProbe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
