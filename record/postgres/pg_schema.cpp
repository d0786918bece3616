/*
 * Makes the record's tables in PostgreSQL and tells whether a database already holds them. A
 * trigger on attempts adds each statement's rows to the counts, the daily reactions and the bests,
 * so the summaries change in the same transaction as the attempts. migrate() relies on recognise()
 * before and after taking its lock; knowBests() needs the tables made, and fills best_kinds, which
 * the trigger joins to find the bests to keep. Reaction buckets are 32 ms wide: 250 >> 5 is 7,
 * which spans 224 to 255 ms, and an attempt without a reaction goes to bucket -2147483648.
 */
#include "pg_schema.h"

#include "backend.h"
#include "schema.h"

#include <algorithm>
#include <vector>

namespace record::postgres::schema {

namespace {

// Every text a query compares or orders is compared byte by byte, as SQLite does,
// whatever the database's own collation.
constexpr char const* kVersion1 = R"(
CREATE TABLE record (application text NOT NULL, version integer NOT NULL);
CREATE TABLE sessions (
    id bigserial PRIMARY KEY,
    key text COLLATE "C" UNIQUE,
    program text COLLATE "C" NOT NULL,
    started_ms bigint NOT NULL
);
CREATE INDEX sessions_by_program ON sessions (program, id);
-- An attempt keeps every field of the drill's value, whether it succeeded, the local
-- day of the program that wrote it, its trainee as the record tells trainees apart
-- (the nickname with its ASCII letters in lower case), and the key that the writing
-- program made for it, so that a write retried after a lost answer stores it once.
CREATE TABLE attempts (
    id bigserial PRIMARY KEY,
    key text COLLATE "C" UNIQUE,
    session_id bigint NOT NULL REFERENCES sessions (id) ON DELETE CASCADE,
    kind text COLLATE "C" NOT NULL,
    outcome text COLLATE "C" NOT NULL,
    success boolean NOT NULL,
    reaction_ms integer,
    second_ms integer,
    move text NOT NULL,
    streak integer,
    named_goal boolean,
    wall_ms bigint NOT NULL,
    day integer NOT NULL,
    period_ms integer NOT NULL,
    time_option boolean NOT NULL,
    nickname text COLLATE "C" NOT NULL,
    trainee text COLLATE "C" NOT NULL,
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL
);
CREATE INDEX attempts_by_session ON attempts (session_id, kind);
CREATE INDEX attempts_by_kind_and_session ON attempts (kind, session_id);
CREATE INDEX attempts_in_place ON attempts (network, channel, kind, session_id, id);
CREATE INDEX attempts_by_trainee ON attempts (trainee, network, channel, kind, session_id, id);

-- The summaries, kept by the trigger below in the statement that adds the attempts.
CREATE TABLE session_kinds (
    session_id bigint NOT NULL,
    kind text COLLATE "C" NOT NULL,
    attempts bigint NOT NULL,
    successes bigint NOT NULL,
    PRIMARY KEY (kind, session_id)
);
CREATE INDEX session_kinds_by_session ON session_kinds (session_id);
-- The attempts of each kind in each place and of each trainee there, all days together.
CREATE TABLE place_kinds (
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    kind text COLLATE "C" NOT NULL,
    attempts bigint NOT NULL,
    successes bigint NOT NULL,
    PRIMARY KEY (network, channel, kind)
);
CREATE TABLE trainee_kinds (
    trainee text COLLATE "C" NOT NULL,
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    kind text COLLATE "C" NOT NULL,
    attempts bigint NOT NULL,
    successes bigint NOT NULL,
    PRIMARY KEY (trainee, network, channel, kind)
);
CREATE TABLE place_day_buckets (
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    kind text COLLATE "C" NOT NULL,
    day integer NOT NULL,
    bucket integer NOT NULL,
    attempts bigint NOT NULL,
    successes bigint NOT NULL,
    PRIMARY KEY (network, channel, kind, day, bucket)
);
CREATE TABLE place_day_reactions (
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    kind text COLLATE "C" NOT NULL,
    day integer NOT NULL,
    reaction_ms integer NOT NULL,
    attempts bigint NOT NULL,
    PRIMARY KEY (network, channel, kind, day, reaction_ms)
);
CREATE TABLE trainee_day_buckets (
    trainee text COLLATE "C" NOT NULL,
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    kind text COLLATE "C" NOT NULL,
    day integer NOT NULL,
    bucket integer NOT NULL,
    attempts bigint NOT NULL,
    successes bigint NOT NULL,
    PRIMARY KEY (trainee, network, channel, kind, day, bucket)
);
CREATE TABLE trainee_day_reactions (
    trainee text COLLATE "C" NOT NULL,
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    kind text COLLATE "C" NOT NULL,
    day integer NOT NULL,
    reaction_ms integer NOT NULL,
    attempts bigint NOT NULL,
    PRIMARY KEY (trainee, network, channel, kind, day, reaction_ms)
);
-- Each trainee of each place, by the first spelling of their nickname there.
CREATE TABLE place_trainees (
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    trainee text COLLATE "C" NOT NULL,
    nickname text COLLATE "C" NOT NULL,
    first_id bigint NOT NULL,
    PRIMARY KEY (network, channel, trainee)
);
CREATE INDEX place_trainees_by_trainee ON place_trainees (trainee, first_id);
-- The bests the drills keep, and each trainee's in each place with the attempt that
-- set it first (at the earlier time, then the one stored first), so that standings
-- and bests read a row a trainee.
CREATE TABLE best_kinds (
    best text COLLATE "C" PRIMARY KEY,
    kind text COLLATE "C" NOT NULL,
    column_name text COLLATE "C" NOT NULL,
    highest boolean NOT NULL,
    named_goal_only boolean NOT NULL
);
CREATE TABLE bests (
    best text COLLATE "C" NOT NULL,
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    trainee text COLLATE "C" NOT NULL,
    highest boolean NOT NULL,
    value integer NOT NULL,
    wall_ms bigint NOT NULL,
    attempt_id bigint NOT NULL,
    -- The nickname as the attempt that set the best spelled it.
    nickname text COLLATE "C" NOT NULL,
    PRIMARY KEY (best, network, channel, trainee)
);
CREATE INDEX bests_by_trainee ON bests (best, trainee);
-- Attempts that waited beside a host's record when it ended are taken once.
CREATE TABLE kept_batches (batch text COLLATE "C" PRIMARY KEY);
-- Which host serves each channel, until when by the database's clock.
CREATE TABLE leases (
    network text COLLATE "C" NOT NULL,
    channel text COLLATE "C" NOT NULL,
    holder text COLLATE "C" NOT NULL,
    host_name text NOT NULL,
    expires timestamptz NOT NULL,
    PRIMARY KEY (network, channel)
);
CREATE INDEX leases_by_holder ON leases (holder);

-- One statement's attempts counted at once, each summary's rows in the order of
-- their keys, so that two hosts' statements never wait on each other in a circle.
CREATE FUNCTION count_added() RETURNS trigger LANGUAGE plpgsql SET search_path = practice AS $body$
BEGIN
    INSERT INTO session_kinds AS s
        SELECT session_id, kind, count(*), count(*) FILTER (WHERE success) FROM added
        GROUP BY kind, session_id ORDER BY kind, session_id
        ON CONFLICT (kind, session_id) DO UPDATE
        SET attempts = s.attempts + excluded.attempts, successes = s.successes + excluded.successes;
    INSERT INTO place_kinds AS s
        SELECT network, channel, kind, count(*), count(*) FILTER (WHERE success) FROM added
        GROUP BY 1, 2, 3 ORDER BY 1, 2, 3
        ON CONFLICT (network, channel, kind) DO UPDATE
        SET attempts = s.attempts + excluded.attempts, successes = s.successes + excluded.successes;
    INSERT INTO trainee_kinds AS s
        SELECT trainee, network, channel, kind, count(*), count(*) FILTER (WHERE success) FROM added
        GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4
        ON CONFLICT (trainee, network, channel, kind) DO UPDATE
        SET attempts = s.attempts + excluded.attempts, successes = s.successes + excluded.successes;
    INSERT INTO place_day_buckets AS s
        SELECT network, channel, kind, day, coalesce(reaction_ms >> 5, -2147483648), count(*),
            count(*) FILTER (WHERE success)
        FROM added GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5
        ON CONFLICT (network, channel, kind, day, bucket) DO UPDATE
        SET attempts = s.attempts + excluded.attempts, successes = s.successes + excluded.successes;
    INSERT INTO place_day_reactions AS s
        SELECT network, channel, kind, day, reaction_ms, count(*) FROM added WHERE reaction_ms IS NOT NULL
        GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3, 4, 5
        ON CONFLICT (network, channel, kind, day, reaction_ms) DO UPDATE SET attempts = s.attempts + excluded.attempts;
    INSERT INTO trainee_day_buckets AS s
        SELECT trainee, network, channel, kind, day, coalesce(reaction_ms >> 5, -2147483648), count(*),
            count(*) FILTER (WHERE success)
        FROM added GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 1, 2, 3, 4, 5, 6
        ON CONFLICT (trainee, network, channel, kind, day, bucket) DO UPDATE
        SET attempts = s.attempts + excluded.attempts, successes = s.successes + excluded.successes;
    INSERT INTO trainee_day_reactions AS s
        SELECT trainee, network, channel, kind, day, reaction_ms, count(*) FROM added WHERE reaction_ms IS NOT NULL
        GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 1, 2, 3, 4, 5, 6
        ON CONFLICT (trainee, network, channel, kind, day, reaction_ms) DO UPDATE
        SET attempts = s.attempts + excluded.attempts;
    INSERT INTO place_trainees AS s
        SELECT DISTINCT ON (network, channel, trainee) network, channel, trainee, nickname, id FROM added
        ORDER BY network, channel, trainee, id
        ON CONFLICT (network, channel, trainee) DO UPDATE SET nickname = excluded.nickname, first_id = excluded.first_id
        WHERE excluded.first_id < s.first_id;
    INSERT INTO bests AS s
        SELECT DISTINCT ON (b.best, a.network, a.channel, a.trainee)
            b.best, a.network, a.channel, a.trainee, b.highest, v.value, a.wall_ms, a.id, a.nickname
        FROM added a JOIN best_kinds b ON b.kind = a.kind
        CROSS JOIN LATERAL (SELECT CASE b.column_name WHEN 'second_ms' THEN a.second_ms WHEN 'streak' THEN a.streak
            ELSE a.reaction_ms END AS value) v
        WHERE a.success AND v.value IS NOT NULL AND (a.named_goal OR NOT b.named_goal_only)
        ORDER BY b.best, a.network, a.channel, a.trainee, CASE WHEN b.highest THEN -v.value ELSE v.value END,
            a.wall_ms, a.id
        ON CONFLICT (best, network, channel, trainee) DO UPDATE
        SET value = excluded.value, wall_ms = excluded.wall_ms, attempt_id = excluded.attempt_id,
            nickname = excluded.nickname
        WHERE CASE WHEN s.highest THEN excluded.value > s.value ELSE excluded.value < s.value END
            OR (excluded.value = s.value AND (excluded.wall_ms, excluded.attempt_id) < (s.wall_ms, s.attempt_id));
    RETURN NULL;
END
$body$;
CREATE TRIGGER attempts_counted AFTER INSERT ON attempts REFERENCING NEW TABLE AS added
    FOR EACH STATEMENT EXECUTE FUNCTION count_added();
)";

// "Prac", as in a file's application id: the lock that one migration holds at a time.
constexpr char const* kMigrationLock = "SELECT pg_advisory_xact_lock(1349673315)";

} // namespace

// Asks the catalogue first and reads the record table only once it is known to exist: a query that
// names a missing table fails, and within migrate()'s transaction such a failure would make the
// server refuse every statement up to the ROLLBACK.
Recognition recognise(pq::Connection const& connection)
{
    // to_regclass gives null for a name that does not exist, where a cast to regclass would fail.
    // The count takes in all that pg_class lists for the schema, so indexes, sequences and views
    // count as well as tables.
    pq::Result const found = connection.run(
        "SELECT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = $1), to_regclass($2) IS NOT NULL, "
        "(SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1)",
        {kSchema, std::string(kSchema) + ".record"});
    // A schema that exists but holds nothing is Empty too, so one made beforehand can be filled.
    // With no record table, 0 relations give Empty and 3 relations give Foreign.
    if (!found.boolean(0, 0) || (!found.boolean(0, 1) && found.integer(0, 2) == 0))
        return {Recognition::Empty, 0, {}};
    if (!found.boolean(0, 1))
        return {
            Recognition::Foreign, 0, "its schema \"" + std::string(kSchema) + "\" holds the tables of another program"};
    // The table is named without its schema, so the connection's search_path has to lead to
    // kSchema, as it must for the tables that migrate() creates.
    pq::Result const record = connection.run("SELECT application, version FROM record");
    // A record has exactly one row here. With none or several its version would be in doubt, and
    // another application's name means that the table only happens to be called record.
    if (record.rows() != 1 || record.text(0, 0) != kApplication)
        return {
            Recognition::Foreign, 0, "its schema \"" + std::string(kSchema) + "\" holds the tables of another program"};
    return {Recognition::Record, record.int32(0, 1), {}};
}

// Writes to an empty schema only. A record at the current version returns before a transaction or
// the lock is needed, and a newer one is refused. A Foreign schema is left as it is without an
// exception, so a caller that must tell it apart asks recognise().
void migrate(pq::Connection const& connection)
{
    Recognition const first = recognise(connection);
    if (first.kind == Recognition::Record && first.version == kCurrentVersion)
        return;
    if (first.kind == Recognition::Record && first.version > kCurrentVersion)
        throw record::schema::NewerSchema(first.version);
    // Creating tables is transactional in PostgreSQL, so the schema, its tables, the trigger and
    // the version row appear together at the COMMIT or not at all. A host that looks meanwhile
    // still finds an empty database, not half a record.
    connection.run("BEGIN");
    try {
        // Two hosts that start together can both see Empty on their first look; the second waits
        // here until the first has committed, and its second look then finds the record. The lock
        // belongs to the transaction, so COMMIT and ROLLBACK both let it go and no path has to
        // unlock it.
        connection.run(kMigrationLock);
        // Another host may have made the record since the first look.
        Recognition const now = recognise(connection);
        // The host that held the lock before may run a newer program, so the version is checked
        // again. The exception passes through the handler below, which ends the transaction.
        if (now.kind == Recognition::Record && now.version > kCurrentVersion)
            throw record::schema::NewerSchema(now.version);
        if (now.kind == Recognition::Empty) {
            // The schema may exist already, since recognise() also calls one without relations
            // Empty.
            connection.run("CREATE SCHEMA IF NOT EXISTS " + std::string(kSchema));
            connection.runAll(kVersion1);
            // Without this row recognise() would take the new tables for those of another program.
            connection.run("INSERT INTO record VALUES ($1, $2)", {kApplication, std::to_string(kCurrentVersion)});
        }
        connection.run("COMMIT");
    } catch (...) {
        // Over a lost connection no ROLLBACK can be sent, and the server drops the unfinished
        // transaction by itself. A fault of the ROLLBACK is swallowed, so that the rethrow below
        // passes on the first fault, the one that tells what went wrong.
        if (connection.up())
            try {
                connection.run("ROLLBACK");
            } catch (pq::Error const&) {
            }
        throw;
    }
}

// The name is the key of a best in best_kinds and bests, made of all that sets one best apart from
// another. For a kind named jump, the lowest reaction_ms among named goals is
// jump:reaction_ms:lowest:named. A change to this form would make every stored best look unknown,
// and knowBests() would add them all again under new names.
std::string bestName(shell::AttemptKind kind, shell::BestColumn column, bool highest, bool namedGoalOnly)
{
    return std::string(kind.name) + ":" + columnName(column) + (highest ? ":highest" : ":lowest") +
        (namedGoalOnly ? ":named" : "");
}

// Each missing best gets a transaction of its own, so a fault leaves the ones before it in place,
// and the next call goes on with those still missing. migrate() has to come first, since
// best_kinds is read at once.
void knowBests(pq::Connection const& connection, shell::DrillList drills)
{
    // This list only spares a transaction for each best known already; whether a best is new is
    // decided by the INSERT below.
    pq::Result const known = connection.run("SELECT best FROM best_kinds");
    std::vector<std::string> names;
    for (int row = 0; row < known.rows(); ++row)
        names.push_back(known.text(row, 0));
    for (shell::DrillDescription const* drill : drills)
        for (shell::BestDescription const& best : drill->bests) {
            std::string const name = bestName(best.kind, best.column, best.highest, best.namedGoalOnly);
            // The list is not extended as bests are added, so a best that two drills describe
            // alike reaches the INSERT twice; the second time it conflicts, returns no row and
            // changes nothing.
            if (std::find(names.begin(), names.end(), name) != names.end())
                continue;
            std::string const column = columnName(best.column);
            connection.run("BEGIN");
            try {
                // RETURNING gives a row only if this statement added the name. When two hosts add
                // the same best at once, the second waits on the primary key until the first's
                // transaction ends: after a COMMIT it gets no row and leaves the work to the
                // first, after a ROLLBACK it adds the name itself.
                pq::Result const added = connection.run(
                    "INSERT INTO best_kinds VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING RETURNING best",
                    {name, std::string(best.kind.name), column, best.highest ? "true" : "false",
                        best.namedGoalOnly ? "true" : "false"});
                // Works out the new best from the attempts stored already, as the trigger sees
                // only those being added. DISTINCT ON keeps the first row of each trainee in each
                // place, so the ORDER BY chooses: the better value, then the earlier time, then
                // the lower id, as in the trigger. For a lowest best, 310 at time 5, 280 at time 9
                // and 280 at time 7 leave 280 at time 7. Nulls are filtered out because DESC would
                // put them first. A column's name cannot be a parameter, so it is joined into the
                // text.
                if (added.rows() > 0)
                    connection.run("INSERT INTO bests SELECT DISTINCT ON (network, channel, trainee) $1, network, "
                                   "channel, trainee, $2::boolean, " +
                            column + ", wall_ms, id, nickname FROM attempts WHERE kind = $3 AND success AND " + column +
                            " IS NOT NULL" + (best.namedGoalOnly ? " AND named_goal" : "") +
                            " ORDER BY network, channel, trainee, " + column + (best.highest ? " DESC" : "") +
                            ", wall_ms, id",
                        {name, best.highest ? "true" : "false", std::string(best.kind.name)});
                // The name and its rows are committed together. A name stored without its rows
                // would make the next call skip this best, and the attempts stored earlier would
                // stay out of it.
                connection.run("COMMIT");
            } catch (...) {
                // The transaction is ended before the exception leaves, or the caller would get
                // back a connection that refuses its next statements. As in migrate(), a fault of
                // the ROLLBACK does not hide the first one.
                if (connection.up())
                    try {
                        connection.run("ROLLBACK");
                    } catch (pq::Error const&) {
                    }
                throw;
            }
        }
}

} // namespace record::postgres::schema
