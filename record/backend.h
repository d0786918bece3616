#pragma once

// The practice record as its programs use it, wherever it is kept: an SQLite file of
// one user or one host (Store), or a PostgreSQL database that many hosts share. The
// recorder writes through it, and scorebook, the host's standings and the team page
// read through it, none of them knowing which back end holds the record. A back end
// is one connection, used from one thread at a time; every fault comes out as a
// StoreError that says, in words a player or an operator understands, why the
// record cannot be used.

#include "drill_description.h"
#include "record.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace record {

enum class Fault {
    Missing, // there is no file to show
    Empty, // the file holds nothing yet
    Folder, // the folder is missing and cannot be made
    ReadOnly, // the folder or the file cannot be written
    Full, // the disk is full
    Locked, // another program holds the file
    Damaged, // the file is not a sound database
    Newer, // a newer version of the suite wrote the file
    Foreign, // the file is another program's database
    Unreachable, // the database server cannot be reached, or is starting or stopping
    Refused, // the database server refuses the login or has no such database
    Failed, // any other failure of the file system or of the database
};

class StoreError : public std::runtime_error {
public:
    StoreError(Fault fault, std::string const& why) : std::runtime_error(why), fault_(fault) {}
    Fault fault() const { return fault_; }

private:
    Fault fault_;
};

struct Session {
    std::int64_t id = 0;
    std::string program;
    std::int64_t startedMs = 0;

    friend bool operator==(Session const&, Session const&) = default;
};

struct StoredAttempt {
    std::int64_t id = 0;
    Session session;
    shell::Attempt attempt;
};

// Where attempts were played: an IRC network and a channel on it, both empty for
// the attempts of a drill in a window of its own.
struct Place {
    std::string network;
    std::string channel;

    friend bool operator==(Place const&, Place const&) = default;
    friend auto operator<=>(Place const&, Place const&) = default;
};

// Whose attempts to read: those of one place, of one trainee, of one trainee in one
// place, or, with neither, every attempt. A trainee is a nickname (or the account a
// server named) told apart from others as IRC does, whatever its case.
struct Choice {
    std::optional<Place> place;
    std::optional<std::string> trainee;

    bool everyAttempt() const { return !place && !trainee; }
    friend bool operator==(Choice const&, Choice const&) = default;
};

// Of one chosen attempt, what the figures of a choice need, read from an index alone.
struct ChosenAttempt {
    std::int64_t id = 0;
    std::int64_t sessionId = 0;
    std::int64_t wallMs = 0;
    std::optional<int> reactionMs;
    bool success = false;
};

// A local calendar day.
using Day = std::chrono::year_month_day;
// The local day of a wall-clock time in milliseconds since the epoch.
Day localDayOf(std::int64_t wallMs);
// Midnight that starts a local day, in milliseconds since the epoch.
std::int64_t startOfLocalDay(Day day);
// A day as the day summaries count it: days since 1970-01-01.
std::int64_t numberOf(Day day);
Day dayNumbered(std::int64_t number);

struct DayFigures {
    Day day;
    int attempts = 0;
    int successes = 0;
    // Over the attempts of the day that have a reaction time.
    std::optional<double> medianReactionMs;
};

// The figures of a set of attempts of one kind.
struct KindFigures {
    shell::AttemptKind kind{};
    int attempts = 0;
    int successes = 0;
    std::optional<double> medianReactionMs;
};

// The median of `values` (the mean of the middle two when there are an even number
// of them), or nothing for none. Reorders `values`.
std::optional<double> medianOf(std::vector<int>& values);
// The same of values given as how many times each occurs, in increasing order.
struct ValueCount {
    int value = 0;
    std::int64_t count = 0;
};
std::optional<double> medianOfCounts(std::vector<ValueCount> const& counts);
// The median of values counted by bucket of 2^kBucketShift ms (each bucket and how
// many values fell in it, in increasing order). Only the buckets that hold the
// middle are read value by value: `valuesIn(first, last)` gives the counts of the
// values of those buckets, in increasing order.
std::optional<double> medianOfBuckets(std::vector<ValueCount> const& buckets,
    std::function<std::vector<ValueCount>(int first, int last)> const& valuesIn);

// One trainee's best in a place.
struct Standing {
    // The nickname as the attempt that set the best spelled it.
    std::string trainee;
    int value = 0;
    std::int64_t wallMs = 0;
    std::int64_t attemptId = 0;

    friend bool operator==(Standing const&, Standing const&) = default;
};

// A place's attempts and successes over a stretch of time.
struct PlaceFigures {
    Place place;
    std::int64_t attempts = 0;
    std::int64_t successes = 0;
};

// Of one attempt, whose it is, for a download that picks the attempts of some.
struct Whose {
    std::int64_t id = 0;
    Place place;
    std::string nickname;
};

// An attempt as a program handed it over, in the session the record holds, with a
// key that the program made for it alone: written again after an answer that was
// lost, it is stored once.
struct Handed {
    Session session;
    shell::Attempt attempt;
    std::string key;
};

struct WaitingAttempts;

class Backend {
public:
    virtual ~Backend() = default;

    shell::DrillList drills() const { return drills_; }
    // The record as lines name it: its file, quoted, or its database's address.
    virtual std::string name() const = 0;

    // --- what a program writes ---

    // Starts a session of `program` and returns it. A session begun again with the
    // same non-empty key is the one begun first.
    virtual Session beginSession(std::string_view program, std::int64_t startedMs, std::string_view key) = 0;
    Session beginSession(std::string_view program, std::int64_t startedMs)
    {
        return beginSession(program, startedMs, {});
    }
    // Stores one attempt in one transaction and returns its id. Should the record
    // have been cleared since the session began, the session comes back with it.
    virtual std::int64_t append(Session const& session, shell::Attempt const& attempt) = 0;
    // Stores attempts in the order given, each once whatever the writes before
    // stored of them: how many one write takes is batchLimit().
    virtual void appendHanded(std::vector<Handed> const& handed);
    virtual std::size_t batchLimit() const { return 1; }
    // Stores many attempts in one transaction, for generated records.
    virtual void appendAll(Session const& session, std::vector<shell::Attempt> const& attempts) = 0;
    // Writes attempts that waited beside the record, in their order and in one
    // transaction, unless the record has taken their batch before; tells whether it
    // took them now. Each goes into its session as the record holds it, or into a
    // new one where the record no longer holds it as it was.
    virtual bool appendWaiting(WaitingAttempts const& waiting) = 0;
    // Forgets every session and attempt.
    virtual void clear() = 0;
    // Readies the writes of a program that writes for long, before its first attempt.
    virtual void prepareWrites() {}
    // A damaged record that the opening kept aside to begin a fresh one.
    virtual std::optional<std::filesystem::path> keptAside() const { return std::nullopt; }

    // --- what the readers read ---

    // Holds the record as it is at one moment over several reads, until
    // endReading(); a reading already begun goes on.
    virtual void beginReading() const = 0;
    virtual void endReading() const = 0;
    // Whether what the back end reads is the record as it is now, and whether it
    // reads a copy made as it was opened; why its newest attempts cannot be shown.
    virtual bool current() const { return true; }
    virtual bool isSnapshot() const { return false; }
    virtual std::optional<std::string> incomplete() const { return std::nullopt; }
    // Whether a back end kept for later may read again, as it reads the record as
    // it is now.
    virtual bool reusable() const = 0;

    virtual std::int64_t count(std::optional<std::string_view> program = std::nullopt) const = 0;
    // The attempts of `kind` that `choice` holds.
    virtual std::int64_t countIn(shell::AttemptKind kind, Choice const& choice) const = 0;
    // The figures of each local day from the one of `sinceMs` on, of the attempts of
    // `kind` that `choice` holds, read from the summaries of each day; days without an
    // attempt are left out.
    virtual std::vector<DayFigures> days(
        shell::AttemptKind kind, std::int64_t sinceMs, Choice const& choice = {}) const = 0;
    // The lowest or highest of a column over the successful attempts of a kind,
    // with the attempt that set it (the first that did, by its time, then as stored).
    struct Extreme {
        int value = 0;
        std::int64_t wallMs = 0;
    };
    using Column = shell::BestColumn;
    virtual std::optional<Extreme> extreme(
        shell::AttemptKind kind, Column column, bool highest, bool namedGoalOnly) const = 0;
    // As above, over the attempts of `choice`.
    virtual std::optional<Extreme> extreme(
        shell::AttemptKind kind, Column column, bool highest, bool namedGoalOnly, Choice const& choice) const = 0;
    // The standings of `best` in `place`: each trainee's best there, the best first
    // and, of equal bests, the one set first (at the earlier time, then the one stored
    // first); `limit` of them at most. The team page, !top and !best read these, so
    // that they agree.
    virtual std::vector<Standing> standings(
        Place const& place, shell::BestDescription const& best, int limit) const = 0;
    // `trainee`'s best in `place`, as the standings hold it.
    virtual std::optional<Standing> standingOf(
        Place const& place, shell::BestDescription const& best, std::string_view trainee) const = 0;
    // The latest session of `program`.
    virtual std::optional<Session> latestSession(std::string_view program) const = 0;
    // The latest session with an attempt of `kind` that `choice` holds.
    virtual std::optional<std::int64_t> latestSessionIn(shell::AttemptKind kind, Choice const& choice) const = 0;
    // The figures of `kind` in one session, or over every session before it.
    virtual KindFigures sessionFigures(shell::AttemptKind kind, std::int64_t sessionId) const = 0;
    // The figures of `kind` in one session, of the attempts that `choice` holds.
    virtual KindFigures sessionFiguresIn(
        shell::AttemptKind kind, std::int64_t sessionId, Choice const& choice) const = 0;
    virtual KindFigures figuresBefore(shell::AttemptKind kind, std::int64_t sessionId) const = 0;
    // The figures of `kind` over the attempts of `choice` in every session before
    // `sessionId`: from the day summaries less the attempts from that session on.
    virtual KindFigures figuresBefore(shell::AttemptKind kind, std::int64_t sessionId, Choice const& choice) const = 0;
    // The median number of attempts of `kind` per session of `program` before `sessionId`.
    virtual std::optional<double> medianAttemptsPerSessionBefore(
        std::string_view program, shell::AttemptKind kind, std::int64_t sessionId) const = 0;
    virtual std::int64_t sessionsBefore(std::string_view program, std::int64_t sessionId) const = 0;
    // The newest attempts first, `limit` of them after skipping `offset`.
    virtual std::vector<StoredAttempt> latest(
        std::optional<std::string_view> program, int limit, int offset = 0) const = 0;
    // The newest attempts of `kinds` that `choice` holds, newest first.
    virtual std::vector<StoredAttempt> latestIn(
        std::vector<shell::AttemptKind> const& kinds, Choice const& choice, int limit) const = 0;
    // Every attempt in the order it was stored, or those of `choice`.
    virtual void forEach(std::optional<std::string_view> program, std::function<void(StoredAttempt const&)> const& each,
        Choice const& choice = {}) const = 0;
    // The attempts and successes of each place with attempts of `kinds` from
    // `sinceMs` on, in no order.
    virtual std::vector<PlaceFigures> figuresSince(
        std::int64_t sinceMs, std::vector<shell::AttemptKind> const& kinds) const = 0;
    // The id of the newest attempt, 0 for none; and whose each attempt is of those
    // with ids above `after` up to `until`, in the order of their ids.
    virtual std::int64_t lastId() const = 0;
    virtual std::vector<Whose> whoseBetween(std::int64_t after, std::int64_t until) const = 0;

    // Every place that holds attempts, in order.
    virtual std::vector<Place> places() const = 0;
    // Every trainee with attempts, or with attempts in `place`, by the first spelling
    // of their nickname, in order; a nickname left empty is no trainee.
    virtual std::vector<std::string> trainees(std::optional<Place> const& place = std::nullopt) const = 0;
    // The attempts of `kind` that `choice` holds (not every attempt), in no order.
    virtual std::vector<ChosenAttempt> chosen(shell::AttemptKind kind, Choice const& choice) const = 0;
    // The attempts of `ids`, in their order, leaving out those not found.
    virtual std::vector<StoredAttempt> attempts(std::vector<std::int64_t> const& ids) const = 0;
    virtual std::optional<Session> session(std::int64_t id) const = 0;

protected:
    explicit Backend(shell::DrillList drills) : drills_(drills) {}
    Backend(Backend const&) = default;
    Backend& operator=(Backend const&) = default;

private:
    shell::DrillList drills_;
};

// Holds a back end's record as it is at one moment over the reads of its scope.
class ReadTransaction {
public:
    explicit ReadTransaction(Backend const& backend) : backend_(backend) { backend_.beginReading(); }
    ~ReadTransaction()
    {
        try {
            backend_.endReading();
        } catch (StoreError const&) {
        }
    }
    ReadTransaction(ReadTransaction const&) = delete;
    ReadTransaction& operator=(ReadTransaction const&) = delete;

private:
    Backend const& backend_;
};

// The column of the attempts that a best is of, by the same name in every back end.
char const* columnName(shell::BestColumn column);

// Folds nicknames as the record tells trainees apart: the ASCII letters in lower case.
std::string foldedName(std::string_view name);

} // namespace record
