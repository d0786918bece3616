// The cost of one dispatched event and its settling, per program: every watcher of
// the window runs at least once after every key press, click and tick.

#include "bench_drills.h"

#include <benchmark/benchmark.h>

namespace {

using bench::BenchDrill;

// A key press that produces a character; the input line's text is left as it is.
void keyPress(benchmark::State& state, BenchDrill const& drill)
{
    shell::testing::Session session;
    std::unique_ptr<shell::Window> window = drill.make(session.app);
    window->show();
    shell::TextBox& input = bench::practiceOf(*window).inputLine();
    for (auto _ : state)
        input.pressKey('a');
}

// Enter on an empty input line: the echo appends a line, and once the transcript is
// full the trimmer removes the oldest in the same settling.
void enter(benchmark::State& state, BenchDrill const& drill)
{
    shell::testing::Session session;
    std::unique_ptr<shell::Window> window = drill.make(session.app);
    window->show();
    shell::TextBox& input = bench::practiceOf(*window).inputLine();
    for (int i = 0; i < shell::kTranscriptLimit; ++i)
        input.pressKey(shell::kEnterKey);
    for (auto _ : state)
        input.pressKey(shell::kEnterKey);
}

} // namespace

int main(int argc, char** argv)
{
    for (BenchDrill const& drill : bench::benchDrills()) {
        benchmark::RegisterBenchmark(("key/" + drill.program).c_str(), keyPress, drill);
        benchmark::RegisterBenchmark(("enter/" + drill.program).c_str(), enter, drill);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
