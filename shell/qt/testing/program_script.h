#pragma once

// Runs a whole practice program as its main() does, through program::run and Qt's
// real event loop, and plays a script of user actions on its real widgets, one step
// per turn of the loop. Meant for a child process (shell/testing/child_process.h),
// since a program's QApplication and its exit status are the process's own.

#include "qt/testing/widgets.h"
#include "run.h"
#include "testing/child_process.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

namespace shell::qt::testing {

// The shown top-level widget of the window named `name`, or null once it is closed.
inline QWidget* shownWindow(char const* name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// Types `line` into the line edit `box` of `window` and presses Enter.
inline void typeLine(QWidget* window, char const* box, char const* line)
{
    auto* edit = findWidget<QLineEdit>(window, box);
    QTest::keyClicks(edit, line);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Closes the shown window `name` through its widget, as its close button does, then
// works the line edit `box` and the button `button` that it leaves behind until Qt
// deletes them: none of that may reach a handler.
inline void closeAndPoke(char const* name, char const* box, char const* button)
{
    QWidget* window = shownWindow(name);
    QPointer<QLineEdit> const edit = window->findChild<QLineEdit*>(box);
    QPointer<QPushButton> const push = window->findChild<QPushButton*>(button);
    window->close();
    if (edit) {
        QTest::keyClicks(edit, "approaches left goal");
        QTest::keyClick(edit, Qt::Key_Return);
    }
    if (push)
        QTest::mouseClick(push, Qt::LeftButton);
}

struct Step {
    std::string name;
    std::function<void()> act;
};

// Runs the program; `makeWindow` makes its main window as main() does and may watch
// it. The steps start once the event loop runs. Returns the program's exit status;
// reports a step that never ran because the program had ended before it.
inline int runProgram(ProgramInfo const& info, program::WindowFactory const& makeWindow, std::vector<Step> const& steps,
    shell::testing::Report const& report)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string name = info.name;
    // A test's session is no practice: it stays out of the player's record.
    std::string noRecord = "--no-record";
    char* argv[] = {name.data(), noRecord.data(), nullptr};
    std::size_t done = 0;
    std::function<void()> next = [&] {
        if (done == steps.size())
            return;
        steps[done++].act();
        QTimer::singleShot(0, qApp, next);
    };
    int const status = program::run(2, argv, info, [&](Application& application) {
        std::unique_ptr<Window> window = makeWindow(application);
        QTimer::singleShot(0, qApp, next);
        // Only a program that fails to end meets this; a script takes well under a
        // second, and a few on a loaded machine under the sanitizers.
        QTimer::singleShot(60'000, qApp, [&report, &done, &steps] {
            report("the program did not end within 60 s" +
                (done == 0 ? std::string(", and ran no step") : ", after \"" + steps[done - 1].name + "\""));
            QCoreApplication::exit(3);
        });
        return window;
    });
    if (done < steps.size())
        report("the program ended before \"" + steps[done].name + "\"");
    return status;
}

} // namespace shell::qt::testing
