#include "qt/announcer.h"

#include <QAccessibleObject>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTime>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace shell::qt {

namespace {

// Off unless asked for (QT_LOGGING_RULES="practice.lines.debug=true"): when each
// line was posted, to the millisecond, for measuring how soon it is spoken.
Q_LOGGING_CATEGORY(lcLines, "practice.lines", QtWarningMsg)

// The transcript is the list that the practice window names so.
constexpr char const* kTranscriptName = "Transcript";

// An accessible object that only the announcer's events lead to: it has a parent
// but is nobody's child, and has no children of its own.
class EventOnlyNode final : public QAccessibleObject {
public:
    EventOnlyNode(QObject* anchor, QAccessible::Role role, QString name, QObject* parent)
        : QAccessibleObject(anchor), role_(role), name_(std::move(name)), parent_(parent)
    {
    }

    QAccessibleInterface* parent() const override
    {
        return parent_ ? QAccessible::queryAccessibleInterface(parent_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(QAccessibleInterface const*) const override { return -1; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? name_ : QString(); }
    QAccessible::Role role() const override { return role_; }
    QAccessible::State state() const override { return {}; }

private:
    QAccessible::Role role_;
    QString name_;
    QPointer<QObject> parent_;
};

// Makes `anchor` an accessible object that lives as long as it does.
void makeNode(QObject* anchor, QAccessible::Role role, QString name, QObject* parent)
{
    QAccessible::registerAccessibleInterface(new EventOnlyNode(anchor, role, std::move(name), parent));
}

bool quietLines = false;
QAccessible::UpdateHandler lineListener = nullptr;
std::vector<LineAnnouncer*> announcers;

// With no screen reader listening, Qt's accessibility is off, and a line costs
// nothing more.
bool anyoneListens()
{
    return lineListener != nullptr || QAccessible::isActive();
}

void tell(QAccessibleEvent& event)
{
    if (lineListener)
        lineListener(&event);
    else
        QAccessible::updateAccessibility(&event);
}

} // namespace

bool linesAreQuiet()
{
    return quietLines;
}

void setLinesQuiet(bool quiet)
{
    quietLines = quiet;
}

QAccessible::UpdateHandler installLineListener(QAccessible::UpdateHandler listener)
{
    return std::exchange(lineListener, listener);
}

std::unique_ptr<LineAnnouncer> LineAnnouncer::forList(QWidget& list, std::vector<std::string> const& openingLines)
{
    if (list.accessibleName() != QLatin1String(kTranscriptName))
        return nullptr;
    auto announcer = std::make_unique<LineAnnouncer>(list);
    for (std::string const& line : openingLines)
        announcer->post(line);
    return announcer;
}

LineAnnouncer* LineAnnouncer::ofWindow(QWidget const* window)
{
    for (LineAnnouncer* announcer : announcers)
        if (announcer->list_.window() == window)
            return announcer;
    return nullptr;
}

LineAnnouncer::LineAnnouncer(QWidget& list) : list_(list), quiet_(linesAreQuiet()), statusBar_(new QObject(this))
{
    makeNode(statusBar_, QAccessible::StatusBar, {}, list_.window());
    announcers.push_back(this);
}

LineAnnouncer::~LineAnnouncer()
{
    std::erase(announcers, this);
}

void LineAnnouncer::post(std::string const& line)
{
    if (quiet_)
        return;
    QString text = QString::fromStdString(line);
    qCDebug(lcLines).noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) << "posted:" << text;
    say(std::move(text));
}

void LineAnnouncer::postState(QString const& topic, QString const& text, Quiet quiet)
{
    if (quiet_ && quiet == Quiet::Silences)
        return;
    auto changed = std::find_if(
        changedStates_.begin(), changedStates_.end(), [&](auto const& state) { return state.first == topic; });
    if (changed != changedStates_.end()) {
        changed->second = text;
        return;
    }
    changedStates_.emplace_back(topic, text);
    if (changedStates_.size() == 1)
        QMetaObject::invokeMethod(this, &LineAnnouncer::sayStates, Qt::QueuedConnection);
}

void LineAnnouncer::sayStates()
{
    for (auto const& [topic, text] : std::exchange(changedStates_, {})) {
        qCDebug(lcLines).noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) << "state:" << text;
        say(text);
    }
}

void LineAnnouncer::say(QString text)
{
    if (!windowSeen_ && QGuiApplication::focusWindow() == nullptr) {
        waitForWindow(std::move(text));
        return;
    }
    windowSeen_ = true;
    // Lines that waited for the window go first.
    if (!waiting_.isEmpty())
        waiting_ << text;
    else
        announce(text);
}

void LineAnnouncer::waitForWindow(QString line)
{
    // Lines posted while the program opens, such as the banner, would come before
    // the screen reader has said which window opened, and before Qt has even
    // reached the screen reader; so they wait for the first active window.
    if (waiting_.size() >= static_cast<qsizetype>(kKept))
        return;
    waiting_ << std::move(line);
    if (waiting_.size() > 1)
        return;
    waitingForWindow_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window == nullptr)
            return;
        disconnect(waitingForWindow_);
        // The screen reader hears of the window and its focus first.
        QMetaObject::invokeMethod(this, &LineAnnouncer::announceWaiting, Qt::QueuedConnection);
    });
}

void LineAnnouncer::announceWaiting()
{
    windowSeen_ = true;
    QStringList const lines = std::exchange(waiting_, {});
    for (QString const& line : lines)
        announce(line);
}

void LineAnnouncer::announce(QString const& line)
{
    if (!anyoneListens())
        return;
    auto* anchor = new QObject(this);
    makeNode(anchor, QAccessible::Notification, line, statusBar_);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(anchor, line);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
#else
    QAccessibleEvent event(anchor, QAccessible::ObjectShow);
#endif
    tell(event);
    kept_.push_back(anchor);
    if (kept_.size() > kKept) {
        delete kept_.front();
        kept_.pop_front();
    }
}

} // namespace shell::qt
