// Every listed drill started as its main() starts it, on Qt's offscreen platform, and
// played for a few moves: a normal session writes nothing to standard error.

#include "drill_list.h"
#include "practice_window.h"
#include "qt/testing/program_script.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using shell::DrillDescription;
using shell::qt::testing::shownWindow;
using shell::qt::testing::Step;

std::vector<Step> aFewMoves(DrillDescription const& drill)
{
    std::vector<Step> steps{{"a move", [] { shell::qt::testing::typeLine(shownWindow("Form1"), "Text1", "hello"); }}};
    if (!drill.controls.startStop.empty()) {
        std::string const button(drill.controls.startStop);
        auto const click = [button] {
            QTest::mouseClick(
                shell::qt::testing::findWidget<QPushButton>(shownWindow("Form1"), button.c_str()), Qt::LeftButton);
        };
        steps.push_back({"start", click});
        steps.push_back({"stop", click});
    }
    steps.push_back({"another move", [] { shell::qt::testing::typeLine(shownWindow("Form1"), "Text1", "::up::"); }});
    // As the user closes them: the practice window, then any companion left open.
    steps.push_back({"close the practice window", [] { shownWindow("Form1")->close(); }});
    steps.push_back({"close what is left", [] {
                         for (QWidget* window : QApplication::topLevelWidgets())
                             if (window->isVisible())
                                 window->close();
                     }});
    return steps;
}

// What the program wrote to standard error, but for the offscreen platform's notices
// of what it leaves undone ("This plugin does not support raise()"), which a desktop's
// platform never gives.
std::string writtenBy(std::filesystem::path const& path)
{
    std::ifstream in(path);
    std::string written;
    for (std::string line; std::getline(in, line);)
        if (!(line.starts_with("This plugin does not support ") && line.ends_with("()")))
            written += line + "\n";
    return written;
}

class QuietTest : public ::testing::TestWithParam<DrillDescription const*> {};

TEST_P(QuietTest, ANormalSessionWritesNothingToStandardError)
{
    DrillDescription const& drill = *GetParam();
    std::filesystem::path const folder =
        std::filesystem::temp_directory_path() / ("practice-quiet-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    std::filesystem::path const errors = folder / "stderr";
    shell::testing::ChildOutcome const outcome = shell::testing::runInChild([&](shell::testing::Report const& report) {
        // What a desktop session gives every program.
        setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        int const file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file < 0 || dup2(file, STDERR_FILENO) < 0)
            return 4;
        close(file);
        std::string const name(drill.program);
        std::string const desktopId(drill.desktopId);
        return shell::qt::testing::runProgram(
            {name.c_str(), desktopId.c_str()},
            [&drill](shell::Application& application) -> std::unique_ptr<shell::Window> {
                return drill.makeWindow(application);
            },
            aFewMoves(drill), report);
    });
    std::string const written = writtenBy(errors);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(outcome.report, "");
    EXPECT_TRUE(outcome.exited && outcome.status == 0) << "status " << outcome.status;
    EXPECT_EQ(written, "") << drill.program << " wrote to standard error";
}

INSTANTIATE_TEST_SUITE_P(Drills, QuietTest, ::testing::ValuesIn(practice::drills().begin(), practice::drills().end()),
    [](auto const& each) { return std::string(each.param->program); });

} // namespace
