// Verdict latency: with the Qt widgets attached on the offscreen platform, the time
// from the dispatch of the event that causes a verdict (an Enter key event sent to
// the input line's widget, or a countdown that runs out) to the verdict's row in the
// transcript's list widget. A manual clock brings each round to that event; only the
// event itself is timed.
//
// Usage: bench_latency [rounds] [--record FOLDER]. With --record, every attempt goes
// into a practice record made in FOLDER, as in a program that records. Prints one
// line per program: its name, the number of rounds, the median and the largest
// latency, then every latency, in microseconds.

#include "bench_drills.h"
#include "drill_list.h"
#include "places.h"
#include "qt/application.h"
#include "qt/qt_shell.h"
#include "recorder.h"
#include "stats.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

class Round final : public bench::VerdictRound {
public:
    Round(shell::testing::Session& session, shell::PracticeWindow& window, QWidget& widget)
        : session_(session), window_(window),
          input_(widget.findChild<QLineEdit*>(QString::fromStdString(window.inputLine().name()))),
          list_(widget.findChild<QListWidget*>(QString::fromStdString(window.transcript().name())))
    {
        if (!input_ || !list_) {
            std::fprintf(stderr, "bench_latency: the window has no input line or transcript widget\n");
            std::exit(1);
        }
        QObject::connect(
            list_->model(), &QAbstractItemModel::rowsInserted, list_, [this](QModelIndex const&, int first, int last) {
                for (int row = first; row <= last && expected_; ++row)
                    if (list_->item(row)->text() == *expected_) {
                        arrived_ = Clock::now();
                        expected_.reset();
                    }
            });
    }

    shell::testing::ScriptedRandom& random() override { return session_.random; }

    void enter(std::string_view line) override { shell::testing::enter(window_.inputLine(), line); }

    void tick() override
    {
        if (std::optional<int> const delay = session_.clock.nextDueDelay())
            session_.clock.advance(*delay);
    }

    void timedEnter(std::string_view line, std::string_view verdict) override
    {
        shell::testing::type(window_.inputLine(), line);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
        expect(verdict);
        Clock::time_point const start = Clock::now();
        QCoreApplication::sendEvent(input_, &press);
        if (!record(start)) {
            std::fprintf(stderr, "bench_latency: Enter of \"%.*s\" brought no \"%.*s\"\n",
                static_cast<int>(line.size()), line.data(), static_cast<int>(verdict.size()), verdict.data());
            std::exit(1);
        }
        QCoreApplication::sendEvent(input_, &release);
    }

    bool timedTick(std::string_view verdict) override
    {
        std::optional<int> const delay = session_.clock.nextDueDelay();
        if (!delay)
            return false;
        expect(verdict);
        Clock::time_point const start = Clock::now();
        session_.clock.advance(*delay);
        return record(start);
    }

    std::vector<double> const& latencies() const { return latencies_; }

private:
    void expect(std::string_view verdict)
    {
        expected_ = QString::fromUtf8(verdict.data(), static_cast<qsizetype>(verdict.size()));
        arrived_.reset();
    }

    bool record(Clock::time_point start)
    {
        expected_.reset();
        if (!arrived_)
            return false;
        latencies_.push_back(std::chrono::duration<double, std::micro>(*arrived_ - start).count());
        return true;
    }

    shell::testing::Session& session_;
    shell::PracticeWindow& window_;
    QLineEdit* input_;
    QListWidget* list_;
    std::optional<QString> expected_;
    std::optional<Clock::time_point> arrived_;
    std::vector<double> latencies_;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    shell::qt::configureApplication({"bench_latency", "bench_latency"});
    int const rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    char const* const recordFolder = argc > 3 && std::string_view(argv[2]) == "--record" ? argv[3] : nullptr;

    for (bench::BenchDrill const& drill : bench::benchDrills()) {
        shell::testing::Session session;
        std::unique_ptr<shell::Recorder> recorder;
        if (recordFolder) {
            recorder =
                record::recorderFor(drill.program, practice::drills(), false, record::Places::inside(recordFolder));
            session.app.setRecorder(recorder.get());
        }
        std::unique_ptr<shell::Window> owner = drill.make(session.app);
        shell::PracticeWindow& window = bench::practiceOf(*owner);
        // Made after the window, so that the widgets go before the controls.
        shell::qt::QtShell shell(session.app);
        window.show();
        QWidget* widget = shell.widgetOf(window);
        if (!widget) {
            std::fprintf(stderr, "bench_latency: %s shows no window\n", drill.program.c_str());
            return 1;
        }
        QApplication::processEvents();

        Round round(session, window, *widget);
        // The first rounds warm the caches and are left out.
        int const warmUp = 10;
        int const wanted = warmUp + rounds;
        for (int tries = 0; round.latencies().size() < static_cast<std::size_t>(wanted); ++tries) {
            if (tries > 2 * wanted) {
                std::fprintf(stderr, "bench_latency: %s gives too few verdicts\n", drill.program.c_str());
                return 1;
            }
            drill.verdictRound(window, round);
            // Layout and painting happen between events, as in the event loop.
            QApplication::processEvents();
        }
        std::vector<double> const& all = round.latencies();
        bench::printSamples(drill.program, std::vector<double>(all.begin() + warmUp, all.end()));
    }
    return 0;
}
