/*
 * Writes chosen attempts of the record as CSV or JSON, a part at a time. The caller calls next()
 * until it returns false and passes on what each call appended: first the header or the opening
 * bracket, then the attempts of one stretch of ids after another. A stretch is first narrowed to
 * the ids whose place and nickname fit a choice, and only those attempts are read in full. The
 * position is kept in the object between calls, so one Export serves one download.
 */
#include "export.h"

#include "csv.h"
#include "escape.h"
#include "view.h"

#include <sstream>

namespace web {

namespace {

// A missing value becomes the bare JSON word null, which keeps it apart from a real 0.
std::string number(std::optional<std::int64_t> value)
{
    return value ? std::to_string(*value) : "null";
}

std::string flag(std::optional<bool> value)
{
    return value ? (*value ? "1" : "0") : "null";
}

} // namespace

std::string jsonOf(record::StoredAttempt const& stored, shell::DrillList drills)
{
    shell::Attempt const& attempt = stored.attempt;
    std::string out = "{\"session\":" + std::to_string(stored.session.id) +
        ",\"session_started_ms\":" + std::to_string(stored.session.startedMs) + ",\"program\":";
    appendJson(out, stored.session.program);
    out += ",\"kind\":";
    appendJson(out, attempt.kind.name);
    out += ",\"outcome\":";
    appendJson(out, attempt.outcome.name);
    out += std::string(",\"success\":") + (shell::isSuccess(drills, attempt.kind, attempt.outcome) ? "1" : "0");
    out += ",\"reaction_ms\":" + number(attempt.reactionMs) + ",\"second_ms\":" + number(attempt.secondMs);
    out += ",\"move\":";
    appendJson(out, attempt.move);
    out += ",\"streak\":" + number(attempt.streak) + ",\"named_goal\":" + flag(attempt.namedGoal) +
        ",\"wall_ms\":" + std::to_string(attempt.wallMs) + ",\"time\":" + json(record::isoTime(attempt.wallMs)) +
        ",\"period_ms\":" + std::to_string(attempt.periodMs) + ",\"time_option\":" + (attempt.timeOption ? "1" : "0") +
        ",\"nickname\":";
    appendJson(out, attempt.nickname);
    out += ",\"network\":";
    appendJson(out, attempt.network);
    out += ",\"channel\":";
    appendJson(out, attempt.channel);
    return out + "}";
}

Export::Export(Format format, std::vector<record::Choice> choices, shell::DrillList drills)
    : format_(format), choices_(std::move(choices)), drills_(drills)
{
}

bool Export::wanted(std::string const& network, std::string const& channel, std::string const& nickname) const
{
    // One fitting choice is enough. A choice with no place fits any place and one with no trainee
    // fits anybody, while an empty list of choices lets nothing through.
    for (record::Choice const& choice : choices_) {
        if (choice.place && (choice.place->network != network || choice.place->channel != channel))
            continue;
        if (choice.trainee && !sameName(*choice.trainee, nickname))
            continue;
        return true;
    }
    return false;
}

void Export::write(record::StoredAttempt const& stored, std::string& out)
{
    if (format_ == Format::Json) {
        // The separator goes before an object, because whether another follows is not known yet:
        // the first gets a line break, later ones a comma as well.
        out += first_ ? "\n" : ",\n";
        out += jsonOf(stored, drills_);
    } else {
        std::ostringstream row;
        record::writeCsvRow(row, stored, drills_);
        out += row.str();
    }
    first_ = false;
}

bool Export::next(record::Backend const& store, std::string& out)
{
    if (ended_)
        return false;
    if (!begun_) {
        begun_ = true;
        // What is stored after the download began is left for the next one, so that
        // a download of a busy channel ends.
        last_ = store.lastId();
        if (format_ == Format::Csv) {
            std::ostringstream header;
            record::writeCsvHeader(header);
            out += header.str();
        } else {
            out += "[";
        }
        return true;
    }
    // With last_ at 45000 and no part filling up, the stretches end at 20000, 40000 and 45000.
    std::vector<std::int64_t> ids;
    // The record in the order of its ids, a stretch at a time.
    std::int64_t const until = std::min(last_, after_ + kIdsAPart);
    std::int64_t reached = until;
    for (record::Whose const& whose : store.whoseBetween(after_, until)) {
        if (wanted(whose.place.network, whose.place.channel, whose.nickname))
            ids.push_back(whose.id);
        // A full part stops at the id it took last and the next part resumes behind it, so nothing
        // is skipped as long as whoseBetween gives its ids in ascending order.
        if (ids.size() == kAttemptsAPart) {
            reached = ids.back();
            break;
        }
    }
    after_ = reached;
    for (record::StoredAttempt const& stored : store.attempts(ids))
        write(stored, out);
    // With last_ at 0 this already holds on the second call, and the JSON comes out as "[]".
    if (after_ >= last_) {
        ended_ = true;
        if (format_ == Format::Json)
            out += first_ ? "]\n" : "\n]\n";
    }
    // True even when the stretch held no wanted id and nothing was appended: an empty part is not
    // the end.
    return true;
}

} // namespace web
