/*
 * Keeps practice attempts in an SQLite file and answers questions about them: counts, medians,
 * figures by day, bests and standings. A store comes from open() for writing, from openToRead(),
 * which falls back to reading alone, or from view(), which reads a record without making files
 * beside it. Writes go through statements the store prepares once and keeps. Readings use summary
 * tables or kept bests where the database has them, and otherwise go through the attempts by the
 * index that fits the choice. Readings of several statements share one transaction on the
 * connection, and SQLite's errors leave as StoreErrors made by faultOf.
 */
#include "store.h"

#include "schema.h"
#include "waiting.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace record {

namespace fs = std::filesystem;
using shell::Attempt;
using shell::AttemptKind;

namespace {

// Device and inode name the file itself rather than its path, so a file put in the place of
// another is told apart from it. Nothing comes back whenever stat fails, not just when the file is
// missing.
std::optional<Store::Identity> identityOf(fs::path const& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return Store::Identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::string quoted(fs::path const& path)
{
    return "\"" + path.string() + "\"";
}

std::string foreignWhy(fs::path const& path, std::string const& why)
{
    return quoted(path) + " is not a practice record: " + why + "; it is left as it is";
}

// Moves `from` to `to` unless `to` exists; false when it does.
bool moveWithoutReplacing(fs::path const& from, fs::path const& to)
{
    // The kernel tests for `to` and moves in one step, so a file that turns up there meanwhile is
    // not overwritten, as it could be after a separate test.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // EINVAL comes from a file system that does not know the flag and ENOSYS from a kernel without
    // the call; both go on to the link below, and other errors are real failures.
    if (errno != EINVAL && errno != ENOSYS)
        throw std::system_error(errno, std::generic_category());
    // A file system that cannot rename without replacing can still link.
    if (link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return false;
        throw std::system_error(errno, std::generic_category());
    }
    // Between link and unlink both names lead to the same file, so its contents are reachable
    // throughout. If unlink fails, both names stay and the caller gets the error.
    if (unlink(from.c_str()) != 0)
        throw std::system_error(errno, std::generic_category());
    return true;
}

// Local time to the second, with hyphens where a time has colons. Two calls within one second give
// the same text, so keepAside() adds a number when the name is taken.
std::string dateForName(std::chrono::system_clock::time_point now)
{
    std::time_t const seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%S", &local);
    return text;
}

// A file that cannot be looked at gives the default state, with `exists` false. Seconds and
// nanoseconds are joined into one number, so 2 s and 5 ns become 2000000005, and a change within
// the same second can still show.
Store::FileState fileStateOf(fs::path const& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return {.exists = true,
        .device = static_cast<std::uint64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::int64_t>(status.st_size),
        .modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// The database and its WAL are taken with size and time, the index by its presence alone. Two
// results of this function are compared to find out whether the record changed between them.
Store::Files filesOf(fs::path const& path)
{
    return {.database = fileStateOf(path),
        .wal = fileStateOf(path.string() + "-wal"),
        .index = fileStateOf(path.string() + "-shm").exists};
}

// What the first bytes of a file say it is, read without SQLite, which would take
// an empty file for a new database and may make files beside one it opens.
void checkIsDatabase(fs::path const& path, fs::path const& file)
{
    // `file` is what is read, while the messages name `path`, which is what the caller asked for;
    // the two differ when the path is a link.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        // ENOTDIR means that a part of the path before the last is a file, so nothing can be there
        // either.
        if (errno == ENOENT || errno == ENOTDIR)
            throw StoreError(Fault::Missing, "there is no practice record at " + quoted(path));
        throw StoreError(Fault::Failed, quoted(path) + " cannot be read (" + std::strerror(errno) + ")");
    }
    if (S_ISDIR(status.st_mode))
        throw StoreError(Fault::Foreign, foreignWhy(path, "it is a folder"));
    // This comes before open(), which would block on a named pipe until something wrote to it.
    if (!S_ISREG(status.st_mode))
        throw StoreError(Fault::Foreign, foreignWhy(path, "it is not a file"));
    if (status.st_size == 0)
        throw StoreError(Fault::Empty, quoted(path) + " is empty: it holds no practice record");
    int const fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw StoreError(Fault::Failed, quoted(path) + " cannot be read (" + std::strerror(errno) + ")");
    constexpr char kMagic[] = "SQLite format 3";
    // The size counts the zero that ends the literal, so 16 bytes are compared, and that zero is
    // part of the header. A shorter file fails on the number of bytes read.
    char header[sizeof kMagic] = {};
    ssize_t const got = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        throw StoreError(Fault::Foreign, foreignWhy(path, "it is not an SQLite database"));
}

// The order is a contract with attemptAt(), which reads by position: 0 is a.id, 4 is a.kind, 16 is
// a.channel. A column put in the middle shifts the ones after it. A query that uses the list has
// to call attempts `a` and sessions `s`.
constexpr char const* kAttemptColumns = "a.id, a.session_id, s.program, s.started_ms, a.kind, a.outcome, "
                                        "a.reaction_ms, a.second_ms, a.move, a.streak, a.named_goal, a.wall_ms, "
                                        "a.period_ms, a.time_option, a.nickname, a.network, a.channel";

// Reads a row of kAttemptColumns; nothing when its names are not this build's.
std::optional<StoredAttempt> attemptAt(sqlite::Statement const& row, shell::DrillList drills)
{
    shell::KindDescription const* const kind = shell::kindIn(drills, AttemptKind{row.text(4)});
    if (!kind)
        return std::nullopt;
    // The outcome is looked up among those of the row's own kind, so a name that belongs to
    // another kind does not count as known.
    std::optional<shell::Outcome> const outcome = kind->outcomeNamed(row.text(5));
    if (!outcome)
        return std::nullopt;
    StoredAttempt stored;
    stored.id = row.integer(0);
    stored.session = {row.integer(1), row.text(2), row.integer(3)};
    Attempt& attempt = stored.attempt;
    // Kind and outcome are taken from the drill list; the row's text was a temporary that lasted
    // just for the lookup.
    attempt.kind = kind->kind;
    attempt.outcome = *outcome;
    attempt.reactionMs = row.optionalInt(6);
    attempt.secondMs = row.optionalInt(7);
    attempt.move = row.text(8);
    attempt.streak = row.optionalInt(9);
    attempt.namedGoal = row.optionalBool(10);
    attempt.wallMs = row.integer(11);
    attempt.periodMs = row.int32(12);
    attempt.timeOption = row.integer(13) != 0;
    attempt.nickname = row.text(14);
    attempt.network = row.text(15);
    attempt.channel = row.text(16);
    return stored;
}

constexpr char const* kSessionKnown = "SELECT 1 FROM sessions WHERE id = ?1";
// With OR IGNORE, a session whose id is already there keeps its row, so a writer may insert its
// session again without asking first.
constexpr char const* kInsertSession = "INSERT OR IGNORE INTO sessions (id, program, started_ms) VALUES (?1, ?2, ?3)";
// The fifteen columns stand in the order in which insert() binds them. Success is worked out when
// the attempt is written and stored beside it, so the queries can filter and sum it without
// knowing the drills.
constexpr char const* kInsertAttempt =
    "INSERT INTO attempts (session_id, kind, outcome, reaction_ms, second_ms, move, streak, named_goal, wall_ms, "
    "period_ms, time_option, nickname, success, network, channel) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";

// Takes the names of kind and outcome apart from the attempt, so that appendWaiting() can store
// names as they were written down, whether or not the drill list has them. The run at the end
// resets the statement and clears its values, which leaves it ready for the next attempt.
void insert(sqlite::Statement& statement, Session const& session, std::string_view kind, std::string_view outcome,
    Attempt const& attempt, bool success)
{
    statement.bind(1, session.id)
        .bind(2, kind)
        .bind(3, outcome)
        .bind(4, attempt.reactionMs)
        .bind(5, attempt.secondMs)
        .bind(6, std::string_view(attempt.move))
        .bind(7, attempt.streak)
        .bind(8, attempt.namedGoal)
        .bind(9, attempt.wallMs)
        .bind(10, attempt.periodMs)
        .bind(11, attempt.timeOption ? 1 : 0)
        .bind(12, std::string_view(attempt.nickname))
        .bind(13, success ? 1 : 0)
        .bind(14, std::string_view(attempt.network))
        .bind(15, std::string_view(attempt.channel));
    statement.run();
}

// For an attempt of this build's drills: the names come from the attempt itself, and the drill
// list decides whether its outcome is a success.
void insert(sqlite::Statement& statement, Session const& session, Attempt const& attempt, shell::DrillList drills)
{
    insert(statement, session, attempt.kind.name, attempt.outcome.name, attempt,
        shell::isSuccess(drills, attempt.kind, attempt.outcome));
}

void insertSession(sqlite::Statement& statement, Session const& session)
{
    statement.bind(1, session.id).bind(2, std::string_view(session.program)).bind(3, session.startedMs).run();
}

// A statement of the store's own, prepared at its first use; a reset leaves the
// one a failure stopped ready again.
sqlite::Statement& preparedOnce(
    std::optional<sqlite::Statement>& statement, sqlite::Connection const& connection, char const* sql)
{
    // If prepare throws, the optional stays empty and the next use tries again. The reset also
    // clears values left by an earlier use, so callers bind all the parameters anew.
    if (!statement)
        statement = connection.prepare(sql);
    statement->reset();
    return *statement;
}

constexpr char const* kPlaceIndex = "attempts_in_place";
constexpr char const* kTraineeIndex = "attempts_by_trainee";

// Asked before a query names an index with INDEXED BY, because SQLite refuses to prepare such a
// query when the index is not there.
bool hasIndex(sqlite::Connection const& connection, char const* name)
{
    sqlite::Statement row = connection.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1");
    row.bind(1, std::string_view(name));
    return row.step();
}

// The conditions of a choice on the columns of `alias`. Its values are bound at
// ?21 to ?23, so that a query's own parameters keep their numbers below them.
std::string conditionsOf(Choice const& choice, std::string const& alias = "")
{
    // Each condition begins with AND, so the query has to have a WHERE before it. A choice of a
    // place alone gives " AND network = ?21 AND channel = ?22", and an empty choice gives nothing.
    // NOCASE treats ASCII letters of either case as equal.
    std::string conditions;
    if (choice.place)
        conditions += " AND " + alias + "network = ?21 AND " + alias + "channel = ?22";
    if (choice.trainee)
        conditions += " AND " + alias + "nickname = ?23 COLLATE NOCASE";
    return conditions;
}

// Has to get the same choice as conditionsOf() did for this statement: a value for a number beyond
// the query's highest parameter makes the bind fail. A reset drops these values as well, so a
// statement used in a loop needs this call each time round.
void bindChoice(sqlite::Statement& statement, Choice const& choice)
{
    if (choice.place)
        statement.bind(21, std::string_view(choice.place->network)).bind(22, std::string_view(choice.place->channel));
    if (choice.trainee)
        statement.bind(23, std::string_view(*choice.trainee));
}

// " FROM attempts" through the index that holds the chosen attempts, so that a
// query reads them alone; a record of an older version, read as it is, has none.
std::string fromIndexOf(sqlite::Connection const& connection, Choice const& choice)
{
    // A choice of both trainee and place goes by the trainee's index; a choice of neither names no
    // index and leaves the plan to SQLite.
    char const* const index = choice.trainee ? kTraineeIndex : choice.place ? kPlaceIndex : nullptr;
    if (!index || !hasIndex(connection, index))
        return " FROM attempts";
    return std::string(" FROM attempts INDEXED BY ") + index;
}

} // namespace

// The query has to give reaction_ms in column 0 and success in column 1. An attempt without a
// reaction time counts as an attempt, and as a success if it was one, but has no part in the
// median. Failed attempts with a time do take part.
KindFigures figuresOf(sqlite::Statement& rows, AttemptKind kind)
{
    KindFigures figures{.kind = kind};
    std::vector<int> reactions;
    while (rows.step()) {
        ++figures.attempts;
        figures.successes += rows.integer(1) != 0 ? 1 : 0;
        if (!rows.isNull(0))
            reactions.push_back(rows.int32(0));
    }
    figures.medianReactionMs = medianOf(reactions);
    return figures;
}

Day localDayOf(std::int64_t wallMs)
{
    // Rounds down for times before the epoch too. For -1 ms, (-1 - 999) / 1000 is -1, the second
    // it lies in, where plain division would cut it to 0; -1000 ms also gives -1.
    auto const seconds = static_cast<std::time_t>(wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The C calendar counts years from 1900 and months from 0.
    return Day{std::chrono::year(local.tm_year + 1900), std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
        std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

// The first moment of a local day in milliseconds. Callers find the end of a day by asking for the
// start of the next, because a day on which the clocks change is not 24 hours long.
std::int64_t startOfLocalDay(Day day)
{
    std::tm local{};
    local.tm_year = static_cast<int>(day.year()) - 1900;
    local.tm_mon = static_cast<int>(static_cast<unsigned>(day.month())) - 1;
    local.tm_mday = static_cast<int>(static_cast<unsigned>(day.day()));
    // -1 leaves it to mktime to find out whether summer time holds on that day; a fixed 0 or 1
    // could move the result by an hour.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

// Days since the Unix epoch, counted on the calendar without a time zone, so that neighbouring
// days differ by exactly 1 whatever the clocks do. dayNumbered() is the way back.
std::int64_t numberOf(Day day)
{
    return std::chrono::sys_days(day).time_since_epoch().count();
}

Day dayNumbered(std::int64_t number)
{
    return Day{std::chrono::sys_days(std::chrono::days(number))};
}

// Reorders the caller's values, which is why it takes them by reference to a vector that may
// change. For 5, 1, 9, 3 the middle is place 2, which holds 5 once partitioned; the greatest
// before it is 3, and the median is 4.
std::optional<double> medianOf(std::vector<int>& values)
{
    if (values.empty())
        return std::nullopt;
    std::size_t const middle = values.size() / 2;
    // Partitions rather than sorts: what stands before the middle is no greater than it, which is
    // all that the search for the lower value below relies on.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    double const upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    double const lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

namespace {

// The mean of the values at two places (counted from 0, `lowerPlace` <= `upperPlace`)
// of values given as counts in increasing order, which begin at place `first`.
std::optional<double> meanOfPlaces(
    std::vector<ValueCount> const& counts, std::int64_t first, std::int64_t lowerPlace, std::int64_t upperPlace)
{
    // With 100 twice, then 120 and 150 once each, places 1 and 2 are wanted of four. After the
    // first count two values are seen, so `lower` is 100; after the second, three are seen, which
    // passes place 2, and the mean is 110.
    std::optional<int> lower;
    std::int64_t seen = first;
    for (ValueCount const& each : counts) {
        seen += each.count;
        if (!lower && seen > lowerPlace)
            lower = each.value;
        // `lower` has a value by now, because the upper place is not below the lower one and both
        // tests use the same running count.
        if (seen > upperPlace)
            return (*lower + static_cast<double>(each.value)) / 2;
    }
    // Reached when the counts hold too few values to get to the upper place.
    return std::nullopt;
}

std::int64_t totalOf(std::vector<ValueCount> const& counts)
{
    std::int64_t total = 0;
    for (ValueCount const& each : counts)
        total += each.count;
    return total;
}

} // namespace

// The counts have to be in increasing order of value. Five values give places 2 and 2, the one in
// the middle; four give 1 and 2, whose mean is taken. A total of zero has no median.
std::optional<double> medianOfCounts(std::vector<ValueCount> const& counts)
{
    std::int64_t const total = totalOf(counts);
    if (total == 0)
        return std::nullopt;
    return meanOfPlaces(counts, 0, (total - 1) / 2, total / 2);
}

// Finds from the counts alone which buckets hold the middle places, then asks `valuesIn` for the
// exact values of just those. The buckets have to be in increasing order, and the values returned
// have to add up to the counts of the buckets they come from, or the places would point at the
// wrong values.
std::optional<double> medianOfBuckets(
    std::vector<ValueCount> const& buckets, std::function<std::vector<ValueCount>(int first, int last)> const& valuesIn)
{
    std::int64_t const total = totalOf(buckets);
    if (total == 0)
        return std::nullopt;
    std::int64_t const lowerPlace = (total - 1) / 2;
    std::int64_t const upperPlace = total / 2;
    std::size_t first = 0;
    std::int64_t before = 0;
    // `before` counts the values in the buckets passed over. With counts 3, 4 and 3 the places are
    // 4 and 5: the first bucket is passed, `before` is 3, and the second reaches to 7, so it holds
    // both. The loop stops within the list because the total is greater than the lower place.
    while (before + buckets[first].count <= lowerPlace)
        before += buckets[first++].count;
    std::size_t last = first;
    // The two middle values can lie in different buckets. With counts 5 and 5 the places are 4 and
    // 5; the first bucket ends at 5, which does not pass place 5, so the second is read too.
    for (std::int64_t through = before + buckets[last].count; through <= upperPlace;)
        through += buckets[++last].count;
    return meanOfPlaces(valuesIn(buckets[first].value, buckets[last].value), before, lowerPlace, upperPlace);
}

// The fault chosen here decides what the callers do next: Locked makes openWaiting() try again,
// Damaged makes open() put an own record aside, and ReadOnly, Full and Failed let openToRead() try
// to read. A code moved to another case changes that as well as the message.
StoreError faultOf(sqlite::Error const& error, fs::path const& path)
{
    std::string const detail = " (" + std::string(error.what()) + ")";
    switch (error.primary()) {
    case SQLITE_FULL:
        return {Fault::Full, "the disk that holds " + quoted(path) + " is full"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {Fault::Locked, "another program holds " + quoted(path) + " locked"};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return {Fault::Damaged, quoted(path) + " is damaged" + detail};
    // A file that cannot be opened is put with those that cannot be written, which leaves
    // openToRead() the chance to read it.
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return {Fault::ReadOnly, quoted(path) + " cannot be written" + detail};
    // One result code stands for many failures of the system's calls, so the errno is asked to
    // tell a full disk or a missing permission from the rest.
    case SQLITE_IOERR:
        switch (error.systemErrno()) {
        case ENOSPC:
        case EDQUOT:
            return {Fault::Full, "the disk that holds " + quoted(path) + " is full"};
        case EFBIG:
            return {Fault::Full, quoted(path) + " has grown as large as this system allows"};
        case EROFS:
        case EACCES:
        case EPERM:
            return {Fault::ReadOnly, quoted(path) + " cannot be written (" + std::strerror(error.systemErrno()) + ")"};
        default:
            break;
        }
        // SQLite does not always keep the errno of a failed write; a disk with next
        // to no room left tells what it was.
        if (diskFull(path))
            return {Fault::Full, "the disk that holds " + quoted(path) + " is full"};
        return {Fault::Failed, quoted(path) + " cannot be written" + detail};
    default:
        break;
    }
    return {Fault::Failed, quoted(path) + " cannot be used" + detail};
}

Store::Store(sqlite::Connection connection, fs::path path, Identity identity, shell::DrillList drills)
    : Backend(drills), connection_(std::move(connection)), path_(std::move(path)), identity_(identity)
{
}

std::string Store::name() const
{
    return quoted(path_);
}

// Says whether a store kept from earlier can answer for its path still. It cannot when the path
// now leads to another file or to none, or when the files behind a view have changed since they
// were read.
bool Store::reusable() const
{
    std::optional<Identity> const now = identityOf(path_);
    return now && *now == identity_ && current();
}

Store Store::open(fs::path const& path, shell::DrillList drills, Options options)
{
    // Taken before the opening, so that if the file proves damaged, keepAside() moves that very
    // file and not a sound one that another program has put there since.
    std::optional<Identity> const before = identityOf(path);
    try {
        return openWaiting(path, drills, options);
    } catch (StoreError const& error) {
        // A damaged file is moved just when it is the program's own record and was there before
        // the attempt; one that the user merely pointed at is left where it is.
        if (error.fault() != Fault::Damaged || !before || !options.ownRecord)
            throw;
    }
    // The path is empty when the damaged file was gone or replaced by the time of the move; then
    // there is nothing to tell the user about, and what stands there now is opened.
    fs::path const aside = keepAside(path, before);
    Store store = openOnce(path, drills, options);
    if (!aside.empty())
        store.keptAside_ = aside;
    return store;
}

Store Store::openWaiting(fs::path const& path, shell::DrillList drills, Options options)
{
    // While another program makes the file or turns it to WAL, SQLite answers busy at
    // once, without waiting as it does for a lock on a file in use: so the opening
    // itself waits, as long as a lock may be waited for.
    auto const giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.busyTimeoutMs);
    // The pauses double from 2 ms to 64 and then stay at 100. The time limit is looked at between
    // tries, so a try that waits inside SQLite for a lock can run past it.
    for (auto pause = std::chrono::milliseconds(2);; pause = std::min(pause * 2, std::chrono::milliseconds(100))) {
        try {
            return openOnce(path, drills, options);
        } catch (StoreError const& error) {
            bool const stopping = options.giveUp && options.giveUp->load();
            // Gives up before a pause that would end after the limit rather than after it, so with
            // a timeout of 0 there is a single try. Faults other than Locked would not go away by
            // waiting and are thrown at once.
            if (error.fault() != Fault::Locked || stopping || std::chrono::steady_clock::now() + pause > giveUp)
                throw;
        }
        std::this_thread::sleep_for(pause);
    }
}

Store Store::openOnce(fs::path const& path, shell::DrillList drills, Options options)
{
    fs::path const folder = path.parent_path();
    // A record that is not the program's own has to exist and look like a database before SQLite
    // touches it; for the own one, a missing or empty file is where a new record begins.
    if (!options.ownRecord)
        checkIsDatabase(path, path);
    std::error_code error;
    // A folder that is there already is no error, and `error` also stays clear when this is
    // skipped, so the test below covers both cases.
    if (options.ownRecord)
        fs::create_directories(folder, error);
    if (error) {
        std::string const why = "the folder " + quoted(folder) + " cannot be made (" + error.message() + ")";
        // A folder that may not be made now may be made later; only a folder that
        // cannot be made at all (a file in its way) is the end of recording.
        switch (error.value()) {
        case EACCES:
        case EPERM:
        case EROFS:
            throw StoreError(Fault::ReadOnly, why);
        case ENOSPC:
        case EDQUOT:
            throw StoreError(Fault::Full, why);
        default:
            throw StoreError(Fault::Folder, why);
        }
    }
    // SQLite needs to make its WAL beside the file, so a folder it cannot write is as
    // bad as a file it cannot write.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        throw StoreError(
            Fault::ReadOnly, "the folder " + quoted(folder) + " cannot be written (" + std::strerror(errno) + ")");
    try {
        // WriteExisting closes the gap after the check above: if the file vanishes in between,
        // SQLite reports an error rather than making a new one.
        sqlite::Connection connection(
            path, options.ownRecord ? sqlite::Connection::Mode::Write : sqlite::Connection::Mode::WriteExisting);
        // Set before the first statement, so that already the reading of the schema waits for a
        // lock and can be stopped.
        connection.setBusyTimeout(options.busyTimeoutMs, options.giveUp);
        // Closing a connection to a file that turns out to be damaged must not fold
        // its WAL, the newest part of it, into it or remove it; once the file has
        // proved sound, the last program to close it leaves the file whole alone.
        connection.setCheckpointOnClose(false);
        // What the file is, read before anything is written: another program's
        // database and a newer version's record are left exactly as they are,
        // journal mode and all.
        schema::Recognition const found = schema::recognise(connection);
        if (found.kind == schema::Recognition::Foreign)
            throw StoreError(Fault::Foreign, foreignWhy(path, found.why));
        // A database without tables can pass the check of its first bytes. The own record is
        // filled by the migration below, but a file that somebody chose is not turned into a
        // record.
        if (found.kind == schema::Recognition::Empty && !options.ownRecord)
            throw StoreError(Fault::Empty, quoted(path) + " is an empty database: it holds no practice record");
        if (found.version > schema::kCurrentVersion)
            throw schema::NewerSchema(found.version);
        {
            sqlite::Statement mode = connection.prepare("PRAGMA journal_mode = WAL");
            mode.step();
        }
        // Both settings belong to this connection, not to the file, so each opening has to make
        // them. FULL syncs the WAL at each commit, and append() counts on the foreign keys to
        // refuse an attempt whose session is gone.
        connection.exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
        schema::migrate(connection);
        schema::keepBests(connection, drills);
        // Reading the tables finds a damaged schema now rather than at the first attempt.
        connection.integer("SELECT count(*) FROM (SELECT 1 FROM sessions LIMIT 1)");
        // Reached when all the steps above went through; after an exception the connection closes
        // with the checkpoint still off, and the WAL stays as it was found.
        connection.setCheckpointOnClose(true);
        // Asked again after the opening, since the file may have been made just now and had no
        // identity before.
        std::optional<Identity> const identity = identityOf(path);
        return Store(std::move(connection), path, identity.value_or(Identity{}), drills);
    } catch (sqlite::Error const& sqliteError) {
        throw faultOf(sqliteError, path);
    } catch (schema::NewerSchema const& newer) {
        // NewerSchema is thrown inside the same try, and this clause gives it the path, which the
        // schema code was not told.
        throw StoreError(Fault::Newer, quoted(path) + ": " + newer.what());
    }
}

Store Store::openToRead(fs::path const& path, shell::DrillList drills, Options options)
{
    try {
        return open(path, drills, options);
    } catch (StoreError const& error) {
        // These faults say that writing failed, not that the contents are unfit to read. Locked,
        // Damaged, Foreign, Newer and the others go to the caller, and so does a failure over a
        // file that does not exist.
        bool const mayRead =
            error.fault() == Fault::ReadOnly || error.fault() == Fault::Full || error.fault() == Fault::Failed;
        if (!mayRead || !fs::exists(path))
            throw;
        // The message of the failed opening goes along and is kept as the reason why the store is
        // read-only.
        return openReadOnly(path, drills, options, error.what());
    }
}

// Opens `file` but speaks of `path` in its messages and takes the identity from it: view() passes
// a private copy as the file, while the user knows the record by its path. Checks the schema as
// openOnce() does, but brings an older one up to date in memory rather than in the file.
Store Store::readOnlyOver(
    fs::path const& file, sqlite::Connection::Mode mode, fs::path const& path, shell::DrillList drills, Options options)
{
    try {
        sqlite::Connection connection(file, mode);
        connection.setBusyTimeout(options.busyTimeoutMs, options.giveUp);
        schema::Recognition const found = schema::recognise(connection);
        if (found.kind == schema::Recognition::Foreign)
            throw StoreError(Fault::Foreign, foreignWhy(path, found.why));
        if (found.kind == schema::Recognition::Empty)
            throw StoreError(Fault::Empty, quoted(path) + " is an empty database: it holds no practice record");
        if (found.version > schema::kCurrentVersion)
            throw StoreError(Fault::Newer, quoted(path) + ": " + schema::NewerSchema(found.version).what());
        // The additions in memory start from version 2, so an older record can be used just after
        // a migration, which needs to write.
        if (found.version < 2)
            throw StoreError(Fault::ReadOnly,
                quoted(path) +
                    " was written by an old version of the suite and cannot be brought up to date unwritten");
        // The steps add up: a version 2 record gets its summaries and then, being below 4 as well,
        // its places; a version 3 record gets the places alone, and a version 4 record neither.
        // Each newer step builds on what an older record lacks, so their order matters.
        if (found.version == 2)
            schema::summariseInMemory(connection);
        if (found.version < 4)
            schema::placeInMemory(connection);
        connection.integer("SELECT count(*) FROM (SELECT 1 FROM sessions LIMIT 1)");
        std::optional<Identity> const identity = identityOf(path);
        Store store(std::move(connection), path, identity.value_or(Identity{}), drills);
        // places() looks at this, because the places of such a record are not columns that were
        // written with its attempts.
        store.placedInMemory_ = found.version < 4;
        return store;
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path);
    }
}

Store Store::openReadOnly(fs::path const& path, shell::DrillList drills, Options options, std::string why)
{
    // Reading a WAL file needs its index beside it, which a folder that cannot be
    // written may not hold: then the file is read as immutable.
    std::optional<StoreError> failure;
    // Plain reading comes first, since it includes what the WAL holds and notices later writes;
    // immutable reading does neither and is the last resort.
    for (auto mode : {sqlite::Connection::Mode::Read, sqlite::Connection::Mode::Immutable}) {
        try {
            Store store = readOnlyOver(path, mode, path, drills, options);
            store.readOnly_ = why;
            return store;
        } catch (StoreError const& error) {
            // These say what the file is, which the second way of opening would not change, so
            // they are thrown at once rather than tried again.
            if (error.fault() == Fault::Foreign || error.fault() == Fault::Newer || error.fault() == Fault::Empty)
                throw;
            failure = error;
        }
    }
    // Both modes have failed when control gets here, so `failure` is set and holds the second one.
    // The message puts first why the record could not be opened for writing.
    throw StoreError(failure->fault(), why + "; " + failure->what());
}

// A copy of a record and its WAL in a folder of this process's own, which nothing
// else changes and which goes with the store that reads it.
struct Store::PrivateCopy {
    fs::path folder;
    fs::path database;

    PrivateCopy() = default;
    // A second owner of the same folder would remove it under the first.
    PrivateCopy(PrivateCopy const&) = delete;
    PrivateCopy& operator=(PrivateCopy const&) = delete;
    ~PrivateCopy()
    {
        // The overload with an error code is used because an exception from a destructor would end
        // the program; a folder that cannot be removed is left behind.
        std::error_code error;
        if (!folder.empty())
            fs::remove_all(folder, error);
    }

    // Copies the record at `path` as `files` says it stands; nothing when it changed
    // meanwhile. Throws std::filesystem::filesystem_error, or std::system_error.
    static std::shared_ptr<PrivateCopy> of(fs::path const& path, Files const& files)
    {
        // Made before the folder, so that if a later step throws, the destructor removes what has
        // been copied so far. Until mkdtemp succeeds `folder` is empty, and nothing is removed.
        auto copy = std::make_shared<PrivateCopy>();
        // mkdtemp writes the name it chose over the X's, in the string's own memory, and makes the
        // folder open to this user alone.
        std::string pattern = (fs::temp_directory_path() / "practice-record-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        copy->folder = pattern;
        copy->database = copy->folder / "record.sqlite3";
        fs::copy_file(path, copy->database);
        // SQLite looks for the WAL under the database's name with "-wal" added, so the copy has to
        // follow the copy's name. The index is not copied, as SQLite can build it anew from the
        // WAL.
        if (files.wal.exists)
            fs::copy_file(path.string() + "-wal", copy->database.string() + "-wal");
        // The two files are copied one after the other, and a write in between would pair a
        // database of one moment with a WAL of another. A changed size or time shows this, and the
        // copy is dropped on return.
        if (filesOf(path) != files)
            return nullptr;
        return copy;
    }
};

// Tries up to three ways: straight from a record that is in use, from a private copy when a WAL
// holds newer attempts, or from the file alone. The last two are pictures of one moment, so they
// keep the state of the files for current() to compare.
Store Store::view(fs::path const& path, shell::DrillList drills, Options options)
{
    // SQLite keeps the WAL beside the file that a link leads to.
    std::error_code unresolved;
    fs::path file = fs::weakly_canonical(path, unresolved);
    // A path that cannot be resolved is used as given, and the check below then tells what is
    // wrong with it.
    if (unresolved)
        file = path;
    // A program that opens the record meanwhile changes how it stands: it is looked
    // at again, a few times at most.
    for (int round = 0; round < 5; ++round) {
        // Taken before anything is read, so that a write during the reading makes a later
        // comparison fail rather than pass unseen.
        Files const files = filesOf(file);
        checkIsDatabase(path, file);
        // With its WAL and the WAL's index beside it, the record is open in another
        // program, or was when it ended: SQLite reads it as it stands and makes nothing.
        if (files.wal.exists && files.index) {
            try {
                return readOnlyOver(file, sqlite::Connection::Mode::Read, path, drills, options);
            } catch (StoreError const& error) {
                // With ReadOnly or Failed, the folder or the index may be what stands in the way,
                // and the ways below need neither. Other faults would meet the copy as well.
                if (error.fault() != Fault::ReadOnly && error.fault() != Fault::Failed)
                    throw;
            }
        }
        // Otherwise SQLite would make the WAL and its index beside the file: a WAL
        // that holds attempts is read from a private copy, where SQLite may make its
        // index, and the file alone as a file that nothing changes.
        std::optional<std::string> incomplete;
        // A WAL without content adds nothing to the database, so no copy is made for it.
        if (files.wal.exists && files.wal.size > 0) {
            std::shared_ptr<PrivateCopy> copy;
            try {
                copy = PrivateCopy::of(file, files);
                // The record changed while it was copied: the next round looks at the files
                // afresh, and may find the other program's WAL index there now.
                if (!copy)
                    continue;
            } catch (std::exception const& error) {
                // When no copy can be made, for want of room perhaps, the older part is still
                // shown from the database alone, and this text says what is missing from it.
                incomplete = "its newest attempts, in " + quoted(fs::path(file.string() + "-wal")) +
                    ", cannot be shown: no copy of the record can be read without changing it (" + error.what() + ")";
            }
            if (copy) {
                // Opened for plain reading and not as immutable, because an immutable file is read
                // without its WAL, which is what the copy was made for.
                Store store = readOnlyOver(copy->database, sqlite::Connection::Mode::Read, path, drills, options);
                // The store shares in the copy from here on, so the folder lasts as long as the
                // store reads from it. `seen_` and `file_` describe the original, since the copy
                // does not change.
                store.copy_ = std::move(copy);
                store.seen_ = files;
                store.file_ = file;
                return store;
            }
        }
        Store store = readOnlyOver(file, sqlite::Connection::Mode::Immutable, path, drills, options);
        store.seen_ = files;
        store.file_ = file;
        store.incomplete_ = std::move(incomplete);
        return store;
    }
    // Five rounds have each found the files changed during the copy. Locked tells the caller that
    // another program is at work and that a later try may succeed.
    throw StoreError(Fault::Locked, quoted(path) + " kept changing while it was read; try again");
}

// A store without `seen_` reads the live file through SQLite, which shows it new commits by
// itself, so it does not go out of date. A view of a copy or of an immutable file does as soon as
// the original's files differ.
bool Store::current() const
{
    return !seen_ || filesOf(file_) == *seen_;
}

bool diskFull(fs::path const& path)
{
    // Less than this, and a transaction of one attempt with its WAL frames and
    // summaries may not fit.
    constexpr std::uint64_t kRoomNeeded = 1024 * 1024;
    // f_bavail leaves out the blocks reserved for the administrator and counts in units of
    // f_frsize: 200 blocks of 4096 bytes are 819200, less than the 1048576 asked for, so the disk
    // counts as full. When statvfs fails, the answer is no.
    struct statvfs disk {};
    return statvfs(path.parent_path().c_str(), &disk) == 0 &&
        static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize < kRoomNeeded;
}

// Gives the file a new name beside the old one, so that a fresh record can begin at the path. The
// result is the new path, or an empty one when the path holds no file or another than `identity`
// names, in which case nothing is moved.
fs::path Store::keepAside(
    fs::path const& path, std::optional<Identity> identity, std::chrono::system_clock::time_point now)
{
    std::optional<Identity> const current = identityOf(path);
    if (!current || (identity && *identity != *current))
        return {};
    std::string const base = path.string() + ".damaged-" + dateForName(now);
    try {
        for (int attempt = 1; attempt < 1000; ++attempt) {
            // The first try takes the plain name, the next ones end in -2, -3 and so on up to
            // -999. A taken name is found by the move itself, so two programs cannot settle on the
            // same one.
            fs::path const aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
            if (!moveWithoutReplacing(path, aside))
                continue;
            // The WAL holds the newest part of the damaged record: it goes along, named
            // so that SQLite finds it beside the kept file.
            for (char const* suffix : {"-wal", "-shm"}) {
                // Left where they are, these would stand beside the new database under the names
                // SQLite looks for, though they belong to the old one.
                fs::path const companion = path.string() + suffix;
                if (fs::exists(companion))
                    moveWithoutReplacing(companion, aside.string() + suffix);
            }
            return aside;
        }
    } catch (std::system_error const& error) {
        throw StoreError(
            Fault::Damaged, quoted(path) + " is damaged and cannot be moved aside (" + error.code().message() + ")");
    }
    throw StoreError(Fault::Damaged, quoted(path) + " is damaged and no free name is left to keep it aside");
}

// The insert gives no id, so SQLite picks one, and the session returned carries it. Later calls of
// append() find the session by that id.
Session Store::beginSession(std::string_view program, std::int64_t startedMs, std::string_view)
{
    try {
        connection_.prepare("INSERT INTO sessions (program, started_ms) VALUES (?1, ?2)")
            .bind(1, program)
            .bind(2, startedMs)
            .run();
        return {connection_.lastInsertId(), std::string(program), startedMs};
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::int64_t Store::append(Session const& session, Attempt const& attempt)
{
    try {
        // An attempt of a session that the record holds is one statement and its own
        // transaction: inside a transaction of several, SQLite copies every page the
        // statement changes aside, so that it alone could be undone. A clear since
        // the check fails the insert on the session's key, and the attempt then
        // goes in as below.
        sqlite::Statement& known = preparedOnce(sessionKnown_, connection_, kSessionKnown);
        known.bind(1, session.id);
        if (known.step()) {
            // A SELECT that is not finished holds its read snapshot, and a write from a snapshot
            // that another connection has moved past fails as busy.
            known.reset();
            try {
                insert(preparedOnce(insertAttempt_, connection_, kInsertAttempt), session, attempt, drills());
                return connection_.lastInsertId();
            } catch (sqlite::Error const& error) {
                // Compared with the extended code, because the primary one would also match other
                // broken constraints, which inserting the session again would not mend. Those go
                // on to the outer handler.
                if (error.code() != SQLITE_CONSTRAINT_FOREIGNKEY)
                    throw;
            }
        }
        sqlite::Transaction transaction(connection_);
        // The session goes in first, since the attempt's key refers to it. If another program has
        // added it since the question above, the insert leaves that row alone.
        insertSession(preparedOnce(insertSession_, connection_, kInsertSession), session);
        // When the first try failed, this is the same statement again; preparedOnce() resets it
        // and clears the values of that try.
        insert(preparedOnce(insertAttempt_, connection_, kInsertAttempt), session, attempt, drills());
        // Asked after the attempt's insert, as the session's insert may set it as well.
        std::int64_t const id = connection_.lastInsertId();
        transaction.commit();
        return id;
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

// Writes a run of attempts of one session in one transaction: after an error none of them is in
// the record, and there is one sync for the lot instead of one each. With no attempts the session
// alone is stored.
void Store::appendAll(Session const& session, std::vector<Attempt> const& attempts)
{
    try {
        sqlite::Transaction transaction(connection_);
        insertSession(preparedOnce(insertSession_, connection_, kInsertSession), session);
        sqlite::Statement& statement = preparedOnce(insertAttempt_, connection_, kInsertAttempt);
        for (Attempt const& attempt : attempts)
            insert(statement, session, attempt, drills());
        transaction.commit();
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

void Store::prepareWrites()
{
    // The writer only adds to the record, and the pages it adds to are few: a small
    // cache keeps its memory flat however large the record grows, where SQLite's own
    // would grow to 2 MiB.
    constexpr int kWriterCacheKiB = 64;
    try {
        // A negative size means KiB to SQLite, a positive one would mean pages. Preparing the
        // three statements here as well spares the first append() that work and lets a schema that
        // does not fit them fail now.
        connection_.exec("PRAGMA cache_size = -" + std::to_string(kWriterCacheKiB));
        preparedOnce(sessionKnown_, connection_, kSessionKnown);
        preparedOnce(insertSession_, connection_, kInsertSession);
        preparedOnce(insertAttempt_, connection_, kInsertAttempt);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

void Store::clear()
{
    try {
        // Both tables go whole, so no key can be left dangling; with the keys
        // checked, a record of a million attempts took seconds to clear.
        connection_.exec("PRAGMA foreign_keys = OFF");
        struct KeysBack {
            sqlite::Connection& connection;
            ~KeysBack() { sqlite3_exec(connection.handle(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr); }
        } const keysBack{connection_};
        sqlite::Transaction transaction(connection_);
        schema::forgetEverything(connection_);
        transaction.commit();
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

// Adds attempts that were kept outside the record, at most once for each batch name: the answer is
// false when the record has taken that batch already. The attempts, their sessions and the batch's
// name go in together or not at all, so a caller stopped halfway can offer the same batch again.
bool Store::appendWaiting(WaitingAttempts const& waiting)
{
    try {
        // The write lock is taken before the batch is looked up, so two programs with the same
        // batch cannot both find it new.
        sqlite::Transaction transaction(connection_);
        {
            sqlite::Statement taken = connection_.prepare("SELECT 1 FROM kept_batches WHERE batch = ?1");
            taken.bind(1, std::string_view(waiting.batch));
            if (taken.step())
                return false;
        }
        sqlite::Statement known = connection_.prepare("SELECT program, started_ms FROM sessions WHERE id = ?1");
        // One slot for each waiting session, filled when an attempt first needs it, so a session
        // without attempts is not written. The vector keeps its size, which keeps the references
        // returned below valid.
        std::vector<std::optional<Session>> sessions(waiting.sessions.size());
        auto const sessionOf = [&](std::size_t index) -> Session const& {
            // An index outside the batch throws std::out_of_range, which is not turned into a
            // StoreError here; the transaction rolls back on the way out.
            std::optional<Session>& stored = sessions.at(index);
            if (stored)
                return *stored;
            Session const& wanted = waiting.sessions[index];
            // An id above 0 was given by a record once, so it is kept if it can be. Other sessions
            // get an id below.
            if (wanted.id > 0) {
                known.reset();
                known.bind(1, wanted.id);
                bool const found = known.step();
                // If the batch has session 7 started at 1000 and the record's session 7 started at
                // 5000, they are two sessions, and the waiting one gets a new id. With the same
                // program and start they are one, and its attempts join it.
                if (!found || (known.text(0) == wanted.program && known.integer(1) == wanted.startedMs)) {
                    // Held as it was, or gone with a clearing of the record: it comes back.
                    insertSession(preparedOnce(insertSession_, connection_, kInsertSession), wanted);
                    return stored.emplace(wanted);
                }
            }
            // Never in the record, or the record holds another session of that id now.
            connection_.prepare("INSERT INTO sessions (program, started_ms) VALUES (?1, ?2)")
                .bind(1, std::string_view(wanted.program))
                .bind(2, wanted.startedMs)
                .run();
            // The slot keeps the new id, so later attempts of the same waiting session go to this
            // row and do not make another.
            return stored.emplace(Session{connection_.lastInsertId(), wanted.program, wanted.startedMs});
        };
        sqlite::Statement statement = connection_.prepare(kInsertAttempt);
        // Names of kind and outcome are stored even if this build does not know them. An entry's
        // own word on success goes first, and the drill list is the fallback.
        for (WaitingAttempts::Entry const& entry : waiting.attempts)
            insert(statement, sessionOf(entry.session), entry.kind, entry.outcome, entry.attempt,
                entry.success.value_or(
                    shell::isSuccess(drills(), AttemptKind{entry.kind}, shell::Outcome{entry.outcome})));
        // In the same transaction as the attempts: written earlier on its own, a crash could lose
        // them; written later, it could let them in twice.
        connection_.prepare("INSERT INTO kept_batches (batch) VALUES (?1)")
            .bind(1, std::string_view(waiting.batch))
            .run();
        transaction.commit();
        return true;
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

// Sums the summary kept for each session and kind, which has far fewer rows than the attempts. The
// sum of no rows is NULL, which coalesce turns into 0, so there is one row to read in either case.
std::int64_t Store::count(std::optional<std::string_view> program) const
{
    try {
        if (!program)
            return connection_.integer("SELECT coalesce(sum(attempts), 0) FROM session_kinds").value_or(0);
        sqlite::Statement statement =
            connection_.prepare("SELECT coalesce(sum(k.attempts), 0) FROM sessions s "
                                "JOIN session_kinds k ON k.session_id = s.id WHERE s.program = ?1");
        statement.bind(1, *program);
        statement.step();
        return statement.integer(0);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

// Works out the median of the day last opened, for which the single reaction times had to be kept
// until now, and empties the list for the next day.
void DayFolder::close()
{
    if (!days_.empty())
        days_.back().medianReactionMs = medianOf(reactions_);
    reactions_.clear();
}

// Attempts have to come in order of time, as just the last day is open for more: one that goes
// back to an earlier day would begin a second entry for it. The bounds of the open day are kept,
// so the calendar is asked when a day changes and not for each attempt.
void DayFolder::add(std::int64_t wallMs, std::optional<int> reactionMs, bool success)
{
    if (days_.empty() || wallMs < dayStart_ || wallMs >= dayEnd_) {
        close();
        Day const day = localDayOf(wallMs);
        dayStart_ = startOfLocalDay(day);
        // The next date is found on the calendar and its start in local time after that, so a day
        // of 23 or 25 hours gets its true end.
        dayEnd_ = startOfLocalDay(std::chrono::sys_days(day) + std::chrono::days(1));
        if (days_.empty() || days_.back().day != day)
            days_.push_back({.day = day});
    }
    DayFigures& figures = days_.back();
    ++figures.attempts;
    figures.successes += success ? 1 : 0;
    if (reactionMs)
        reactions_.push_back(*reactionMs);
}

// Closes the last day, which no later attempt has done, and hands the list over. The folder's list
// is moved from, so a folder serves for one run.
std::vector<DayFigures> DayFolder::finish()
{
    close();
    return std::move(days_);
}

namespace {

using DayNumber = std::int64_t;

// Tells a record that carries summaries by day from an older one read as it is. One table stands
// for the whole group of them.
bool hasDaySummaries(sqlite::Connection const& connection)
{
    return connection.integer("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'place_day_buckets'")
        .has_value();
}

// Holds one read transaction over the statements of a reading, unless its caller
// holds one already, so that they all read the record as it was at one moment.
class Reading {
public:
    explicit Reading(sqlite::Connection const& connection) : connection_(connection)
    {
        // SQLite is in autocommit when no transaction is open. If one is, a BEGIN would fail, and
        // the readings belong to the outer transaction anyway. This BEGIN takes no lock; the
        // snapshot is fixed by the first SELECT after it.
        if (sqlite3_get_autocommit(connection_.handle()) != 0) {
            sqlite::Statement begin = connection_.prepare("BEGIN");
            begin.run();
            open_ = true;
        }
    }
    ~Reading()
    {
        if (!open_)
            return;
        // An exception out of a destructor would end the program, and for a transaction that has
        // only read, a failed COMMIT loses nothing.
        try {
            sqlite::Statement end = connection_.prepare("COMMIT");
            end.run();
        } catch (sqlite::Error const&) {
        }
    }
    Reading(Reading const&) = delete;
    Reading& operator=(Reading const&) = delete;

private:
    sqlite::Connection const& connection_;
    bool open_ = false;
};

// Whose day summaries a reading sums: a place's, or those of a trainee in a place.
struct Slice {
    Place place;
    std::optional<std::string> trainee;
};

// The counts in increasing order of their values, those of one value added up.
std::vector<ValueCount> addedUp(std::vector<ValueCount> counts)
{
    std::sort(counts.begin(), counts.end(), [](ValueCount a, ValueCount b) { return a.value < b.value; });
    std::vector<ValueCount> merged;
    for (ValueCount const each : counts) {
        // The list is sorted, so equal values are neighbours: 3 twice, 1 once and 3 four times
        // become 1 once and 3 six times.
        if (!merged.empty() && merged.back().value == each.value)
            merged.back().count += each.count;
        else
            merged.push_back(each);
    }
    return merged;
}

// One row of a bucket summary: its slice, day and bucket, and the attempts and
// successes counted in it.
struct BucketRow {
    std::size_t slice = 0;
    DayNumber day = 0;
    std::int64_t bucket = 0;
    std::int64_t attempts = 0;
    std::int64_t successes = 0;
};

// The day summaries of the attempts of one kind in a set of slices.
class DaySummaries {
public:
    // `slices_` is declared before `reactionsOf_`, whose length is taken from it after the move.
    // The connection is held by reference and has to outlive the object.
    DaySummaries(sqlite::Connection const& connection, std::vector<Slice> slices, AttemptKind kind)
        : connection_(connection), slices_(std::move(slices)), kind_(kind), reactionsOf_(slices_.size())
    {
    }

    // Every bucket of the slices from `sinceDay` on, by day and bucket.
    std::vector<BucketRow> buckets(DayNumber sinceDay) const
    {
        std::vector<BucketRow> rows;
        for (std::size_t slice = 0; slice < slices_.size(); ++slice) {
            // Gives a query on place_day_buckets, or on trainee_day_buckets when the slice names a
            // trainee.
            sqlite::Statement statement = prepare(slice, "SELECT day, bucket, attempts, successes FROM ",
                "_day_buckets", " AND day >= ?4 ORDER BY day, bucket");
            statement.bind(4, sinceDay);
            while (statement.step())
                rows.push_back(
                    {slice, statement.integer(0), statement.integer(1), statement.integer(2), statement.integer(3)});
        }
        // Each slice came in order, but one after the other, so several of them have to be mixed
        // by day for callers that walk through the days. A single slice is in order already.
        if (slices_.size() > 1)
            std::stable_sort(rows.begin(), rows.end(), [](BucketRow const& a, BucketRow const& b) {
                return std::tie(a.day, a.bucket) < std::tie(b.day, b.bucket);
            });
        return rows;
    }

    // How many attempts of each reaction time in the buckets from `first` to `last`
    // the rows `from` name (a slice on a day each) counted, in increasing order.
    std::vector<ValueCount> reactions(std::vector<BucketRow const*> const& from, int first, int last) const
    {
        // `from` has one row for each bucket, so a slice and day can come up several times, while
        // one query reads all its wanted buckets. Without this list the day's counts would be
        // added once for each of them.
        std::vector<std::pair<std::size_t, DayNumber>> read;
        std::vector<ValueCount> values;
        for (BucketRow const* row : from) {
            if (row->bucket < first || row->bucket > last)
                continue;
            std::pair<std::size_t, DayNumber> const sliceDay{row->slice, row->day};
            if (std::find(read.begin(), read.end(), sliceDay) != read.end())
                continue;
            read.push_back(sliceDay);
            // One query for each slice, kept for its other days and for later calls, so that a
            // reading over many days prepares it once.
            std::optional<sqlite::Statement>& prepared = reactionsOf_[row->slice];
            if (!prepared)
                prepared = prepare(row->slice, "SELECT reaction_ms, attempts FROM ", "_day_reactions",
                    " AND day = ?4 AND reaction_ms BETWEEN ?6 AND ?7");
            sqlite::Statement& statement = *prepared;
            // A reset forgets every parameter.
            statement.reset();
            bindSlice(statement, row->slice);
            // Turns bucket numbers back into milliseconds, both ends included. Were the shift 4,
            // buckets 2 to 3 would cover 32 to 63: 2 << 4, and (3 + 1) << 4 less 1. The 64-bit
            // type leaves room for the shift.
            statement.bind(4, row->day)
                .bind(6, std::int64_t{first} << schema::kBucketShift)
                .bind(7, ((std::int64_t{last} + 1) << schema::kBucketShift) - 1);
            while (statement.step())
                values.push_back({statement.int32(0), statement.integer(1)});
        }
        return addedUp(std::move(values));
    }

private:
    // Builds and binds the part that is common to both queries: ?1 to ?3 and, for a trainee, ?5
    // belong to the slice. `rest` may use ?4 for the day and ?6 and ?7 for the range, which the
    // caller binds.
    sqlite::Statement prepare(std::size_t slice, char const* select, char const* table, char const* rest) const
    {
        Slice const& of = slices_[slice];
        std::string const sql = std::string(select) + (of.trainee ? "trainee" : "place") + table +
            " WHERE network = ?1 AND channel = ?2 AND kind = ?3" + (of.trainee ? " AND nickname = ?5" : "") + rest;
        sqlite::Statement statement = connection_.prepare(sql);
        bindSlice(statement, slice);
        return statement;
    }

    void bindSlice(sqlite::Statement& statement, std::size_t slice) const
    {
        Slice const& of = slices_[slice];
        statement.bind(1, std::string_view(of.place.network))
            .bind(2, std::string_view(of.place.channel))
            .bind(3, kind_.name);
        if (of.trainee)
            statement.bind(5, std::string_view(*of.trainee));
    }

    sqlite::Connection const& connection_;
    std::vector<Slice> slices_;
    AttemptKind kind_;
    // The query of each slice's reaction times, prepared once it is first asked.
    mutable std::vector<std::optional<sqlite::Statement>> reactionsOf_;
};

// The buckets of reaction times among `rows`, each once with the sum of its count.
std::vector<ValueCount> bucketsOf(std::vector<BucketRow const*> const& rows)
{
    std::vector<ValueCount> buckets;
    // Rows of kUntimedBucket are left out, as they have no place among the reaction times. Callers
    // still add their attempts and successes to the totals.
    for (BucketRow const* row : rows)
        if (row->bucket != schema::kUntimedBucket)
            buckets.push_back({static_cast<int>(row->bucket), row->attempts});
    return addedUp(std::move(buckets));
}

// The slices of a choice: its place, or every place of the record.
std::vector<Slice> slicesOf(Store const& store, Choice const& choice)
{
    if (choice.place)
        return {{*choice.place, choice.trainee}};
    std::vector<Slice> slices;
    // Without a chosen place, the figures are summed over all the places found now, so callers
    // that need one moment hold a Reading around this.
    for (Place& place : store.places())
        slices.push_back({std::move(place), choice.trainee});
    return slices;
}

} // namespace

std::vector<DayFigures> Store::days(AttemptKind kind, std::int64_t sinceMs, Choice const& choice) const
{
    // The start is widened to the whole local day that `sinceMs` falls in, so the first day listed
    // is complete. The older record's query below goes back to the start of the same day.
    DayNumber const sinceDay = numberOf(localDayOf(sinceMs));
    try {
        // Declared before the statements, so it ends after they are finalized, and the summaries
        // and the places come from one snapshot.
        Reading const reading(connection_);
        if (!hasDaySummaries(connection_)) {
            // A record of an older version, read as it is: its attempts one by one.
            sqlite::Statement rows =
                connection_.prepare("SELECT wall_ms, reaction_ms, success" + fromIndexOf(connection_, choice) +
                    " WHERE kind = ?1 AND wall_ms >= ?2" + conditionsOf(choice) + " ORDER BY wall_ms");
            rows.bind(1, kind.name).bind(2, startOfLocalDay(dayNumbered(sinceDay)));
            bindChoice(rows, choice);
            DayFolder days;
            while (rows.step())
                days.add(rows.integer(0), rows.optionalInt(1), rows.integer(2) != 0);
            return days.finish();
        }
        DaySummaries const summaries(connection_, slicesOf(*this, choice), kind);
        std::vector<BucketRow> const rows = summaries.buckets(sinceDay);
        std::vector<DayFigures> days;
        // The rows are sorted by day, so those of one day form a run, from whichever slices they
        // come. Days without attempts have no rows and are not in the result.
        for (auto first = rows.begin(); first != rows.end();) {
            auto const last =
                std::find_if(first, rows.end(), [&](BucketRow const& row) { return row.day != first->day; });
            DayFigures figures{.day = dayNumbered(first->day)};
            std::vector<BucketRow const*> ofDay;
            for (auto row = first; row != last; ++row) {
                figures.attempts += static_cast<int>(row->attempts);
                figures.successes += static_cast<int>(row->successes);
                // A pointer into `rows`, which does not change while the days are put together.
                ofDay.push_back(&*row);
            }
            // Buckets are enough for most of the day's attempts; the exact times are read just for
            // the bucket or two in which the median lies.
            figures.medianReactionMs = medianOfBuckets(
                bucketsOf(ofDay), [&](int low, int high) { return summaries.reactions(ofDay, low, high); });
            days.push_back(figures);
            first = last;
        }
        return days;
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::optional<Store::Extreme> Store::extreme(AttemptKind kind, Column column, bool highest, bool namedGoalOnly) const
{
    // A column's name cannot be a bound parameter, so it is put into the text; it comes from
    // columnName() and not from a caller's string.
    char const* const name = columnName(column);
    // Ordered by the column, an index finds the best at once.
    std::string const sql = std::string("SELECT ") + name +
        ", wall_ms FROM attempts WHERE kind = ?1 AND success = 1 AND " + name + " IS NOT NULL" +
        (namedGoalOnly ? " AND named_goal = 1" : "") + " ORDER BY " + name + (highest ? " DESC" : " ASC") +
        ", wall_ms, id LIMIT 1";
    try {
        sqlite::Statement row = connection_.prepare(sql);
        row.bind(1, kind.name);
        if (!row.step() || row.isNull(0))
            return std::nullopt;
        return Extreme{row.int32(0), row.integer(1)};
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::optional<Session> Store::latestSession(std::string_view program) const
{
    try {
        // The latest is the one with the highest id, whatever its start time says.
        sqlite::Statement row = connection_.prepare(
            "SELECT id, program, started_ms FROM sessions WHERE program = ?1 ORDER BY id DESC LIMIT 1");
        row.bind(1, program);
        if (!row.step())
            return std::nullopt;
        return Session{row.integer(0), row.text(1), row.integer(2)};
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

KindFigures Store::sessionFigures(AttemptKind kind, std::int64_t sessionId) const
{
    try {
        // The columns stand in the order that figuresOf() reads.
        sqlite::Statement rows =
            connection_.prepare("SELECT reaction_ms, success FROM attempts WHERE session_id = ?1 AND kind = ?2");
        rows.bind(1, sessionId).bind(2, kind.name);
        return figuresOf(rows, kind);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

KindFigures Store::figuresBefore(AttemptKind kind, std::int64_t sessionId) const
{
    // From the summaries of the whole record less the few attempts from the session
    // on, rather than from every attempt before it.
    try {
        KindFigures figures{.kind = kind};
        // The totals leave the session out in the query itself, because this summary is kept by
        // session. The counts of reaction times below are not, so there the later attempts have to
        // be taken off.
        sqlite::Statement totals = connection_.prepare("SELECT coalesce(sum(attempts), 0), coalesce(sum(successes), 0) "
                                                       "FROM session_kinds WHERE kind = ?1 AND session_id < ?2");
        totals.bind(1, kind.name).bind(2, sessionId);
        totals.step();
        figures.attempts = totals.int32(0);
        figures.successes = totals.int32(1);

        std::vector<int> later;
        sqlite::Statement laterRows = connection_.prepare(
            "SELECT reaction_ms FROM attempts WHERE kind = ?1 AND session_id >= ?2 AND reaction_ms IS NOT NULL");
        laterRows.bind(1, kind.name).bind(2, sessionId);
        while (laterRows.step())
            later.push_back(laterRows.int32(0));
        // Sorted like the counts, so that both lists are walked through once, side by side.
        std::sort(later.begin(), later.end());

        std::vector<ValueCount> counts;
        sqlite::Statement countRows = connection_.prepare(
            "SELECT reaction_ms, attempts FROM reaction_counts WHERE kind = ?1 ORDER BY reaction_ms");
        countRows.bind(1, kind.name);
        auto next = later.begin();
        while (countRows.step()) {
            int const value = countRows.int32(0);
            std::int64_t count = countRows.integer(1);
            // Passes the later times up to this value and takes off those equal to it. If 200 ms
            // was counted five times and the later times are 180, 200 and 200, then 180 is passed
            // over and three are left.
            for (; next != later.end() && *next <= value; ++next)
                count -= *next == value ? 1 : 0;
            // A time that occurred only in the later attempts is dropped, and the list stays in
            // increasing order for medianOfCounts().
            if (count > 0)
                counts.push_back({value, count});
        }
        figures.medianReactionMs = medianOfCounts(counts);
        return figures;
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

KindFigures Store::figuresBefore(AttemptKind kind, std::int64_t sessionId, Choice const& choice) const
{
    // Without a choice the summaries of the whole record answer, with no need to go through the
    // places.
    if (choice.everyAttempt())
        return figuresBefore(kind, sessionId);
    try {
        Reading const reading(connection_);
        // Ends in the middle of the WHERE clause, so that both queries below can add their own
        // bound on the session.
        std::string const chosen = fromIndexOf(connection_, choice) + " WHERE kind = ?1" + conditionsOf(choice);
        if (!hasDaySummaries(connection_)) {
            sqlite::Statement rows =
                connection_.prepare("SELECT reaction_ms, success" + chosen + " AND session_id < ?2");
            rows.bind(1, kind.name).bind(2, sessionId);
            bindChoice(rows, choice);
            return figuresOf(rows, kind);
        }
        // Every day's summary of the choice, less the attempts of the session and
        // after, which are few.
        DaySummaries const summaries(connection_, slicesOf(*this, choice), kind);
        // The lowest possible day number asks for all the days there are.
        std::vector<BucketRow> const rows = summaries.buckets(std::numeric_limits<DayNumber>::min());
        std::vector<BucketRow const*> all;
        KindFigures figures{.kind = kind};
        for (BucketRow const& row : rows) {
            figures.attempts += static_cast<int>(row.attempts);
            figures.successes += static_cast<int>(row.successes);
            // These rows tell reactions() later which slices and days to read.
            all.push_back(&row);
        }
        std::vector<ValueCount> buckets = bucketsOf(all);
        std::vector<int> later;
        sqlite::Statement laterRows =
            connection_.prepare("SELECT reaction_ms, success" + chosen + " AND session_id >= ?2");
        laterRows.bind(1, kind.name).bind(2, sessionId);
        bindChoice(laterRows, choice);
        while (laterRows.step()) {
            // The summaries count all attempts of the choice, so each one from the session on is
            // taken off again: from the totals here, and from its bucket if it has a time.
            --figures.attempts;
            figures.successes -= laterRows.integer(1) != 0 ? 1 : 0;
            if (laterRows.isNull(0))
                continue;
            later.push_back(laterRows.int32(0));
            // The same shift that reactions() undoes: a time lies in the bucket of its value
            // divided by that power of two, rounded down.
            int const bucket = later.back() >> schema::kBucketShift;
            // bucketsOf() returns the buckets sorted, so a binary search finds the one to lessen.
            auto const at = std::lower_bound(
                buckets.begin(), buckets.end(), bucket, [](ValueCount each, int value) { return each.value < value; });
            if (at != buckets.end() && at->value == bucket)
                --at->count;
        }
        // The exact values are read from the same summaries and so still hold the later attempts.
        // They have to lose the same ones as the buckets did, or the places worked out from the
        // buckets would fall on wrong values. A later time outside the range matches nothing.
        figures.medianReactionMs = medianOfBuckets(buckets, [&](int low, int high) {
            std::vector<ValueCount> values = summaries.reactions(all, low, high);
            for (int const value : later)
                for (ValueCount& each : values)
                    each.count -= each.value == value ? 1 : 0;
            return values;
        });
        return figures;
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::optional<double> Store::medianAttemptsPerSessionBefore(
    std::string_view program, AttemptKind kind, std::int64_t sessionId) const
{
    try {
        // The LEFT JOIN keeps sessions without an attempt of this kind and counts them as 0. Three
        // sessions with 10, 0 and 20 attempts have a median of 10, where leaving out the empty one
        // would give 15.
        sqlite::Statement rows =
            connection_.prepare("SELECT coalesce(k.attempts, 0) FROM sessions s LEFT JOIN session_kinds k "
                                "ON k.kind = ?1 AND k.session_id = s.id WHERE s.program = ?2 AND s.id < ?3");
        rows.bind(1, kind.name).bind(2, program).bind(3, sessionId);
        std::vector<int> counts;
        while (rows.step())
            counts.push_back(rows.int32(0));
        return medianOf(counts);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::int64_t Store::sessionsBefore(std::string_view program, std::int64_t sessionId) const
{
    try {
        // Counts sessions whether or not any attempt was made in them.
        sqlite::Statement row = connection_.prepare("SELECT count(*) FROM sessions WHERE program = ?1 AND id < ?2");
        row.bind(1, program).bind(2, sessionId);
        row.step();
        return row.integer(0);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::vector<StoredAttempt> Store::latest(std::optional<std::string_view> program, int limit, int offset) const
{
    std::vector<StoredAttempt> attempts;
    try {
        // Attempts come first in the join, newest first from the table itself, so that
        // the scan stops at the limit.
        std::string const sql = std::string("SELECT ") + kAttemptColumns +
            " FROM attempts a CROSS JOIN sessions s ON s.id = a.session_id" + (program ? " WHERE s.program = ?3" : "") +
            " ORDER BY a.id DESC LIMIT ?1 OFFSET ?2";
        sqlite::Statement rows = connection_.prepare(sql);
        rows.bind(1, limit).bind(2, offset);
        if (program)
            rows.bind(3, *program);
        // Rows with names this build does not know are dropped after the limit has been applied:
        // of ten rows with two unknown, eight come back. A shorter list is therefore no sign that
        // the record has no more.
        while (rows.step())
            if (std::optional<StoredAttempt> stored = attemptAt(rows, drills()))
                attempts.push_back(std::move(*stored));
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    return attempts;
}

// Hands over one attempt at a time in the order of ids, so a large record need not fit in memory.
// The query stays open while `each` runs, and with it the read snapshot; an exception from `each`
// ends both and goes on to the caller.
void Store::forEach(std::optional<std::string_view> program, std::function<void(StoredAttempt const&)> const& each,
    Choice const& choice) const
{
    try {
        // The bare 1 gives the optional conditions a WHERE to follow, since each begins with AND.
        std::string const sql = std::string("SELECT ") + kAttemptColumns +
            " FROM attempts a CROSS JOIN sessions s ON s.id = a.session_id WHERE 1" +
            (program ? " AND s.program = ?1" : "") + conditionsOf(choice, "a.") + " ORDER BY a.id";
        sqlite::Statement rows = connection_.prepare(sql);
        if (program)
            rows.bind(1, *program);
        bindChoice(rows, choice);
        while (rows.step())
            if (std::optional<StoredAttempt> stored = attemptAt(rows, drills()))
                each(*stored);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::vector<Place> Store::places() const
{
    std::vector<Place> places;
    try {
        // The attempts of such a record have no places of their own, so they all belong to one
        // default place, which is listed if there is any attempt at all.
        if (placedInMemory_) {
            if (connection_.integer("SELECT 1 FROM attempts LIMIT 1"))
                places.push_back({});
            return places;
        }
        // One step of an index per place, rather than a reading of every attempt: the
        // next channel on the same network, else the first of the next network.
        sqlite::Statement first =
            connection_.prepare("SELECT network, channel FROM attempts ORDER BY network, channel LIMIT 1");
        if (!first.step())
            return places;
        places.push_back({first.text(0), first.text(1)});
        // From a place on network a with channel x, the first query finds a with y. When a has no
        // greater channel, the second finds the first channel of the network after a. Strictly
        // greater skips all attempts of the place just found, and the loop ends when both find
        // nothing.
        sqlite::Statement sameNetwork = connection_.prepare(
            "SELECT channel FROM attempts WHERE network = ?1 AND channel > ?2 ORDER BY channel LIMIT 1");
        sqlite::Statement nextNetwork = connection_.prepare(
            "SELECT network, channel FROM attempts WHERE network > ?1 ORDER BY network, channel LIMIT 1");
        for (;;) {
            // A copy and not a reference, because push_back may move the vector's elements while
            // the name is still needed.
            Place const last = places.back();
            sameNetwork.reset();
            sameNetwork.bind(1, std::string_view(last.network)).bind(2, std::string_view(last.channel));
            if (sameNetwork.step()) {
                places.push_back({last.network, sameNetwork.text(0)});
                continue;
            }
            nextNetwork.reset();
            nextNetwork.bind(1, std::string_view(last.network));
            if (!nextNetwork.step())
                break;
            places.push_back({nextNetwork.text(0), nextNetwork.text(1)});
        }
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    return places;
}

// Lists each nickname once, in NOCASE order and with letter case ignored, for one place or for the
// whole record. The spelling is that of one of the trainee's attempts.
std::vector<std::string> Store::trainees(std::optional<Place> const& place) const
{
    std::vector<std::string> trainees;
    try {
        if (!hasIndex(connection_, kTraineeIndex)) {
            // A record of an older version, read as it is: one reading of every attempt.
            sqlite::Statement rows =
                connection_.prepare(std::string("SELECT nickname FROM attempts WHERE nickname <> ''") +
                    (place ? " AND network = ?1 AND channel = ?2" : "") +
                    " GROUP BY nickname COLLATE NOCASE ORDER BY nickname COLLATE NOCASE");
            if (place)
                rows.bind(1, std::string_view(place->network)).bind(2, std::string_view(place->channel));
            while (rows.step())
                trainees.push_back(rows.text(0));
            return trainees;
        }
        // One step of the index per trainee, and one more to ask whether they trained in the place.
        sqlite::Statement next = connection_.prepare(std::string("SELECT nickname FROM attempts INDEXED BY ") +
            kTraineeIndex + " WHERE nickname > ?1 COLLATE NOCASE ORDER BY nickname COLLATE NOCASE LIMIT 1");
        sqlite::Statement inPlace = connection_.prepare(std::string("SELECT 1 FROM attempts INDEXED BY ") +
            kTraineeIndex + " WHERE nickname = ?1 COLLATE NOCASE AND network = ?2 AND channel = ?3 LIMIT 1");
        std::string last;
        for (;;) {
            next.reset();
            next.bind(1, std::string_view(last));
            if (!next.step())
                break;
            // Moved on before the place is asked about, so a trainee who did not train there is
            // passed over and not found again. Each name has to be greater than the last, which
            // brings the loop to its end.
            last = next.text(0);
            if (place) {
                inPlace.reset();
                inPlace.bind(1, std::string_view(last))
                    .bind(2, std::string_view(place->network))
                    .bind(3, std::string_view(place->channel));
                if (!inPlace.step())
                    continue;
            }
            trainees.push_back(last);
        }
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    return trainees;
}

// The query sets no order, so callers that need one have to sort; the rows come as the plan yields
// them.
std::vector<ChosenAttempt> Store::chosen(AttemptKind kind, Choice const& choice) const
{
    std::vector<ChosenAttempt> chosen;
    try {
        sqlite::Statement rows = connection_.prepare("SELECT id, session_id, wall_ms, reaction_ms, success" +
            fromIndexOf(connection_, choice) + " WHERE kind = ?1" + conditionsOf(choice));
        rows.bind(1, kind.name);
        bindChoice(rows, choice);
        while (rows.step())
            chosen.push_back(
                {rows.integer(0), rows.integer(1), rows.integer(2), rows.optionalInt(3), rows.integer(4) != 0});
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    return chosen;
}

std::optional<Store::Extreme> Store::extreme(
    AttemptKind kind, Column column, bool highest, bool namedGoalOnly, Choice const& choice) const
{
    if (choice.everyAttempt())
        return extreme(kind, column, highest, namedGoalOnly);
    shell::BestDescription const best{
        .kind = kind, .column = column, .highest = highest, .namedGoalOnly = namedGoalOnly};
    try {
        // A table of kept bests answers for a single place. Without a place, or for a best that is
        // not kept, the attempts themselves are searched below.
        if (choice.place && schema::keepsBest(connection_, best)) {
            std::vector<Standing> const found =
                keptBests(*choice.place, best, choice.trainee, /*nobodyToo=*/true, /*limit=*/1);
            if (found.empty())
                return std::nullopt;
            return Extreme{found.front().value, found.front().wallMs};
        }
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    // The same order and ties as in the search without a choice, so both forms agree on which of
    // two equal attempts is the best.
    char const* const name = columnName(column);
    // From the chosen attempts, found by the choice's index: the index of the column
    // would walk past every better attempt of everyone else first.
    std::string const sql = std::string("SELECT ") + name + ", wall_ms" + fromIndexOf(connection_, choice) +
        " WHERE kind = ?1 AND success = 1 AND " + name + " IS NOT NULL" + (namedGoalOnly ? " AND named_goal = 1" : "") +
        conditionsOf(choice) + " ORDER BY " + name + (highest ? " DESC" : " ASC") + ", wall_ms, id LIMIT 1";
    try {
        sqlite::Statement row = connection_.prepare(sql);
        row.bind(1, kind.name);
        bindChoice(row, choice);
        if (!row.step() || row.isNull(0))
            return std::nullopt;
        return Extreme{row.int32(0), row.integer(1)};
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

// Reads the bests stored for one description, best first. The kind, column, direction and goal
// condition together name the list. SQLite's errors are left to the callers, which turn them into
// StoreErrors.
std::vector<Standing> Store::keptBests(Place const& place, shell::BestDescription const& best,
    std::optional<std::string_view> trainee, bool nobodyToo, int limit) const
{
    std::string const sql =
        "SELECT nickname, value, wall_ms, attempt_id FROM trainee_bests WHERE network = ?5 AND "
        "channel = ?6 AND kind = ?1 AND value_column = ?2 AND highest = ?3 AND named_goal_only = ?4";
    // Rows without a nickname are kept when `nobodyToo` is set. The order puts the best value
    // first, then the earlier time and then the lower id, and standings() sorts by the same rule.
    sqlite::Statement rows =
        connection_.prepare(sql + (trainee ? " AND nickname = ?7" : "") + (nobodyToo ? "" : " AND nickname <> ''") +
            " ORDER BY value" + (best.highest ? " DESC" : "") + ", wall_ms, attempt_id LIMIT ?8");
    rows.bind(1, best.kind.name)
        .bind(2, std::string_view(columnName(best.column)))
        .bind(3, best.highest ? 1 : 0)
        .bind(4, best.namedGoalOnly ? 1 : 0)
        .bind(5, std::string_view(place.network))
        .bind(6, std::string_view(place.channel))
        .bind(8, limit);
    // ?7 is in the text just when a trainee was asked for, so it is bound under the same
    // condition.
    if (trainee)
        rows.bind(7, *trainee);
    std::vector<Standing> found;
    while (rows.step())
        found.push_back({rows.text(0), rows.int32(1), rows.integer(2), rows.integer(3)});
    return found;
}

// Finds one trainee's best by searching the attempts, for descriptions that have no stored list.
// The nickname returned is spelled as in the winning attempt, which may differ in case from the
// one asked for. Errors go to the callers as SQLite's own.
std::optional<Standing> Store::bestAmongAttempts(
    Place const& place, shell::BestDescription const& best, std::string_view trainee) const
{
    std::string const column(columnName(best.column));
    std::string const where = " WHERE kind = ?1 AND success = 1 AND " + column + " IS NOT NULL" +
        (best.namedGoalOnly ? " AND named_goal = 1" : "") +
        " AND network = ?21 AND channel = ?22 AND nickname = ?23 COLLATE NOCASE";
    // The choice is built just to pick the index; the conditions are written out above, with the
    // same numbers for place and trainee as in conditionsOf().
    sqlite::Statement row = connection_.prepare("SELECT nickname, " + column + ", wall_ms, id" +
        fromIndexOf(connection_, Choice{.place = place, .trainee = std::string(trainee)}) + where + " ORDER BY " +
        column + (best.highest ? " DESC" : "") + ", wall_ms, id LIMIT 1");
    row.bind(1, best.kind.name)
        .bind(21, std::string_view(place.network))
        .bind(22, std::string_view(place.channel))
        .bind(23, trainee);
    if (!row.step())
        return std::nullopt;
    return Standing{row.text(0), row.int32(1), row.integer(2), row.integer(3)};
}

std::vector<Standing> Store::standings(Place const& place, shell::BestDescription const& best, int limit) const
{
    try {
        // The trainees and their bests come from several statements, and a write between them
        // could list somebody without the attempt that put them there.
        Reading const reading(connection_);
        if (schema::keepsBest(connection_, best))
            return keptBests(place, best, std::nullopt, /*nobodyToo=*/false, limit);
        std::vector<Standing> found;
        // One search for each trainee of the place; those who have no successful attempt with a
        // value in this column get no standing.
        for (std::string const& trainee : trainees(place))
            if (std::optional<Standing> standing = bestAmongAttempts(place, best, trainee))
                found.push_back(std::move(*standing));
        // In the order of the kept bests.
        std::sort(found.begin(), found.end(), [&](Standing const& a, Standing const& b) {
            // Higher or lower goes first as the description says. Two values of 250 at times 10
            // and 20 keep that order, and equal times are settled by the id.
            if (a.value != b.value)
                return best.highest ? a.value > b.value : a.value < b.value;
            return std::tie(a.wallMs, a.attemptId) < std::tie(b.wallMs, b.attemptId);
        });
        // A negative limit is raised to 0 before the cast, which would otherwise make it a huge
        // size.
        if (found.size() > static_cast<std::size_t>(std::max(0, limit)))
            found.resize(static_cast<std::size_t>(std::max(0, limit)));
        return found;
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::optional<Standing> Store::standingOf(
    Place const& place, shell::BestDescription const& best, std::string_view trainee) const
{
    try {
        if (schema::keepsBest(connection_, best)) {
            // Asks for one row of a named trainee; attempts without a nickname have no standing,
            // which the test below ensures for the other way as well.
            std::vector<Standing> const found = keptBests(place, best, trainee, /*nobodyToo=*/false, 1);
            return found.empty() ? std::nullopt : std::optional(found.front());
        }
        if (trainee.empty())
            return std::nullopt;
        return bestAmongAttempts(place, best, trainee);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

// Returns the attempts in the order of `ids`. An id that is not in the record, or whose names this
// build does not know, is left out, so positions in the result need not match those in the list.
std::vector<StoredAttempt> Store::attempts(std::vector<std::int64_t> const& ids) const
{
    std::vector<StoredAttempt> attempts;
    try {
        sqlite::Statement row = connection_.prepare(std::string("SELECT ") + kAttemptColumns +
            " FROM attempts a CROSS JOIN sessions s ON s.id = a.session_id WHERE a.id = ?1");
        for (std::int64_t const id : ids) {
            row.reset();
            row.bind(1, id);
            if (row.step())
                if (std::optional<StoredAttempt> stored = attemptAt(row, drills()))
                    attempts.push_back(std::move(*stored));
        }
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    return attempts;
}

std::optional<Session> Store::session(std::int64_t id) const
{
    try {
        sqlite::Statement row = connection_.prepare("SELECT id, program, started_ms FROM sessions WHERE id = ?1");
        row.bind(1, id);
        if (!row.step())
            return std::nullopt;
        return Session{row.integer(0), row.text(1), row.integer(2)};
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

} // namespace record

namespace record {

// Lets a caller put several readings on one snapshot. Calls may be nested, and the count tells the
// outermost, which alone begins a transaction and does so if none is open yet. Each successful
// call needs its endReading(); meanwhile a Reading finds the transaction open and leaves it alone.
void Store::beginReading() const
{
    try {
        if (readings_++ == 0 && sqlite3_get_autocommit(connection_.handle()) != 0) {
            connection_.prepare("BEGIN").run();
            // Says that the transaction was begun here. One that was open before is not for
            // endReading() to commit.
            readingBegun_ = true;
        }
    } catch (sqlite::Error const& error) {
        // The count went up before the failure; put back, it leaves the caller without a reading
        // to end.
        --readings_;
        throw faultOf(error, path_);
    }
}

void Store::endReading() const
{
    // Two begins and two ends take the count through 1, 2, 1 and 0, and just the last end goes
    // past this line. An end without a begin does nothing, and one over somebody else's
    // transaction leaves it open.
    if (readings_ == 0 || --readings_ > 0 || !readingBegun_)
        return;
    // Cleared before the COMMIT, so that a failure there does not make a later pair commit a
    // transaction it did not begin.
    readingBegun_ = false;
    try {
        connection_.prepare("COMMIT").run();
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::int64_t Store::countIn(AttemptKind kind, Choice const& choice) const
{
    try {
        // A place's counts are kept as attempts are written; a record of an older
        // version, read as it is, and any other choice count the chosen attempts.
        bool const counted = choice.place && !choice.trainee &&
            connection_.integer("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'place_kinds'")
                .has_value();
        // The conditions fit both tables, because a counted choice has just a place, and
        // place_kinds has network and channel columns of the same names.
        sqlite::Statement count =
            connection_.prepare((counted ? std::string("SELECT coalesce(sum(attempts), 0) FROM place_kinds")
                                         : "SELECT count(*)" + fromIndexOf(connection_, choice)) +
                " WHERE kind = ?1" + conditionsOf(choice));
        count.bind(1, kind.name);
        bindChoice(count, choice);
        return count.step() ? count.integer(0) : 0;
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::optional<std::int64_t> Store::latestSessionIn(AttemptKind kind, Choice const& choice) const
{
    try {
        sqlite::Statement row = connection_.prepare(
            "SELECT max(session_id)" + fromIndexOf(connection_, choice) + " WHERE kind = ?1" + conditionsOf(choice));
        row.bind(1, kind.name);
        bindChoice(row, choice);
        // max() over no rows gives one row that holds NULL, so the test of the column is what
        // finds out that nothing was chosen.
        if (!row.step() || row.isNull(0))
            return std::nullopt;
        return row.integer(0);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

KindFigures Store::sessionFiguresIn(AttemptKind kind, std::int64_t sessionId, Choice const& choice) const
{
    try {
        // The columns are those figuresOf() expects. The session's condition narrows the choice
        // further, so the result can be empty for a session that others had.
        sqlite::Statement rows = connection_.prepare("SELECT reaction_ms, success" + fromIndexOf(connection_, choice) +
            " WHERE kind = ?1 AND session_id = ?2" + conditionsOf(choice));
        rows.bind(1, kind.name).bind(2, sessionId);
        bindChoice(rows, choice);
        return figuresOf(rows, kind);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

std::vector<StoredAttempt> Store::latestIn(std::vector<AttemptKind> const& kinds, Choice const& choice, int limit) const
{
    // The newest of each kind, which the choice's index yields session by session,
    // then merged.
    std::vector<std::int64_t> ids;
    try {
        sqlite::Statement rows = connection_.prepare("SELECT id" + fromIndexOf(connection_, choice) +
            " WHERE kind = ?1" + conditionsOf(choice) + " ORDER BY session_id DESC, id DESC LIMIT ?2");
        // The statement is used again for each kind, and the reset drops the choice's values too,
        // so all of them are bound anew.
        for (AttemptKind const kind : kinds) {
            rows.reset();
            rows.bind(1, kind.name).bind(2, limit);
            bindChoice(rows, choice);
            while (rows.step())
                ids.push_back(rows.integer(0));
        }
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    // Each kind gave up to `limit` ids, so the newest over all kinds are among them. With a limit
    // of 5 and two kinds, up to ten ids are sorted and the five highest kept.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    if (ids.size() > static_cast<std::size_t>(limit))
        ids.resize(static_cast<std::size_t>(limit));
    // The full rows are read for the ids that are left, not for all that were gathered; attempts()
    // keeps their order, newest first.
    return attempts(ids);
}

// Counts attempts and successes for each place since a moment, over several kinds together. A
// place without such attempts has no entry, so callers cannot expect one for each place they know.
std::vector<PlaceFigures> Store::figuresSince(std::int64_t sinceMs, std::vector<AttemptKind> const& kinds) const
{
    std::vector<PlaceFigures> figures;
    // No kinds means no attempts, and the query is not needed to say so.
    if (kinds.empty())
        return figures;
    std::string sql = "SELECT network, channel, count(*), sum(success) FROM attempts WHERE wall_ms >= ?1 AND kind IN (";
    // ?1 is the time, so the kinds begin at ?2: three of them give "?2, ?3, ?4". The loop that
    // binds them uses the same at + 2. The names themselves are bound, not written into the text.
    for (std::size_t at = 0; at < kinds.size(); ++at)
        sql += (at > 0 ? ", ?" : "?") + std::to_string(at + 2);
    try {
        sqlite::Statement rows = connection_.prepare(sql + ") GROUP BY network, channel");
        rows.bind(1, sinceMs);
        for (std::size_t at = 0; at < kinds.size(); ++at)
            rows.bind(static_cast<int>(at + 2), kinds[at].name);
        while (rows.step())
            figures.push_back({{rows.text(0), rows.text(1)}, rows.integer(2), rows.integer(3)});
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    return figures;
}

std::int64_t Store::lastId() const
{
    try {
        // An empty record has no highest id; 0 then serves as a start for whoseBetween(), which
        // looks for ids above it.
        return connection_.integer("SELECT max(id) FROM attempts").value_or(0);
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
}

// `after` is left out and `until` is included: 10 and 12 give attempts 11 and 12. A caller that
// passes the last `until` as the next `after` gets neither a gap nor a repeat. Ids in the range
// that have no attempt are passed over.
std::vector<Whose> Store::whoseBetween(std::int64_t after, std::int64_t until) const
{
    std::vector<Whose> whose;
    try {
        // The table in the order of its ids: every index would read a place's attempts
        // out of that order.
        sqlite::Statement rows = connection_.prepare(
            "SELECT id, network, channel, nickname FROM attempts NOT INDEXED WHERE id > ?1 AND id <= ?2 ORDER BY id");
        rows.bind(1, after).bind(2, until);
        while (rows.step())
            whose.push_back({rows.integer(0), {rows.text(1), rows.text(2)}, rows.text(3)});
    } catch (sqlite::Error const& error) {
        throw faultOf(error, path_);
    }
    return whose;
}

} // namespace record
