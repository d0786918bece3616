#pragma once

// How scorebook words what it shows: times, rates, each attempt's details, and the
// state of recording. Plain functions, so that the words are tested without a
// window.

#include "drill_list.h"
#include "report.h"
#include "settings.h"

#include <optional>
#include <string>
#include <vector>

namespace scorebook {

// "100,000".
std::string countText(std::int64_t count);
// "730 ms", "612.5 ms"; "-" for none.
std::string millisecondsText(std::optional<double> ms);
// "88%" of successes in attempts; "-" for no attempts.
std::string rateText(int successes, int attempts);
// "38 a session", "38.5 a session"; "-" for none.
std::string perSessionText(std::optional<double> count);
// "612 ms  (2026-12-22)", the best and the day it was set; "-" while none is set.
std::string bestText(record::Best const& best);
// "2 s", "2.5 s"; empty for an attempt of a drill without a delay to choose.
std::string periodText(int periodMs);
// The words of the descriptions of `drills`, empty for a kind none of them records.
// "Follows", "Catches", ...
std::string kindsCaption(shell::AttemptKind kind, shell::DrillList drills = practice::drills());
// "Follow", "Catch", ...
std::string kindCaption(shell::AttemptKind kind, shell::DrillList drills = practice::drills());
// What an attempt holds beside its outcome and reaction time: the move followed,
// the streak of a catch, the time to spare before a dodge, a keeper's block.
std::string detailOf(shell::Attempt const& attempt, shell::DrillList drills = practice::drills());
// "vorlash (beater)".
std::string drillCaption(shell::DrillDescription const& drill);
// "vorlash, pellmark, wardhold and orbhunt", with `last` before the last name.
std::string programsText(shell::DrillList drills, std::string_view last = "and");
// "vorlash, pellmark, wardhold, orbhunt".
std::string programsList(shell::DrillList drills);
// What scorebook --help prints, naming `drills`.
std::string helpText(shell::DrillList drills);

// A place as a choice lists it: "#team on irc.example.org", "In a window, no channel".
std::string placeText(record::Place const& place);
// A change of the choice of place and of trainee as it is spoken: "All channels",
// "Channel #team on irc.example.org"; "All trainees", "Trainee Kai".
std::string placeChoiceName(std::optional<record::Place> const& place);
std::string traineeChoiceName(std::optional<std::string> const& trainee);

// Which record scorebook shows: the user's own, which the drills make with their
// first attempt, or one named on the command line, which must be a practice record.
enum class Shown { Own, Named };

// Why the record cannot be shown, in one line that names the file; for the user's
// own record, what a drill will do about it.
std::string unshownText(record::StoreError const& error, Shown shown);
// Whether a fault of the user's own record is a record of no attempts yet.
bool isNoRecordYet(record::StoreError const& error, Shown shown);

// What scorebook knows of recording when it loads the record.
struct RecordState {
    Shown shown = Shown::Own;
    bool settingOn = true;
    std::optional<record::OffNote> offNote;
    // Why scorebook itself could not open the record, if it could not.
    std::optional<std::string> openError;
    std::optional<record::Fault> openFault;
    // Why the newest attempts of the record cannot be shown, if they cannot.
    std::optional<std::string> incomplete;
    // Why the record cannot be written now, as the record itself shows: opened only
    // for reading, a folder that cannot be written, a full disk.
    std::optional<std::string> cannotWrite;
    // Damaged records kept aside beside the record, by file name.
    std::vector<std::string> keptAside;
    std::int64_t attempts = 0;
};
// One line for the status bar; `localTime` formats a wall-clock time.
std::string statusText(RecordState const& state, std::string (*localTime)(std::int64_t wallMs));
// "2026-12-22 18:04:05" in local time.
std::string localTimeText(std::int64_t wallMs);

} // namespace scorebook
