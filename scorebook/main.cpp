// scorebook: the practice record of every drill, as charts, bests and tables; with
// --csv, the record as CSV on standard output, for scripts.

#include "csv.h"
#include "places.h"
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

// Whether the command line asks for no window at all, so that no display is needed.
bool wantsNoWindow(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (char const* option : {"--csv", "--help", "-h", "--help-all", "--version", "-v"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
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
    std::unique_ptr<QCoreApplication> application;
    if (wantsNoWindow(argc, argv))
        application = std::make_unique<QCoreApplication>(argc, argv);
    else
        application = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName("scorebook");
    QCoreApplication::setApplicationVersion(PRACTICE_VERSION);
    QGuiApplication::setDesktopFileName("org.practicesuite.scorebook");

    QCommandLineParser parser;
    parser.setApplicationDescription("The practice record of vorlash, pellmark, wardhold and orbhunt.");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption const csv("csv", "Write the record (or one drill's) as CSV to standard output and exit.");
    parser.addOption(csv);
    parser.addPositionalArgument(
        "drill", "With --csv, the drill to export: vorlash, pellmark, wardhold or orbhunt.", "[drill]");
    parser.process(*application);

    if (parser.isSet(csv))
        return printCsv(parser.positionalArguments());
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "scorebook: a drill is named only with --csv\n");
        return 2;
    }
    scorebook::ScorebookWindow window(record::Places::forUser());
    window.show();
    return QApplication::exec();
}
