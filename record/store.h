#pragma once

// The practice record on disk: one SQLite file shared by every program, in WAL
// mode, one transaction per attempt. The last connection to close copies the WAL
// back into the file, so that with no program running the file alone is the whole
// record. A Store is one connection; it is used from one thread at a time. Every
// fault comes out as a StoreError that says, in words a player understands, why the
// record cannot be used.

#include "drill_description.h"
#include "record.h"
#include "sqlite.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
    Failed, // any other failure of the file system or of SQLite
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

struct DayFigures {
    Day day;
    int attempts = 0;
    int successes = 0;
    // Over the attempts of the day that have a reaction time.
    std::optional<double> medianReactionMs;
};

// Gathers the figures of each day from attempts given in the order of their times.
class DayFolder {
public:
    void add(std::int64_t wallMs, std::optional<int> reactionMs, bool success);
    std::vector<DayFigures> finish();

private:
    void close();

    std::vector<DayFigures> days_;
    std::vector<int> reactions_;
    // The bounds of the current day, so that a day's attempts need no calendar work
    // each.
    std::int64_t dayStart_ = 0;
    std::int64_t dayEnd_ = 0;
};

// The figures of a set of attempts of one kind.
struct KindFigures {
    shell::AttemptKind kind{};
    int attempts = 0;
    int successes = 0;
    std::optional<double> medianReactionMs;
};

// The figures of the attempts `rows` yields, each row its reaction (or null) and
// whether it succeeded.
KindFigures figuresOf(sqlite::Statement& rows, shell::AttemptKind kind);

// The median of `values` (the mean of the middle two when there are an even number
// of them), or nothing for none. Reorders `values`.
std::optional<double> medianOf(std::vector<int>& values);
// The same of values given as how many times each occurs, in increasing order.
struct ValueCount {
    int value = 0;
    std::int64_t count = 0;
};
std::optional<double> medianOfCounts(std::vector<ValueCount> const& counts);

// One trainee's best in a place.
struct Standing {
    // The nickname as the attempt that set the best spelled it.
    std::string trainee;
    int value = 0;
    std::int64_t wallMs = 0;
    std::int64_t attemptId = 0;

    friend bool operator==(Standing const&, Standing const&) = default;
};

struct WaitingAttempts;

class Store {
public:
    struct Options {
        // How long a write waits for another program's transaction to end.
        int busyTimeoutMs = 10'000;
        // Whether open() may make a missing file and its folder, take an empty file
        // for a new record, and keep a damaged file aside to begin a fresh one: a
        // program that records into its own record may; one that clears a record
        // that it shows may not.
        bool ownRecord = true;
        // Once this is set, no wait for another program's lock goes on: a program
        // that stops sets it.
        std::atomic<bool> const* giveUp = nullptr;
    };

    // Where a file stood when a store was opened to show it, to tell whether it has
    // changed since.
    struct FileState {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        friend bool operator==(FileState const&, FileState const&) = default;
    };
    struct Files {
        FileState database;
        FileState wal;
        bool index = false;
        friend bool operator==(Files const&, Files const&) = default;
    };

    // Every store is opened with the drills whose attempts it writes and reads: it
    // stores whether each attempt succeeded, and leaves out attempts of kinds and
    // outcomes that none of them knows (another drill's, a newer version's). The list
    // outlives the store.
    //
    // Opens the record at `path`, making its folder and the file as needed and
    // bringing its schema up to date. A damaged file is kept aside under a dated name
    // (never overwritten, never deleted) and a fresh one is started; keptAside() then
    // names it. Throws StoreError.
    static Store open(std::filesystem::path const& path, shell::DrillList drills, Options options);
    static Store open(std::filesystem::path const& path, shell::DrillList drills)
    {
        return open(path, drills, Options{});
    }

    // Opens the record at `path` for reading: for writing when it can be written (as
    // open() does), otherwise only for reading, or as an immutable file when even
    // that needs a file beside it that cannot be made. readOnlyWhy() then says why. Throws StoreError; a record that
    // does not exist is not made.
    static Store openToRead(std::filesystem::path const& path, shell::DrillList drills, Options options);
    static Store openToRead(std::filesystem::path const& path, shell::DrillList drills)
    {
        return openToRead(path, drills, Options{});
    }

    // Opens the record at `path` to show it, and never makes, moves or writes a file,
    // there or beside it. A record that programs have open is read where it lies, as
    // they write it. One that none has open is read as a file that nothing changes,
    // or from a private copy of it and its WAL where the WAL would need an index
    // that only writing could make; current() then tells whether the file is still
    // as it was read, and incomplete() why its newest attempts cannot be shown when
    // no copy can be made. Throws StoreError: Missing when there is no file, Empty
    // for an empty one or an empty database, Foreign for a file that is no practice
    // record (a text, another program's database), Damaged, Newer.
    static Store view(std::filesystem::path const& path, shell::DrillList drills, Options options);
    static Store view(std::filesystem::path const& path, shell::DrillList drills)
    {
        return view(path, drills, Options{});
    }

    // Moves a damaged record at `path` aside under a dated name beside it, with its
    // WAL, and returns that name. When `identity` is given, the file is moved only if
    // `path` still is that file, so that a program never moves a fresh record that
    // another program has started meanwhile. Throws StoreError.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        friend bool operator==(Identity const&, Identity const&) = default;
    };
    static std::filesystem::path keepAside(std::filesystem::path const& path, std::optional<Identity> identity,
        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    std::filesystem::path const& path() const { return path_; }
    std::optional<std::filesystem::path> const& keptAside() const { return keptAside_; }
    shell::DrillList drills() const { return drills_; }
    // The file this store opened.
    Identity identity() const { return identity_; }
    // Why the store was opened only for reading, when it was.
    std::optional<std::string> const& readOnlyWhy() const { return readOnly_; }
    // Whether what the store reads is the record as it is now: always where it is
    // read as other programs write it; else while the file has not changed.
    bool current() const;
    // Whether the store reads the file as it stood when it was opened (from a copy,
    // or as a file that nothing changes) rather than as other programs write it.
    bool isSnapshot() const { return seen_.has_value(); }
    // Why the newest attempts of a record opened by view() cannot be shown, if they
    // cannot.
    std::optional<std::string> const& incomplete() const { return incomplete_; }

    // Starts a session of `program` and returns it.
    Session beginSession(std::string_view program, std::int64_t startedMs);
    // Stores one attempt in one transaction and returns its id. Should the record
    // have been cleared since the session began, the session comes back with it.
    std::int64_t append(Session const& session, shell::Attempt const& attempt);
    // Stores many attempts in one transaction, for generated records.
    void appendAll(Session const& session, std::vector<shell::Attempt> const& attempts);
    // Forgets every session and attempt; the file stays.
    void clear();
    // Writes attempts that waited beside the record, in their order and in one
    // transaction, unless the record has taken their batch before; tells whether it
    // took them now. Each goes into its session as the record holds it, or into a
    // new one where the record no longer holds it as it was.
    bool appendWaiting(WaitingAttempts const& waiting);
    // Prepares the writes of append() now rather than at its first call.
    void prepareWrites();

    // --- what scorebook shows ---

    std::int64_t count(std::optional<std::string_view> program = std::nullopt) const;
    // The attempts of `kind` in `place`.
    std::int64_t count(Place const& place, shell::AttemptKind kind) const;
    // The figures of each local day from the one of `sinceMs` on, of the attempts of
    // `kind` that `choice` holds, read from the summaries of each day; days without an
    // attempt are left out.
    std::vector<DayFigures> days(shell::AttemptKind kind, std::int64_t sinceMs, Choice const& choice = {}) const;
    // The lowest or highest of a column over the successful attempts of a kind,
    // with the attempt that set it. `where` adds a condition of this code's own
    // (never outside input).
    struct Extreme {
        int value = 0;
        std::int64_t wallMs = 0;
    };
    using Column = shell::BestColumn;
    std::optional<Extreme> extreme(shell::AttemptKind kind, Column column, bool highest, bool namedGoalOnly) const;
    // The latest session of `program`.
    std::optional<Session> latestSession(std::string_view program) const;
    // The figures of `kind` in one session, or over every session before it.
    KindFigures sessionFigures(shell::AttemptKind kind, std::int64_t sessionId) const;
    KindFigures figuresBefore(shell::AttemptKind kind, std::int64_t sessionId) const;
    // The figures of `kind` over the attempts of `choice` in every session before
    // `sessionId`: from the day summaries less the attempts from that session on.
    KindFigures figuresBefore(shell::AttemptKind kind, std::int64_t sessionId, Choice const& choice) const;
    // The median number of attempts of `kind` per session of `program` before `sessionId`.
    std::optional<double> medianAttemptsPerSessionBefore(
        std::string_view program, shell::AttemptKind kind, std::int64_t sessionId) const;
    std::int64_t sessionsBefore(std::string_view program, std::int64_t sessionId) const;
    // The newest attempts first, `limit` of them after skipping `offset`.
    std::vector<StoredAttempt> latest(std::optional<std::string_view> program, int limit, int offset = 0) const;
    // The latest `limit` attempts of `kind` that `choice` holds, oldest first: what the
    // coach reads of a trainee.
    std::vector<shell::Attempt> recent(shell::AttemptKind kind, Choice const& choice, int limit) const;
    // Every attempt in the order it was stored, or those of `choice`.
    void forEach(std::optional<std::string_view> program, std::function<void(StoredAttempt const&)> const& each,
        Choice const& choice = {}) const;

    // --- a choice of place and trainee, in a host's record ---

    // Every place that holds attempts, in order.
    std::vector<Place> places() const;
    // Every trainee with attempts, or with attempts in `place`, by the first spelling
    // of their nickname, in order; a nickname left empty is no trainee.
    std::vector<std::string> trainees(std::optional<Place> const& place = std::nullopt) const;
    // The attempts of `kind` that `choice` holds (not every attempt), in no order.
    std::vector<ChosenAttempt> chosen(shell::AttemptKind kind, Choice const& choice) const;
    // As extreme() above, over the attempts of `choice`.
    std::optional<Extreme> extreme(
        shell::AttemptKind kind, Column column, bool highest, bool namedGoalOnly, Choice const& choice) const;
    // The standings of `best` in `place`: each trainee's best there, the best first
    // and, of equal bests, the one set first (at the earlier time, then the one stored
    // first); `limit` of them at most. The team page, !top and !best read these, so
    // that they agree. A record that keeps the best (see schema::keepsBest) has them
    // at once; one that does not, such as an older record read as it is, finds each
    // trainee's through the index of their attempts.
    std::vector<Standing> standings(Place const& place, shell::BestDescription const& best, int limit) const;
    // `trainee`'s best in `place`, as the standings hold it.
    std::optional<Standing> standingOf(
        Place const& place, shell::BestDescription const& best, std::string_view trainee) const;
    // The attempts of `ids`, in their order, leaving out those not found.
    std::vector<StoredAttempt> attempts(std::vector<std::int64_t> const& ids) const;
    std::optional<Session> session(std::int64_t id) const;

    sqlite::Connection& connection() { return connection_; }
    sqlite::Connection const& connection() const { return connection_; }

private:
    struct PrivateCopy;

    Store(sqlite::Connection connection, std::filesystem::path path, Identity identity, shell::DrillList drills);
    static Store openOnce(std::filesystem::path const& path, shell::DrillList drills, Options options);
    static Store openWaiting(std::filesystem::path const& path, shell::DrillList drills, Options options);
    static Store openReadOnly(
        std::filesystem::path const& path, shell::DrillList drills, Options options, std::string why);
    // A store that reads `file` in `mode` as the record at `path`, brought up to date
    // in memory where an older version wrote it.
    static Store readOnlyOver(std::filesystem::path const& file, sqlite::Connection::Mode mode,
        std::filesystem::path const& path, shell::DrillList drills, Options options);

    // Declared before the connection, so that the copy it reads goes after it.
    std::shared_ptr<PrivateCopy> copy_;
    sqlite::Connection connection_;
    std::filesystem::path path_;
    Identity identity_;
    shell::DrillList drills_;
    std::optional<std::filesystem::path> keptAside_;
    std::optional<std::string> readOnly_;
    // How the files stood when a record that nothing else had open was read, and
    // the file itself, where a link led.
    std::optional<Files> seen_;
    std::filesystem::path file_;
    std::optional<std::string> incomplete_;
    // Whether the attempts come from before version 4, all played nowhere.
    bool placedInMemory_ = false;
    // The writes of attempts, prepared once: compiling an insert with the triggers of
    // every summary took most of an attempt's time, and memory anew each time.
    std::optional<sqlite::Statement> sessionKnown_;
    std::optional<sqlite::Statement> insertSession_;
    std::optional<sqlite::Statement> insertAttempt_;

    // The kept bests of `best` in `place`, of `trainee` alone or of everyone, best first.
    std::vector<Standing> keptBests(Place const& place, shell::BestDescription const& best,
        std::optional<std::string_view> trainee, bool nobodyToo, int limit) const;
    // `trainee`'s best in `place`, found among their attempts.
    std::optional<Standing> bestAmongAttempts(
        Place const& place, shell::BestDescription const& best, std::string_view trainee) const;
};

// Whether the disk that holds `path` has next to no room left.
bool diskFull(std::filesystem::path const& path);

// Turns an SQLite error met while using the record at `path` into a StoreError.
StoreError faultOf(sqlite::Error const& error, std::filesystem::path const& path);

} // namespace record
