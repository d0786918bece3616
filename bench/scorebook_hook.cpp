// Preloaded into scorebook by its benchmark: once the window has shown the record
// it read (it then sets its "recordShown" property) and has been painted with it,
// prints the steady-clock time in nanoseconds and the peak of its resident memory
// in KiB (VmHWM) on standard output and ends the process.

#include <QApplication>
#include <QDynamicPropertyChangeEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

long peakKiB()
{
    long kib = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &kib) == 1)
                break;
        std::fclose(status);
    }
    return kib;
}

class ShownProbe final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DynamicPropertyChange && watched->objectName() == "Scorebook" &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "recordShown") {
            auto* window = qobject_cast<QWidget*>(watched);
            // The property is set once every page holds the record; painting them now
            // is what the player waits for.
            QMetaObject::invokeMethod(
                this,
                [window] {
                    window->repaint();
                    auto const now = std::chrono::steady_clock::now().time_since_epoch();
                    std::printf("%lld %ld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                        peakKiB());
                    std::fflush(stdout);
                    _exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

void install()
{
    QCoreApplication::instance()->installEventFilter(new ShownProbe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
