#include "qt/application.h"

#include "qt/accessible_tree.h"
#include "qt/look.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStyleHints>
#include <QTimer>

namespace shell::qt {

namespace {

// A blinking caret wakes the process twice a second for as long as a window has the
// focus, and a practice window stays open for hours. So the caret stops blinking a
// while after the last key press or click and stays shown, until the next one.
class CaretRest final : public QObject {
public:
    static constexpr int kRestAfterMs = 10'000;

    explicit CaretRest(QObject* parent) : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime())
    {
        rest_.setSingleShot(true);
        rest_.setInterval(kRestAfterMs);
        connect(&rest_, &QTimer::timeout, this, [] { QApplication::setCursorFlashTime(0); });
        qApp->installEventFilter(this);
        rest_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::InputMethod:
            if (QGuiApplication::styleHints()->cursorFlashTime() != flashTime_)
                QApplication::setCursorFlashTime(flashTime_);
            rest_.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int flashTime_;
    QTimer rest_;
};

} // namespace

void useProgramIcon()
{
    // Every program carries its own icon, so that a task bar shows it beside the
    // window without an icon theme to look it up in. Told its format, the reader
    // reads it at once; left to guess, it first loads every image format plugin to
    // ask each whether it reads the file, which costs a start more than the icon does.
    if (!QFile::exists(":/window-icon.png"))
        return;
    QImageReader reader(":/window-icon.png", "png");
    reader.setAutoDetectImageFormat(false);
    if (QImage const icon = reader.read(); !icon.isNull())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

void configureApplication(ProgramInfo const& info)
{
    QApplication::setApplicationName(info.name);
    QGuiApplication::setDesktopFileName(info.desktopId);
    useProgramIcon();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    placeItemViewScrollBars();
    new CaretRest(qApp);
    QApplication::setFont(designedFont(kControlFont));
    // A frame's caption sits on its border line, where players of these windows
    // expect it.
    qApp->setStyleSheet("QGroupBox { border: 1px solid palette(mid); margin-top: 0.6em; }"
                        "QGroupBox::title { subcontrol-origin: margin; left: 7px; padding: 0 2px; }");
}

} // namespace shell::qt
