#include "schema.h"

#include "backend.h"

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

// Version 8: the best of each trainee in each place, for every best the drills
// declare: what the standings of a channel, !top and !best read, however many
// attempts the record holds. The record cannot know the drills, so the bests it keeps
// are rows of declared_bests, which a program adds to as it opens the record
// (keepBests below), and one set of triggers keeps trainee_bests for all of them.
//
// A best is the lowest or the highest (`highest`) of a column (`value_column`:
// reaction_ms, second_ms or streak) over the successful attempts of a kind, or only
// over those that named the goal (`named_goal_only`). Of equal values the one set
// first holds it: the earlier wall_ms, then the lower id. trainee_bests holds that
// attempt's value, time and id, and the nickname as it spelled it; trainees are told
// apart as IRC tells nicknames apart, whatever their case.
//
// A new attempt takes a trainee's best where it beats it. When the attempt that holds
// a best is deleted or changed, the trainee's best is found again among their
// attempts of the kind in the place.
//
// Beside them, so that a channel's page says how many attempts it holds without
// counting them, place_kinds keeps the attempts and successes of each kind in each
// place, as session_kinds does for each session.
constexpr char const* kVersion8 = R"(
DROP TRIGGER IF EXISTS attempts_bested;
DROP TRIGGER IF EXISTS attempts_unbested;
DROP TRIGGER IF EXISTS attempts_rebested;
DROP TRIGGER IF EXISTS attempts_changed_best;
DROP TRIGGER IF EXISTS attempts_counted_in_place;
DROP TRIGGER IF EXISTS attempts_uncounted_in_place;
DROP TRIGGER IF EXISTS attempts_recounted_in_place;
DROP TABLE IF EXISTS declared_bests;
DROP TABLE IF EXISTS trainee_bests;
DROP TABLE IF EXISTS place_kinds;
CREATE TABLE place_kinds (
    network TEXT NOT NULL,
    channel TEXT NOT NULL,
    kind TEXT NOT NULL,
    attempts INTEGER NOT NULL,
    successes INTEGER NOT NULL,
    PRIMARY KEY (network, channel, kind)
) WITHOUT ROWID;
INSERT INTO place_kinds SELECT network, channel, kind, count(*), sum(success) FROM attempts
    GROUP BY network, channel, kind;
CREATE TABLE declared_bests (
    kind TEXT NOT NULL,
    value_column TEXT NOT NULL CHECK (value_column IN ('reaction_ms', 'second_ms', 'streak')),
    highest INTEGER NOT NULL CHECK (highest IN (0, 1)),
    named_goal_only INTEGER NOT NULL CHECK (named_goal_only IN (0, 1)),
    PRIMARY KEY (kind, value_column, highest, named_goal_only)
) WITHOUT ROWID;
CREATE TABLE trainee_bests (
    network TEXT NOT NULL,
    channel TEXT NOT NULL,
    kind TEXT NOT NULL,
    nickname TEXT NOT NULL COLLATE NOCASE,
    value_column TEXT NOT NULL,
    highest INTEGER NOT NULL,
    named_goal_only INTEGER NOT NULL,
    value INTEGER NOT NULL,
    wall_ms INTEGER NOT NULL,
    attempt_id INTEGER NOT NULL,
    PRIMARY KEY (network, channel, kind, nickname, value_column, highest, named_goal_only)
) WITHOUT ROWID;
)";

constexpr char const* kPlaceKindTriggers = R"(
CREATE TRIGGER attempts_counted_in_place AFTER INSERT ON attempts BEGIN
    INSERT INTO place_kinds VALUES (NEW.network, NEW.channel, NEW.kind, 1, NEW.success)
        ON CONFLICT (network, channel, kind) DO UPDATE SET attempts = attempts + 1,
            successes = successes + excluded.successes;
END;
CREATE TRIGGER attempts_uncounted_in_place AFTER DELETE ON attempts BEGIN
    UPDATE place_kinds SET attempts = attempts - 1, successes = successes - OLD.success
        WHERE network = OLD.network AND channel = OLD.channel AND kind = OLD.kind;
    DELETE FROM place_kinds WHERE network = OLD.network AND channel = OLD.channel AND kind = OLD.kind
        AND attempts <= 0;
END;
CREATE TRIGGER attempts_recounted_in_place AFTER UPDATE OF network, channel, kind, success ON attempts BEGIN
    UPDATE place_kinds SET attempts = attempts - 1, successes = successes - OLD.success
        WHERE network = OLD.network AND channel = OLD.channel AND kind = OLD.kind;
    DELETE FROM place_kinds WHERE network = OLD.network AND channel = OLD.channel AND kind = OLD.kind
        AND attempts <= 0;
    INSERT INTO place_kinds VALUES (NEW.network, NEW.channel, NEW.kind, 1, NEW.success)
        ON CONFLICT (network, channel, kind) DO UPDATE SET attempts = attempts + 1,
            successes = successes + excluded.successes;
END;
)";

// The value that declared best `b` takes of the attempt `row` ("NEW.", "OLD.", "a.").
std::string bestValueOf(std::string const& row)
{
    return "CASE b.value_column WHEN 'reaction_ms' THEN " + row + "reaction_ms WHEN 'second_ms' THEN " + row +
        "second_ms ELSE " + row + "streak END";
}

// Whether the attempt `row` counts towards declared best `b`.
std::string countsTowards(std::string const& row)
{
    return row + "success = 1 AND (b.named_goal_only = 0 OR " + row + "named_goal = 1) AND " + bestValueOf(row) +
        " IS NOT NULL";
}

constexpr char const* kBestColumns = "(network, channel, kind, nickname, value_column, highest, named_goal_only, "
                                     "value, wall_ms, attempt_id)";
constexpr char const* kBestKey = "(network, channel, kind, nickname, value_column, highest, named_goal_only)";

std::string bestRowOf(std::string const& row)
{
    return "SELECT " + row + "network, " + row + "channel, " + row + "kind, " + row +
        "nickname, b.value_column, b.highest, b.named_goal_only, " + bestValueOf(row) + ", " + row + "wall_ms, " + row +
        "id";
}

// Offers the attempts `from` selects (as `row`, beside the declared best b of their
// kind) to the trainees' bests: each takes a best it beats, so that the outcome is
// the same in whatever order they come.
std::string offered(std::string const& row, std::string const& from)
{
    return "INSERT INTO trainee_bests " + std::string(kBestColumns) + " " + bestRowOf(row) + from + " AND " +
        countsTowards(row) + " ON CONFLICT " + kBestKey +
        " DO UPDATE SET nickname = excluded.nickname, value = excluded.value, wall_ms = excluded.wall_ms, "
        "attempt_id = excluded.attempt_id WHERE CASE WHEN excluded.value <> trainee_bests.value "
        "THEN (excluded.value > trainee_bests.value) = (trainee_bests.highest = 1) "
        "ELSE excluded.wall_ms < trainee_bests.wall_ms "
        "OR (excluded.wall_ms = trainee_bests.wall_ms AND excluded.attempt_id < trainee_bests.attempt_id) END;\n";
}

// Whether OLD holds one of its trainee's bests.
constexpr char const* kHeldByOld =
    "EXISTS (SELECT 1 FROM trainee_bests WHERE network = OLD.network AND channel = "
    "OLD.channel AND kind = OLD.kind AND nickname = OLD.nickname AND attempt_id = OLD.id)";

// The bests that OLD held go, and are found again among its trainee's attempts of the
// kind in the place: all of them are offered, and only the bests that went can take
// one, since every other best is held by the best attempt there already.
std::string bestsFoundAgain()
{
    return "DELETE FROM trainee_bests WHERE network = OLD.network AND channel = OLD.channel AND kind = OLD.kind "
           "AND nickname = OLD.nickname AND attempt_id = OLD.id;\n" +
        offered("a.",
            " FROM declared_bests b JOIN attempts a ON a.kind = b.kind WHERE b.kind = OLD.kind AND a.network = "
            "OLD.network AND a.channel = OLD.channel AND a.nickname = OLD.nickname COLLATE NOCASE");
}

// The triggers that keep the trainees' bests.
std::string bestTriggers()
{
    std::string const ofNew = " FROM declared_bests b WHERE b.kind = NEW.kind";
    std::string const columns = "network, channel, kind, nickname, success, reaction_ms, second_ms, streak, "
                                "named_goal, wall_ms";
    return "CREATE TRIGGER attempts_bested AFTER INSERT ON attempts BEGIN\n" + offered("NEW.", ofNew) +
        "END;\nCREATE TRIGGER attempts_unbested AFTER DELETE ON attempts WHEN " + kHeldByOld + " BEGIN\n" +
        bestsFoundAgain() + "END;\nCREATE TRIGGER attempts_changed_best AFTER UPDATE OF " + columns +
        " ON attempts WHEN " + kHeldByOld + " BEGIN\n" + bestsFoundAgain() +
        "END;\nCREATE TRIGGER attempts_rebested AFTER UPDATE OF " + columns + " ON attempts BEGIN\n" +
        offered("NEW.", ofNew) + "END;\n";
}

constexpr char const* kVersion8TriggerNames[] = {"attempts_bested", "attempts_unbested", "attempts_changed_best",
    "attempts_rebested", "attempts_counted_in_place", "attempts_uncounted_in_place", "attempts_recounted_in_place"};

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
    else if (from == 6)
        summariseByDay(connection);
    else
        connection.exec(kVersion8 + std::string(kPlaceKindTriggers) + bestTriggers());
}

static_assert(std::size(kSteps) + 5 == kCurrentVersion);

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
    // Every trigger goes first: with any left on the attempts, SQLite deletes them one
    // by one.
    std::string forget =
        "DROP TRIGGER attempts_counted; DROP TRIGGER attempts_uncounted; DROP TRIGGER attempts_recounted;"
        "DROP TRIGGER attempts_counted_by_day; DROP TRIGGER attempts_uncounted_by_day; "
        "DROP TRIGGER attempts_recounted_by_day;";
    for (char const* trigger : kVersion8TriggerNames)
        forget += "DROP TRIGGER " + std::string(trigger) + ";";
    forget += "DELETE FROM attempts; DELETE FROM sessions; DELETE FROM session_kinds; DELETE FROM reaction_counts;";
    for (DaySummary const& summary : kDaySummaries)
        forget += "DELETE FROM " + std::string(summary.table) + ";";
    // The bests declared stay: they are the drills', not the attempts'.
    forget += "DELETE FROM trainee_bests; DELETE FROM place_kinds;";
    connection.exec(forget);
    connection.exec(kSummaryTriggers);
    connection.exec(daySummaryTriggers());
    connection.exec(kPlaceKindTriggers);
    connection.exec(bestTriggers());
}

namespace {

void bindBest(sqlite::Statement& statement, shell::BestDescription const& best)
{
    statement.bind(1, best.kind.name)
        .bind(2, std::string_view(columnName(best.column)))
        .bind(3, best.highest ? 1 : 0)
        .bind(4, best.namedGoalOnly ? 1 : 0);
}

constexpr char const* kIsDeclared = "SELECT 1 FROM declared_bests WHERE kind = ?1 AND value_column = ?2 AND highest = "
                                    "?3 AND named_goal_only = ?4";

} // namespace

bool keepsBest(sqlite::Connection const& connection, shell::BestDescription const& best)
{
    if (!connection.integer("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'declared_bests'"))
        return false;
    sqlite::Statement declared = connection.prepare(kIsDeclared);
    bindBest(declared, best);
    return declared.step();
}

void keepBests(sqlite::Connection& connection, shell::DrillList drills)
{
    auto const undeclared = [&] {
        std::vector<shell::BestDescription const*> missing;
        for (shell::DrillDescription const* drill : drills)
            for (shell::BestDescription const& best : drill->bests)
                if (!keepsBest(connection, best))
                    missing.push_back(&best);
        return missing;
    };
    // Most opens find every best declared and take no write lock at all.
    if (undeclared().empty())
        return;
    sqlite::Transaction transaction(connection);
    sqlite::Statement declare = connection.prepare("INSERT OR IGNORE INTO declared_bests VALUES (?1, ?2, ?3, ?4)");
    sqlite::Statement fill = connection.prepare(offered("a.",
        " FROM declared_bests b JOIN attempts a ON a.kind = b.kind WHERE b.kind = ?1 AND b.value_column = ?2 AND "
        "b.highest = ?3 AND b.named_goal_only = ?4"));
    // Another program may have declared them since the first look.
    for (shell::BestDescription const* best : undeclared()) {
        declare.reset();
        bindBest(declare, *best);
        declare.run();
        fill.reset();
        bindBest(fill, *best);
        fill.run();
    }
    transaction.commit();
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
