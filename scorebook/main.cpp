// scorebook: the practice record of every drill, as charts, bests and tables; with
// --csv, the record as CSV on standard output, for scripts.

#include "csv.h"
#include "places.h"
#include "qt/options.h"
#include "report.h"
#include "scorebook_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

constexpr char const* kHelp = "Usage: scorebook [OPTION]... [--csv [DRILL]]\n"
                              "The practice record of the practice suite: progress in every drill.\n"
                              "\n"
                              "Shows every attempt that vorlash, pellmark, wardhold and orbhunt have recorded: a\n"
                              "chart of the median reaction time and the success rate per day, personal bests,\n"
                              "the latest session beside the usual, and the latest attempts, which follow a\n"
                              "drill while it runs. File > Export writes the record as CSV; Record > Clear the\n"
                              "record forgets it after asking; Record > Record attempts turns recording off in\n"
                              "every drill.\n"
                              "\n"
                              "Options:\n"
                              "      --csv [DRILL]  write the record, or one drill's (vorlash, pellmark,\n"
                              "                     wardhold or orbhunt), as CSV to standard output and exit\n"
                              "  -h, --help         show this help and exit\n"
                              "  -v, --version      show the version and exit\n"
                              "\n"
                              "Files:\n"
                              "  $XDG_DATA_HOME/practice-suite/record.sqlite3 (~/.local/share/... when unset)\n"
                              "      the practice record that every drill writes\n"
                              "\n"
                              "Exit status:\n"
                              "  0 on success, 1 when the record cannot be read or the CSV not written in full,\n"
                              "  2 for a wrong option.\n";

// One line on standard error, and the status of a wrong command line.
int wrongCommandLine(std::string const& what)
{
    std::fprintf(stderr, "scorebook: %s; 'scorebook --help' lists the options\n", what.c_str());
    return 2;
}

int printCsv(QStringList const& drills)
{
    std::optional<std::string> program;
    if (drills.size() > 1) {
        std::fprintf(stderr, "scorebook: --csv takes one drill at most\n");
        return 2;
    }
    if (!drills.isEmpty()) {
        program = drills.front().toStdString();
        if (!record::drillOf(*program)) {
            std::fprintf(stderr, "scorebook: unknown drill '%s'; the drills are vorlash, pellmark, wardhold, orbhunt\n",
                program->c_str());
            return 2;
        }
    }
    try {
        record::Store const store = record::Store::open(record::Places::forUser().database);
        record::exportCsv(store, program, std::cout);
    } catch (record::StoreError const& error) {
        std::fprintf(stderr, "scorebook: the record cannot be read: %s\n", error.what());
        return 1;
    }
    std::cout.flush();
    if (!std::cout) {
        std::fprintf(stderr, "scorebook: the CSV could not be written in full\n");
        return 1;
    }
    return 0;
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
    parser.addOptions({help, version, csv});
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
        return wrongCommandLine(parser.errorText().toStdString());
    }
    if (parser.isSet(help)) {
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (parser.isSet(version)) {
        std::fputs(shell::qt::versionText("scorebook").c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (parser.isSet(csv))
        return printCsv(parser.positionalArguments());
    if (!parser.positionalArguments().isEmpty())
        return wrongCommandLine("a drill is named only with --csv");

    QApplication application(argc, argv);
    QApplication::setApplicationName("scorebook");
    QApplication::setApplicationVersion(PRACTICE_VERSION);
    QGuiApplication::setDesktopFileName("org.practicesuite.scorebook");
    scorebook::ScorebookWindow window(record::Places::forUser());
    window.show();
    return QApplication::exec();
}
