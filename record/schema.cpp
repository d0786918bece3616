#include "schema.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace record::schema {

namespace {

// Version 1: a session is one run of a program; an attempt keeps every field of the
// drill's value, with its kind and outcome by their stable names.
constexpr char const* kVersion1 = R"(
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    program TEXT NOT NULL,
    started_ms INTEGER NOT NULL
);
CREATE TABLE attempts (
    id INTEGER PRIMARY KEY,
    session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    outcome TEXT NOT NULL,
    reaction_ms INTEGER,
    second_ms INTEGER,
    move TEXT NOT NULL DEFAULT '',
    streak INTEGER,
    named_goal INTEGER,
    wall_ms INTEGER NOT NULL,
    period_ms INTEGER NOT NULL,
    time_option INTEGER NOT NULL,
    nickname TEXT NOT NULL
);
)";

// Version 2: what scorebook asks for. Whether an attempt succeeded is kept beside
// its outcome, so that success rates add up in SQL, and the queries by kind, day,
// session and best have indexes that hold what they read.
constexpr char const* kVersion2 = R"(
ALTER TABLE attempts ADD COLUMN success INTEGER NOT NULL DEFAULT 0;
UPDATE attempts SET success = 1 WHERE (kind = 'follow' AND outcome = 'followed')
    OR (kind = 'catch' AND outcome = 'caught') OR (kind = 'hit' AND outcome = 'hits')
    OR (kind = 'attack' AND outcome = 'scores') OR (kind = 'save' AND outcome IN ('blocked', 'pass'));
CREATE INDEX attempts_by_kind_and_time ON attempts (kind, wall_ms, reaction_ms, success);
CREATE INDEX attempts_by_kind_and_session ON attempts (kind, session_id, reaction_ms, success);
CREATE INDEX attempts_by_session ON attempts (session_id, kind);
CREATE INDEX attempts_by_reaction ON attempts (kind, success, reaction_ms);
CREATE INDEX attempts_by_second ON attempts (kind, success, second_ms);
CREATE INDEX attempts_by_streak ON attempts (kind, success, streak);
CREATE INDEX sessions_by_program ON sessions (program, id);
)";

// The summaries of version 3, in the schema `in` ("main" or "temp"): the attempts
// and successes of each kind in each session, and how many attempts of each kind had
// each reaction time. scorebook reads its counts, rates and medians over the whole
// record from them, so that a record of millions reads as fast as a small one.
std::string summaries(std::string const& in)
{
    return "CREATE TABLE " + in + R"(.session_kinds (
    session_id INTEGER NOT NULL,
    kind TEXT NOT NULL,
    attempts INTEGER NOT NULL,
    successes INTEGER NOT NULL,
    PRIMARY KEY (kind, session_id)
) WITHOUT ROWID;
CREATE INDEX )" +
        in +
        R"(.session_kinds_by_session ON session_kinds (session_id, attempts);
CREATE TABLE )" +
        in +
        R"(.reaction_counts (
    kind TEXT NOT NULL,
    reaction_ms INTEGER NOT NULL,
    attempts INTEGER NOT NULL,
    PRIMARY KEY (kind, reaction_ms)
) WITHOUT ROWID;
INSERT INTO )" +
        in +
        R"(.session_kinds SELECT session_id, kind, count(*), sum(success) FROM attempts GROUP BY kind, session_id;
INSERT INTO )" +
        in +
        R"(.reaction_counts SELECT kind, reaction_ms, count(*) FROM attempts WHERE reaction_ms IS NOT NULL
    GROUP BY kind, reaction_ms;
)";
}

// Triggers keep the summaries in the transaction that changes the attempts, so they
// cannot disagree with them.
constexpr char const* kSummaryTriggers = R"(
CREATE TRIGGER attempts_counted AFTER INSERT ON attempts BEGIN
    INSERT INTO session_kinds VALUES (NEW.session_id, NEW.kind, 1, NEW.success)
        ON CONFLICT (kind, session_id) DO UPDATE SET attempts = attempts + 1, successes = successes + excluded.successes;
    INSERT INTO reaction_counts SELECT NEW.kind, NEW.reaction_ms, 1 WHERE NEW.reaction_ms IS NOT NULL
        ON CONFLICT (kind, reaction_ms) DO UPDATE SET attempts = attempts + 1;
END;
CREATE TRIGGER attempts_uncounted AFTER DELETE ON attempts BEGIN
    UPDATE session_kinds SET attempts = attempts - 1, successes = successes - OLD.success
        WHERE kind = OLD.kind AND session_id = OLD.session_id;
    DELETE FROM session_kinds WHERE kind = OLD.kind AND session_id = OLD.session_id AND attempts <= 0;
    UPDATE reaction_counts SET attempts = attempts - 1 WHERE kind = OLD.kind AND reaction_ms = OLD.reaction_ms;
    DELETE FROM reaction_counts WHERE kind = OLD.kind AND reaction_ms = OLD.reaction_ms AND attempts <= 0;
END;
CREATE TRIGGER attempts_recounted AFTER UPDATE OF session_id, kind, reaction_ms, success ON attempts BEGIN
    UPDATE session_kinds SET attempts = attempts - 1, successes = successes - OLD.success
        WHERE kind = OLD.kind AND session_id = OLD.session_id;
    DELETE FROM session_kinds WHERE kind = OLD.kind AND session_id = OLD.session_id AND attempts <= 0;
    UPDATE reaction_counts SET attempts = attempts - 1 WHERE kind = OLD.kind AND reaction_ms = OLD.reaction_ms;
    DELETE FROM reaction_counts WHERE kind = OLD.kind AND reaction_ms = OLD.reaction_ms AND attempts <= 0;
    INSERT INTO session_kinds VALUES (NEW.session_id, NEW.kind, 1, NEW.success)
        ON CONFLICT (kind, session_id) DO UPDATE SET attempts = attempts + 1, successes = successes + excluded.successes;
    INSERT INTO reaction_counts SELECT NEW.kind, NEW.reaction_ms, 1 WHERE NEW.reaction_ms IS NOT NULL
        ON CONFLICT (kind, reaction_ms) DO UPDATE SET attempts = attempts + 1;
END;
)";

std::string const kVersion3 = summaries("main") + kSummaryTriggers;

std::string const kSteps[] = {kVersion1, kVersion2, kVersion3};

int versionOf(sqlite::Connection const& connection)
{
    return static_cast<int>(connection.integer("PRAGMA user_version").value_or(0));
}

bool hasColumn(sqlite::Connection const& connection, std::string_view table, std::string_view column)
{
    sqlite::Statement row = connection.prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
    row.bind(1, table).bind(2, column);
    return row.step();
}

// Version 4: a host plays in many channels on many networks, and each attempt says
// where it was played; attempts made before, in windows, were played nowhere. A file
// whose version was set back may have the columns already. (The index of places that
// version 4 made is replaced by those of version 5.)
void addPlaces(sqlite::Connection& connection)
{
    for (char const* column : {"network", "channel"})
        if (!hasColumn(connection, "attempts", column))
            connection.exec(std::string("ALTER TABLE attempts ADD COLUMN ") + column + " TEXT NOT NULL DEFAULT ''");
}

// Version 5: scorebook shows the attempts of one place or one trainee of a host's
// record. Each of the two indexes holds everything that the figures of such a choice
// read, so that they come from the chosen attempts alone, however many others the
// record holds; trainees are told apart as IRC tells nicknames apart, whatever
// their case.
constexpr char const* kVersion5 = R"(
DROP INDEX IF EXISTS attempts_by_place;
CREATE INDEX IF NOT EXISTS attempts_in_place ON attempts (network, channel, kind, session_id, success, reaction_ms, wall_ms);
CREATE INDEX IF NOT EXISTS attempts_by_trainee ON attempts
    (nickname COLLATE NOCASE, network, channel, kind, session_id, success, reaction_ms, wall_ms);
)";

// Version 6: attempts that a program could not write before it ended wait beside the
// record in a file of their own, and the next program writes them in. The record keeps
// the name of each batch it has taken, in the transaction that takes it, so that a
// batch is taken once however a program ends.
constexpr char const* kVersion6 = "CREATE TABLE IF NOT EXISTS kept_batches (batch TEXT PRIMARY KEY) WITHOUT ROWID;";
// Version 7: the figures of each local day, kept as attempts are written, for each
// place and for each trainee in a place: what a chart of the last weeks, a channel's
// page and a trainee's figures read, however many attempts the record holds. A median
// cannot be summed from medians, so a day keeps how many attempts had each reaction
// time, to the millisecond; and so that its middle is found without reading each of
// those, how many fell in each bucket of 32 ms, with their successes. The day is the
// local day of the program that writes the attempt.
struct DaySummary {
    char const* table;
    // The columns that say whose attempts it sums, before the kind.
    char const* whose;
    // Whether it counts reaction times one by one rather than by bucket.
    bool byReaction;
};
constexpr DaySummary kDaySummaries[] = {
    {"place_day_buckets", "network, channel", false},
    {"place_day_reactions", "network, channel", true},
    {"trainee_day_buckets", "network, channel, nickname", false},
    {"trainee_day_reactions", "network, channel, nickname", true},
};

// The local day of an attempt's wall_ms as a day count since 1970-01-01 (`row` is
// NEW, OLD or empty for a plain query), and the bucket of its reaction time. A Julian
// day is never negative, so its cast rounds down as the count of days must, before
// 1970 as well.
std::string dayOf(std::string const& row)
{
    return "CAST(julianday(" + row + "wall_ms / 1000.0, 'unixepoch', 'localtime') + 0.5 AS INTEGER) - 2440588";
}

std::string bucketOf(std::string const& row)
{
    return "coalesce(" + row + "reaction_ms >> " + std::to_string(kBucketShift) + ", " +
        std::to_string(kUntimedBucket) + ")";
}

std::string tableOf(DaySummary const& summary)
{
    std::string const key =
        std::string(summary.whose) + ", kind, day, " + (summary.byReaction ? "reaction_ms" : "bucket");
    std::string columns = "network TEXT NOT NULL, channel TEXT NOT NULL, ";
    if (std::string_view(summary.whose).ends_with("nickname"))
        columns += "nickname TEXT NOT NULL COLLATE NOCASE, ";
    columns += "kind TEXT NOT NULL, day INTEGER NOT NULL, ";
    columns += summary.byReaction ? "reaction_ms INTEGER NOT NULL, attempts INTEGER NOT NULL, "
                                  : "bucket INTEGER NOT NULL, attempts INTEGER NOT NULL, successes INTEGER NOT NULL, ";
    return "CREATE TABLE " + std::string(summary.table) + " (" + columns + "PRIMARY KEY (" + key +
        ")) WITHOUT ROWID;\n";
}

// The values of the key of `row`'s summary row, and the key as a condition on it.
std::vector<std::pair<std::string, std::string>> keyOf(DaySummary const& summary, std::string const& row)
{
    std::vector<std::pair<std::string, std::string>> key{{"network", row + "network"}, {"channel", row + "channel"}};
    if (std::string_view(summary.whose).ends_with("nickname"))
        key.emplace_back("nickname", row + "nickname");
    key.emplace_back("kind", row + "kind");
    key.emplace_back("day", dayOf(row));
    if (summary.byReaction)
        key.emplace_back("reaction_ms", row + "reaction_ms");
    else
        key.emplace_back("bucket", bucketOf(row));
    return key;
}

std::string counted(DaySummary const& summary)
{
    std::string values;
    for (auto const& [column, value] : keyOf(summary, "NEW."))
        values += value + ", ";
    std::string const table = summary.table;
    if (summary.byReaction)
        return "INSERT INTO " + table + " SELECT " + values +
            "1 WHERE NEW.reaction_ms IS NOT NULL ON CONFLICT DO UPDATE SET attempts = attempts + 1;\n";
    return "INSERT INTO " + table + " VALUES (" + values +
        "1, NEW.success) ON CONFLICT DO UPDATE SET attempts = attempts + 1, successes = successes + "
        "excluded.successes;\n";
}

std::string uncounted(DaySummary const& summary)
{
    std::string where;
    for (auto const& [column, value] : keyOf(summary, "OLD."))
        where += (where.empty() ? " WHERE " : " AND ") + column + " = " + value;
    std::string const table = summary.table;
    return "UPDATE " + table + " SET attempts = attempts - 1" +
        (summary.byReaction ? "" : ", successes = successes - OLD.success") + where + ";\nDELETE FROM " + table +
        where + " AND attempts <= 0;\n";
}

// The triggers that keep the day summaries, as those of version 3 keep theirs.
std::string daySummaryTriggers()
{
    std::string count;
    std::string uncount;
    for (DaySummary const& summary : kDaySummaries) {
        count += counted(summary);
        uncount += uncounted(summary);
    }
    return "CREATE TRIGGER attempts_counted_by_day AFTER INSERT ON attempts BEGIN\n" + count +
        "END;\nCREATE TRIGGER attempts_uncounted_by_day AFTER DELETE ON attempts BEGIN\n" + uncount +
        "END;\nCREATE TRIGGER attempts_recounted_by_day AFTER UPDATE OF kind, reaction_ms, success, wall_ms, network, "
        "channel, nickname ON attempts BEGIN\n" +
        uncount + count + "END;\n";
}

// Fills the day summaries from the attempts in two readings of them: the trainees'
// reaction times and buckets, and then each place's from its trainees'.
void summariseDays(sqlite::Connection& connection)
{
    std::string const bucket = bucketOf("");
    connection.exec("INSERT INTO trainee_day_buckets SELECT network, channel, nickname, kind, " + dayOf("") + ", " +
        bucket +
        ", count(*), sum(success) FROM attempts GROUP BY network, channel, nickname COLLATE NOCASE, kind, 5, 6;\n"
        "INSERT INTO trainee_day_reactions SELECT network, channel, nickname, kind, " +
        dayOf("") +
        ", reaction_ms, count(*) FROM attempts WHERE reaction_ms IS NOT NULL "
        "GROUP BY network, channel, nickname COLLATE NOCASE, kind, 5, 6;\n"
        "INSERT INTO place_day_buckets SELECT network, channel, kind, day, bucket, sum(attempts), sum(successes) "
        "FROM trainee_day_buckets GROUP BY network, channel, kind, day, bucket;\n"
        "INSERT INTO place_day_reactions SELECT network, channel, kind, day, reaction_ms, sum(attempts) "
        "FROM trainee_day_reactions GROUP BY network, channel, kind, day, reaction_ms;\n");
}

// A file whose version was set back may have day summaries already; they are made
// afresh from its attempts.
void summariseByDay(sqlite::Connection& connection)
{
    connection.exec("DROP TRIGGER IF EXISTS attempts_counted_by_day; DROP TRIGGER IF EXISTS attempts_uncounted_by_day; "
                    "DROP TRIGGER IF EXISTS attempts_recounted_by_day");
    for (DaySummary const& summary : kDaySummaries)
        connection.exec("DROP TABLE IF EXISTS " + std::string(summary.table) + ";\n" + tableOf(summary));
    summariseDays(connection);
    connection.exec(daySummaryTriggers());
}

void step(sqlite::Connection& connection, int from)
{
    if (from < static_cast<int>(std::size(kSteps)))
        connection.exec(kSteps[from]);
    else if (from == 3)
        addPlaces(connection);
    else if (from == 4)
        connection.exec(kVersion5);
    else if (from == 5)
        connection.exec(kVersion6);
    else
        summariseByDay(connection);
}

static_assert(std::size(kSteps) + 4 == kCurrentVersion);

} // namespace

NewerSchema::NewerSchema(int version)
    : std::runtime_error(
          "the record was written by a newer version of the practice suite (schema " + std::to_string(version) + ")"),
      version_(version)
{
}

void createFirstSchema(sqlite::Connection& connection)
{
    sqlite::Transaction transaction(connection);
    connection.exec(kVersion1);
    connection.exec("PRAGMA user_version = 1");
    transaction.commit();
}

namespace {

Recognition recogniseNow(sqlite::Connection const& connection)
{
    auto const id = connection.integer("PRAGMA application_id").value_or(0);
    int const version = versionOf(connection);
    if (id == kApplicationId)
        return {Recognition::Record, version, {}};
    if (id != 0)
        return {
            Recognition::Foreign, version, "it belongs to another program (application id " + std::to_string(id) + ")"};
    // Before the application id, a record was known by its version and its tables; a
    // version beyond this build's is taken as a newer record, which is left alone all
    // the same.
    if (version > kCurrentVersion)
        return {Recognition::Record, version, {}};
    bool const anyTable =
        connection.integer("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")
            .value_or(0) > 0;
    if (version == 0 && !anyTable)
        return {Recognition::Empty, 0, {}};
    if (version > 0 && hasColumn(connection, "sessions", "program") && hasColumn(connection, "attempts", "nickname"))
        return {Recognition::Record, version, {}};
    return {Recognition::Foreign, version, "it is a database of another program"};
}

} // namespace

Recognition recognise(sqlite::Connection& connection)
{
    // One read transaction, so that a record that another program is making at the
    // same moment is seen either not yet begun or whole, never half made (its tables
    // there but not yet its version, which would pass for another program's file).
    connection.exec("BEGIN");
    try {
        Recognition found = recogniseNow(connection);
        connection.exec("COMMIT");
        return found;
    } catch (...) {
        try {
            connection.exec("ROLLBACK");
        } catch (sqlite::Error const&) {
        }
        throw;
    }
}

void migrate(sqlite::Connection& connection)
{
    // Most opens find the file up to date and take no write lock at all.
    auto const idOf = [&] { return connection.integer("PRAGMA application_id").value_or(0); };
    int version = versionOf(connection);
    if (version == kCurrentVersion && idOf() == kApplicationId)
        return;
    if (version > kCurrentVersion)
        throw NewerSchema(version);
    sqlite::Transaction transaction(connection);
    // Another program may have migrated the file since the first look.
    version = versionOf(connection);
    if (version > kCurrentVersion)
        throw NewerSchema(version);
    for (int from = version; from < kCurrentVersion; ++from)
        step(connection, from);
    connection.exec("PRAGMA user_version = " + std::to_string(kCurrentVersion) +
        "; PRAGMA application_id = " + std::to_string(kApplicationId));
    transaction.commit();
}

void forgetEverything(sqlite::Connection& connection)
{
    std::string forget =
        "DROP TRIGGER attempts_counted; DROP TRIGGER attempts_uncounted; DROP TRIGGER attempts_recounted;"
        "DROP TRIGGER attempts_counted_by_day; DROP TRIGGER attempts_uncounted_by_day; "
        "DROP TRIGGER attempts_recounted_by_day;"
        "DELETE FROM attempts; DELETE FROM sessions; DELETE FROM session_kinds; DELETE FROM reaction_counts;";
    for (DaySummary const& summary : kDaySummaries)
        forget += "DELETE FROM " + std::string(summary.table) + ";";
    connection.exec(forget);
    connection.exec(kSummaryTriggers);
    connection.exec(daySummaryTriggers());
}

void summariseInMemory(sqlite::Connection& connection)
{
    connection.exec("PRAGMA temp_store = MEMORY");
    connection.exec(summaries("temp"));
}

void placeInMemory(sqlite::Connection& connection)
{
    if (hasColumn(connection, "attempts", "network"))
        return;
    // A temporary view comes before the stored table of the same name.
    connection.exec("CREATE TEMP VIEW attempts AS SELECT *, '' AS network, '' AS channel FROM main.attempts");
}

} // namespace record::schema
