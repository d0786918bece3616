#pragma once

// The practice record on disk: one SQLite file shared by every program, in WAL
// mode, one transaction per attempt. The last connection to close copies the WAL
// back into the file, so that with no program running the file alone is the whole
// record. A Store is one connection; it is used from one thread at a time.

#include "backend.h"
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

// The figures of the attempts `rows` yields, each row its reaction (or null) and
// whether it succeeded.
KindFigures figuresOf(sqlite::Statement& rows, shell::AttemptKind kind);

struct WaitingAttempts;

class Store final : public Backend {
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
    std::string name() const override;
    std::optional<std::filesystem::path> keptAside() const override { return keptAside_; }
    // The file this store opened.
    Identity identity() const { return identity_; }
    // Why the store was opened only for reading, when it was.
    std::optional<std::string> const& readOnlyWhy() const { return readOnly_; }
    // Whether what the store reads is the record as it is now: always where it is
    // read as other programs write it; else while the file has not changed.
    bool current() const override;
    // Whether the store reads the file as it stood when it was opened (from a copy,
    // or as a file that nothing changes) rather than as other programs write it.
    bool isSnapshot() const override { return seen_.has_value(); }
    // Why the newest attempts of a record opened by view() cannot be shown, if they
    // cannot.
    std::optional<std::string> incomplete() const override { return incomplete_; }
    // While the path still leads to the file opened, as it is now.
    bool reusable() const override;

    using Backend::beginSession;
    // The key is for a record that many hosts share: one program's file needs none.
    Session beginSession(std::string_view program, std::int64_t startedMs, std::string_view key) override;
    std::int64_t append(Session const& session, shell::Attempt const& attempt) override;
    void appendAll(Session const& session, std::vector<shell::Attempt> const& attempts) override;
    // Forgets every session and attempt; the file stays.
    void clear() override;
    bool appendWaiting(WaitingAttempts const& waiting) override;
    // Prepares the writes of append() now rather than at its first call, with a
    // cache for a connection that only writes.
    void prepareWrites() override;

    void beginReading() const override;
    void endReading() const override;

    std::int64_t count(std::optional<std::string_view> program = std::nullopt) const override;
    std::int64_t countIn(shell::AttemptKind kind, Choice const& choice) const override;
    std::vector<DayFigures> days(
        shell::AttemptKind kind, std::int64_t sinceMs, Choice const& choice = {}) const override;
    std::optional<Extreme> extreme(
        shell::AttemptKind kind, Column column, bool highest, bool namedGoalOnly) const override;
    std::optional<Extreme> extreme(
        shell::AttemptKind kind, Column column, bool highest, bool namedGoalOnly, Choice const& choice) const override;
    std::vector<Standing> standings(Place const& place, shell::BestDescription const& best, int limit) const override;
    std::optional<Standing> standingOf(
        Place const& place, shell::BestDescription const& best, std::string_view trainee) const override;
    std::optional<Session> latestSession(std::string_view program) const override;
    std::optional<std::int64_t> latestSessionIn(shell::AttemptKind kind, Choice const& choice) const override;
    KindFigures sessionFigures(shell::AttemptKind kind, std::int64_t sessionId) const override;
    KindFigures sessionFiguresIn(shell::AttemptKind kind, std::int64_t sessionId, Choice const& choice) const override;
    KindFigures figuresBefore(shell::AttemptKind kind, std::int64_t sessionId) const override;
    KindFigures figuresBefore(shell::AttemptKind kind, std::int64_t sessionId, Choice const& choice) const override;
    std::optional<double> medianAttemptsPerSessionBefore(
        std::string_view program, shell::AttemptKind kind, std::int64_t sessionId) const override;
    std::int64_t sessionsBefore(std::string_view program, std::int64_t sessionId) const override;
    std::vector<StoredAttempt> latest(
        std::optional<std::string_view> program, int limit, int offset = 0) const override;
    std::vector<StoredAttempt> latestIn(
        std::vector<shell::AttemptKind> const& kinds, Choice const& choice, int limit) const override;
    void forEach(std::optional<std::string_view> program, std::function<void(StoredAttempt const&)> const& each,
        Choice const& choice = {}) const override;
    std::vector<PlaceFigures> figuresSince(
        std::int64_t sinceMs, std::vector<shell::AttemptKind> const& kinds) const override;
    std::int64_t lastId() const override;
    std::vector<Whose> whoseBetween(std::int64_t after, std::int64_t until) const override;
    std::vector<Place> places() const override;
    std::vector<std::string> trainees(std::optional<Place> const& place = std::nullopt) const override;
    std::vector<ChosenAttempt> chosen(shell::AttemptKind kind, Choice const& choice) const override;
    std::vector<StoredAttempt> attempts(std::vector<std::int64_t> const& ids) const override;
    std::optional<Session> session(std::int64_t id) const override;
    // Changes whenever another connection has committed since the last call.
    std::int64_t dataVersion() const;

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
    // The readings begun and not yet ended, and whether the first began a transaction.
    mutable int readings_ = 0;
    mutable bool readingBegun_ = false;
};

// Whether the disk that holds `path` has next to no room left.
bool diskFull(std::filesystem::path const& path);

// Turns an SQLite error met while using the record at `path` into a StoreError.
StoreError faultOf(sqlite::Error const& error, std::filesystem::path const& path);

} // namespace record
