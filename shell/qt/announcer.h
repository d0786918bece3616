#pragma once

// Hands each line posted to a practice window's transcript to the screen reader as
// it comes, in the order posted, while the focus stays in the input line.
//
// Each line is a notification of its own inside a status bar. Before Qt 6.8 the
// notification comes into view: Orca 43 (Debian 12) speaks such a notification by
// its text alone, queued behind what it is already saying, so the trainee's key
// echo is never cut off. From Qt 6.8 on the notification makes a polite
// announcement of its line, which Orca 48 (Debian 13) speaks the same way; a
// notification that comes into view it would open with the word "Notification".
// A line needs an object of its own because Orca drops an event that repeats one
// of the same object still waiting in its queue, which would lose the first of two
// lines posted by one event; Orca 48 also drops an announcement that follows
// another of the program's within a tenth of a second, unless it comes from a
// notification. No window lists these objects among its children: only the events
// lead to them, so review and Tab never meet them.

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace shell::qt {

// Whether new lines are kept from being spoken: by default, whether the program
// was started with --quiet-lines.
bool linesAreQuiet();
void setLinesQuiet(bool quiet);

// Hands the announcer's events to `listener` instead of Qt's accessibility, which
// is off on the offscreen platform: tests stand in for a screen reader with it.
// Null gives them back to Qt. Returns the listener it replaces.
QAccessible::UpdateHandler installLineListener(QAccessible::UpdateHandler listener);

// Whether a change of state is spoken with --quiet-lines too.
enum class Quiet { Silences, Spares };

class LineAnnouncer final : public QObject {
public:
    // How many of the latest lines keep their objects, long enough for a screen
    // reader that lags behind to read them.
    static constexpr std::size_t kKept = 32;

    // The announcer of `list` when it is a transcript, else null; with quiet lines it
    // speaks only the changes of state that quiet lines spare. `openingLines` are what
    // the list holds when its widget is made, such as the banner: they are spoken
    // once the program's first window is active.
    static std::unique_ptr<LineAnnouncer> forList(QWidget& list, std::vector<std::string> const& openingLines);
    // The announcer of the transcript in the top-level widget `window`, or null.
    static LineAnnouncer* ofWindow(QWidget const* window);

    explicit LineAnnouncer(QWidget& list);
    ~LineAnnouncer() override;

    // Hands `line` to the screen reader at once; before the program has had an
    // active window, once it has one. Nothing happens when no screen reader listens.
    void post(std::string const& line);
    // Speaks `text` as the new state named `topic` once the event that changed it is
    // done, so after the lines it posted, in the same queue. A state that changed
    // several times in one event is spoken once, as it ended.
    void postState(QString const& topic, QString const& text, Quiet quiet = Quiet::Silences);

private:
    void waitForWindow(QString line);
    void announce(QString const& line);
    void announceWaiting();
    void say(QString text);
    void sayStates();

    QWidget& list_;
    bool quiet_ = false;
    // The states changed in this event, in the order they changed.
    std::vector<std::pair<QString, QString>> changedStates_;
    QObject* statusBar_ = nullptr;
    // The objects of the latest lines, oldest first.
    std::deque<QObject*> kept_;
    // Lines posted before the program has had an active window.
    QStringList waiting_;
    bool windowSeen_ = false;
    QMetaObject::Connection waitingForWindow_;
};

} // namespace shell::qt
