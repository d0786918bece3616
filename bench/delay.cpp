// Delay accuracy: a program's window runs as in the program itself, through
// program::run with the steady clock, Qt's event loop and the QtDriver, on the
// offscreen platform. The delay option of the given period is chosen and the
// scripted player is kept busy as a player would. For every countdown that runs out,
// its lateness is the time at which the line that its tick posts stands in the
// transcript's list widget, less the time it fell due; a tick that posts no line
// counts from the end of its dispatch instead.
//
// Usage: bench_delay <program> <ms> <countdowns> [begin]   a program's delay timer
//        bench_delay plain <ms> <countdowns> [begin]       a repeating Qt::PreciseTimer
//        bench_delay --list                                each program's shortest and longest period
// The countdowns begin at `begin`, a steady-clock time in nanoseconds, or at once.
// Prints one line: the name and period, the number of countdowns, the median and the
// largest lateness, then every lateness, in microseconds.

#include "bench_drills.h"
#include "drill_list.h"
#include "run.h"
#include "stats.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

using Micro = std::chrono::duration<double, std::micro>;

// Calls `begin` on the event loop at the steady-clock time `at`, or at once.
template <class Begin> void beginAt(std::chrono::nanoseconds at, Begin&& begin)
{
    auto const wait =
        std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now().time_since_epoch());
    QTimer::singleShot(
        std::max(wait, std::chrono::milliseconds(0)), Qt::PreciseTimer, qApp, std::forward<Begin>(begin));
}

int runPlainTimer(int argc, char** argv, int ms, int countdowns, std::chrono::nanoseconds begin)
{
    QApplication application(argc, argv);
    std::vector<double> lateness;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(ms);
    std::chrono::steady_clock::time_point start;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto const due = start + std::chrono::milliseconds(ms) * static_cast<int>(lateness.size() + 1);
        lateness.push_back(Micro(std::chrono::steady_clock::now() - due).count());
        if (lateness.size() == static_cast<std::size_t>(countdowns)) {
            timer.stop();
            QCoreApplication::quit();
        }
    });
    beginAt(begin, [&] {
        start = std::chrono::steady_clock::now();
        timer.start();
    });
    QApplication::exec();
    bench::printSamples("plain/" + std::to_string(ms), lateness);
    return 0;
}

// Watches a program's scheduler after every dispatched event.
class DrillProbe {
public:
    DrillProbe(bench::BenchDrill const& drill, int ms, int countdowns, std::chrono::nanoseconds begin)
        : drill_(drill), ms_(ms), countdowns_(countdowns), begin_(begin)
    {
    }

    std::unique_ptr<shell::Window> make(shell::Application& application)
    {
        std::unique_ptr<shell::Window> window = drill_.make(application);
        window_ = &bench::practiceOf(*window);
        scheduler_ = &application.scheduler();
        scheduler_->onDispatched([this] { dispatched(); });
        beginAt(begin_, [this] {
            watchTranscript();
            started_ = true;
            act([this] { drill_.choosePeriod(*window_, ms_); });
            act([this] { drill_.startCountdowns(*window_); });
        });
        return window;
    }

    std::vector<double> const& lateness() const { return lateness_; }

private:
    template <class Action> void act(Action&& action)
    {
        own_ = true;
        action();
        own_ = false;
    }

    void watchTranscript()
    {
        QString const name = QString::fromStdString(window_->transcript().name());
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QString::fromStdString(window_->name()))
                list_ = widget->findChild<QListWidget*>(name);
        if (!list_) {
            std::fprintf(stderr, "bench_delay: the window has no transcript widget\n");
            std::exit(1);
        }
        QObject::connect(list_->model(), &QAbstractItemModel::rowsInserted, list_, [this] {
            if (started_ && !own_ && !firstLine_)
                firstLine_ = scheduler_->clock().now();
        });
    }

    // Every dispatch that the probe did not make is the tick of a countdown that ran
    // out; the program's only delay timers are its drill's, and one runs at a time.
    void dispatched()
    {
        if (!started_)
            return;
        if (!own_ && dueBefore_ && lateness_.size() < static_cast<std::size_t>(countdowns_)) {
            core::Time const done = firstLine_.value_or(scheduler_->clock().now());
            lateness_.push_back(Micro(done - *dueBefore_).count());
            if (lateness_.size() == static_cast<std::size_t>(countdowns_))
                QCoreApplication::exit(0);
        }
        firstLine_.reset();
        dueBefore_ = scheduler_->nextDue();
        if (!own_ && !dueBefore_)
            QMetaObject::invokeMethod(
                qApp, [this] { act([this] { drill_.startCountdowns(*window_); }); }, Qt::QueuedConnection);
    }

    bench::BenchDrill const& drill_;
    int ms_;
    int countdowns_;
    std::chrono::nanoseconds begin_;
    shell::PracticeWindow* window_ = nullptr;
    core::Scheduler* scheduler_ = nullptr;
    QListWidget* list_ = nullptr;
    bool started_ = false;
    bool own_ = false;
    std::optional<core::Time> dueBefore_;
    std::optional<core::Time> firstLine_;
    std::vector<double> lateness_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (bench::BenchDrill const& drill : bench::benchDrills())
            std::printf("%s %d %d\n", drill.program.c_str(), drill.shortestMs, drill.longestMs);
        return 0;
    }
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: bench_delay <program>|plain <ms> <countdowns> [begin]\n");
        return 2;
    }
    std::string_view const program = argv[1];
    int const ms = std::atoi(argv[2]);
    int const countdowns = std::atoi(argv[3]);
    std::chrono::nanoseconds const begin(argc == 5 ? std::atoll(argv[4]) : 0);
    int qtArgc = 1;
    if (program == "plain")
        return runPlainTimer(qtArgc, argv, ms, countdowns, begin);

    bench::BenchDrill const* drill = bench::findDrill(program);
    if (!drill) {
        std::fprintf(stderr, "bench_delay: %s is not in this build\n", argv[1]);
        return 2;
    }
    DrillProbe probe(*drill, ms, countdowns, begin);
    int const status = program::run(qtArgc, argv,
        {.name = drill->program.c_str(), .desktopId = drill->desktopId.c_str(), .drills = practice::drills()},
        [&probe](shell::Application& application) { return probe.make(application); });
    bench::printSamples(drill->program + "/" + std::to_string(ms), probe.lateness());
    return status;
}
