// scorebook: the practice record of every drill, as charts, bests and tables; with
// --csv, the record as CSV on standard output, for scripts.

#include "address.h"
#include "csv_command.h"
#include "places.h"
#include "qt/accessible_tree.h"
#include "qt/application.h"
#include "qt/display.h"
#include "qt/options.h"
#include "report.h"
#include "scorebook_window.h"
#include "wording.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// One line on standard error, and the status of a wrong command line.
int wrongCommandLine(std::string const& what)
{
    std::fprintf(stderr, "scorebook: %s; 'scorebook --help' lists the options\n", what.c_str());
    return 2;
}

int csvCommand(QStringList const& drills, record::Places const& places, scorebook::Shown shown)
{
    std::optional<std::string> program;
    if (drills.size() > 1) {
        std::fprintf(stderr, "scorebook: --csv takes one drill at most\n");
        return 2;
    }
    if (!drills.isEmpty()) {
        program = drills.front().toStdString();
        if (!shell::drillNamed(practice::drills(), *program)) {
            std::fprintf(stderr, "scorebook: unknown drill '%s'; the drills are %s\n", program->c_str(),
                scorebook::programsList(practice::drills()).c_str());
            return 2;
        }
    }
    std::ios::sync_with_stdio(false);
    return scorebook::printCsv(
        places, program, std::cout,
        [](std::string const& line) { std::fprintf(stderr, "scorebook: %s\n", line.c_str()); }, shown);
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is read before any window exists, so that --help, --version
    // and --csv need no display.
    QCommandLineParser parser;
    QCommandLineOption const help(QStringList{"h", "help"});
    QCommandLineOption const version(QStringList{"v", "version"});
    QCommandLineOption const csv("csv");
    QCommandLineOption const recordFile("record", {}, "FILE");
    parser.addOptions({help, version, csv, recordFile});
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            // As the player wrote it: "--nope", not Qt's "nope".
            QString const name = parser.unknownOptionNames()[0];
            QString written = name;
            for (QString const& argument : arguments)
                if (argument.startsWith('-') && argument.section('=', 0, 0).endsWith(name))
                    written = argument.section('=', 0, 0);
            return wrongCommandLine("unknown option '" + written.toStdString() + "'");
        }
        return wrongCommandLine(shell::qt::asClause(parser.errorText().toStdString()));
    }
    if (parser.isSet(help)) {
        std::fputs(scorebook::helpText(practice::drills()).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (parser.isSet(version)) {
        std::fputs(shell::qt::versionText("scorebook").c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Another record than the user's, such as a host's, is read where it lies.
    record::Places places = record::Places::forUser();
    scorebook::Shown shown = scorebook::Shown::Own;
    if (parser.isSet(recordFile)) {
        std::string const named = parser.value(recordFile).toStdString();
        if (named.empty())
            return wrongCommandLine("--record takes the file of a practice record or a database's address");
        if (record::postgres::isAddress(named)) {
            // A database that hosts share; its password never comes on the command line.
            std::string error;
            if (!record::postgres::parseAddress(named, error))
                return wrongCommandLine("--record: " + error);
            places = {.address = named};
        } else {
            places = record::Places::beside(std::filesystem::absolute(named));
        }
        shown = scorebook::Shown::Named;
    }
    if (parser.isSet(csv))
        return csvCommand(parser.positionalArguments(), places, shown);
    if (!parser.positionalArguments().isEmpty())
        return wrongCommandLine("a drill is named only with --csv");

    if (std::string const why = shell::qt::missingDisplay(); !why.empty()) {
        std::fprintf(stderr, "scorebook: %s\n", why.c_str());
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("scorebook");
    QApplication::setApplicationVersion(PRACTICE_VERSION);
    QGuiApplication::setDesktopFileName("org.practicesuite.scorebook");
    shell::qt::useProgramIcon();
    shell::qt::placeItemViewScrollBars();
    scorebook::ScorebookWindow window(places, shown);
    window.show();
    return QApplication::exec();
}
