#include "shell/qt/run.h"

#include "shell/qt/qt_driver.h"
#include "shell/qt/qt_shell.h"

#include <QApplication>
#include <QFont>

namespace shell::qt {

void configureApplication(ProgramInfo const& info)
{
    QApplication::setApplicationName(info.name);
    QGuiApplication::setDesktopFileName(info.desktopId);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QApplication::setCursorFlashTime(0);
    QFont font = QApplication::font();
    font.setFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
    font.setPointSize(8);
    QApplication::setFont(font);
    // A frame's caption sits on its border line, where players of these windows
    // expect it.
    qApp->setStyleSheet("QGroupBox { border: 1px solid palette(mid); margin-top: 0.6em; }"
                        "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 2px; }");
}

int run(int argc, char** argv, ProgramInfo const& info, WindowFactory const& makeWindow)
{
    QApplication qtApplication(argc, argv);
    configureApplication(info);

    SteadyClock clock;
    LocalTimeOfDay timeOfDay;
    MersenneRandom random;
    Application application(clock, timeOfDay, random);
    // Declared before the shell, so that the widgets go before the controls they
    // mirror.
    std::unique_ptr<Window> window;
    QtShell shell(application);
    QtDriver driver(application.scheduler());
    application.onQuit = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };

    window = makeWindow(application);
    window->show();
    if (application.hasEnded())
        return 0;
    return QApplication::exec();
}

} // namespace shell::qt
