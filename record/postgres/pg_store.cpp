/*
 * Keeps sessions and attempts in a PostgreSQL database and answers questions about them. A store
 * comes from open, which recognises the schema, migrates it for an owner and only then hands out
 * an object. Statements are put together as text beside a Params and go through run, which turns a
 * pq::Error into a StoreError by way of faultOf. The ways of adding attempts meet in insert.
 * Counts, day figures and kept bests are read from summary tables that the inserts here do not
 * fill, taken to agree with attempts. Readers that need several statements to agree hold a
 * ReadTransaction, which counts nested readings on the one shared connection.
 */
#include "pg_store.h"

#include "pg_schema.h"
#include "schema.h"
#include "waiting.h"

#include <algorithm>
#include <functional>
#include <map>

namespace record::postgres {

using shell::Attempt;
using shell::AttemptKind;

namespace {

// The parameters of a statement as it is put together: each value is added where
// the text names it, and goes to the server apart from the text.
struct Params {
    // The value at index i is the one the text calls $i+1, so values may only be added at the end:
    // removing or reordering one would shift the numbers already written into the text.
    std::vector<pq::Value> values;

    // Gives back the placeholder for the text, "$1" for the first value. C++ does not fix which
    // operand of a + is evaluated first, so two adds in one expression may take their numbers in
    // either order; each placeholder still names its own value, and the statement means the same.
    std::string add(pq::Value value)
    {
        values.push_back(std::move(value));
        return "$" + std::to_string(values.size());
    }
    std::string add(std::int64_t value) { return add(pq::Value(std::to_string(value))); }
    std::string add(std::string_view value) { return add(pq::Value(std::string(value))); }
    std::string add(std::string const& value) { return add(pq::Value(value)); }
    // Without this overload a literal would convert equally well to a string and a string_view,
    // and the call would not compile. The "true" and "false" of insert come this way.
    std::string add(char const* value) { return add(pq::Value(std::string(value))); }
};

// An absent number stays absent instead of becoming 0, so that an attempt without a reaction time
// is not taken for an instant one.
pq::Value numberOr(std::optional<int> value)
{
    return value ? pq::Value(std::to_string(*value)) : std::nullopt;
}

// Keeps three states apart: true, false and not known.
pq::Value flagOr(std::optional<bool> value)
{
    return value ? pq::Value(*value ? "true" : "false") : std::nullopt;
}

// The conditions of a choice on the columns of `alias`.
std::string conditionsOf(Choice const& choice, Params& params, std::string const& alias = "")
{
    // Each condition begins with " AND ", so the result must follow a WHERE that already has a
    // condition, and a choice of nothing adds nothing. The alias carries its own dot, as in "a.".
    // The Params must be the ones the rest of the statement uses, or the numbers would clash.
    std::string conditions;
    if (choice.place)
        conditions += " AND " + alias + "network = " + params.add(choice.place->network) + " AND " + alias +
            "channel = " + params.add(choice.place->channel);
    // The trainee column holds the folded nickname, as insert writes it, so the name asked for is
    // folded in the same way before the two are compared.
    if (choice.trainee)
        conditions += " AND " + alias + "trainee = " + params.add(foldedName(*choice.trainee));
    return conditions;
}

// The summary of the day that holds a choice's attempts: a trainee's, else a place's.
std::string summaryOf(Choice const& choice)
{
    // Only the beginning of a table's name: callers add "_buckets" or "_reactions". A choice of
    // both a trainee and a place reads the trainee's tables, and conditionsOf narrows them to the
    // place.
    return choice.trainee ? "trainee_day" : "place_day";
}

// attemptAt reads these columns by position, so a column added, taken out or moved here means new
// indices there. The statement must call attempts "a" and sessions "s".
constexpr char const* kAttemptColumns = "a.id, a.session_id, s.program, s.started_ms, a.kind, a.outcome, "
                                        "a.reaction_ms, a.second_ms, a.move, a.streak, a.named_goal, a.wall_ms, "
                                        "a.period_ms, a.time_option, a.nickname, a.network, a.channel";

// Reads a row of kAttemptColumns; nothing when its names are not this build's.
std::optional<StoredAttempt> attemptAt(pq::Result const& rows, int row, shell::DrillList drills)
{
    // Kind and outcome are kept as text and looked up among the drills this build knows. A row
    // with a name it does not know gives nothing, so callers must expect fewer attempts than rows.
    shell::KindDescription const* const kind = shell::kindIn(drills, AttemptKind{rows.text(row, 4)});
    if (!kind)
        return std::nullopt;
    std::optional<shell::Outcome> const outcome = kind->outcomeNamed(rows.text(row, 5));
    if (!outcome)
        return std::nullopt;
    StoredAttempt stored;
    stored.id = rows.integer(row, 0);
    stored.session = {rows.integer(row, 1), rows.text(row, 2), rows.integer(row, 3)};
    Attempt& attempt = stored.attempt;
    attempt.kind = kind->kind;
    attempt.outcome = *outcome;
    attempt.reactionMs = rows.optionalInt(row, 6);
    attempt.secondMs = rows.optionalInt(row, 7);
    attempt.move = rows.text(row, 8);
    attempt.streak = rows.optionalInt(row, 9);
    attempt.namedGoal = rows.optionalBool(row, 10);
    attempt.wallMs = rows.integer(row, 11);
    attempt.periodMs = rows.int32(row, 12);
    attempt.timeOption = rows.boolean(row, 13);
    attempt.nickname = rows.text(row, 14);
    attempt.network = rows.text(row, 15);
    attempt.channel = rows.text(row, 16);
    return stored;
}

// Writes the ids as a PostgreSQL array literal: 7 and 3 become "{7,3}", none becomes "{}". The
// length is above 1 once an id follows the brace, which is when a comma is due.
std::string idsOf(std::vector<std::int64_t> const& ids)
{
    std::string out = "{";
    for (std::int64_t const id : ids)
        out += (out.size() > 1 ? "," : "") + std::to_string(id);
    return out + "}";
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

// One attempt as a statement writes it.
struct PgStore::Row {
    // The pointers and views of a Row own nothing: the session, the attempt and the texts behind
    // them must outlive the call of insert that reads them.
    Session const* session = nullptr;
    std::string_view kind;
    std::string_view outcome;
    Attempt const* attempt = nullptr;
    // Empty for an attempt without a key; insert then writes NULL.
    std::string_view key;
    // Whether it succeeded, where the program that kept it said so.
    std::optional<bool> success;
};

// Sorts a database error into the faults the callers tell apart, keeping the server's words in
// brackets at the end. The tests run from the particular to the general, and whatever matches none
// of them is Failed.
StoreError PgStore::faultOf(pq::Error const& error, std::string const& name)
{
    std::string const detail = " (" + std::string(error.what()) + ")";
    if (error.kind() != pq::Error::Kind::Statement) {
        // A login the server refuses is said at the connection, in its words alone.
        std::string_view const what = error.what();
        if (contains(what, "authentication failed") || contains(what, "no pg_hba.conf entry") ||
            contains(what, "does not exist") || contains(what, "permission denied") ||
            contains(what, "no password supplied"))
            return {Fault::Refused, "the database " + name + " refuses the login" + detail};
        return {Fault::Unreachable, "the database " + name + " cannot be reached" + detail};
    }
    // The SQLSTATE is five characters, the first two of which name its class. An empty state gives
    // an empty class, matches nothing below and ends as Failed.
    std::string const& state = error.sqlState();
    std::string const klass = state.substr(0, 2);
    // A full disk belongs to class 53 too, so it has to be tested before the class, which would
    // otherwise report it as Unreachable.
    if (state == "53100")
        return {Fault::Full, "the disk of the database " + name + " is full" + detail};
    // Classes for a broken connection, for resources the server has run out of and for an
    // operator's intervention such as a shutdown: the statement itself is not at fault.
    if (klass == "08" || klass == "53" || klass == "57")
        return {Fault::Unreachable, "the database " + name + " cannot take the attempts now" + detail};
    // A serialization failure, a deadlock and a lock that could not be had: each comes from other
    // transactions at work at the same time.
    if (state == "40001" || state == "40P01" || state == "55P03")
        return {Fault::Locked, "the database " + name + " is busy with another program's changes" + detail};
    // The state of a write tried in a read-only transaction, which is also what a standby server
    // answers.
    if (state == "25006")
        return {Fault::ReadOnly, "the database " + name + " cannot be written now" + detail};
    // A refused login, a database that does not exist and a missing privilege, the same troubles
    // that are told by their words when they come up while connecting.
    if (klass == "28" || state == "3D000" || state == "42501")
        return {Fault::Refused, "the database " + name + " refuses the login or the change" + detail};
    return {Fault::Failed, "the database " + name + " cannot be used" + detail};
}

// Puts together the connection's keywords: the address's own first, then what the store needs,
// then defaults for what the address left open.
std::vector<std::pair<std::string, std::string>> PgStore::keywordsOf(Address const& address, Options const& options)
{
    std::vector<std::pair<std::string, std::string>> keywords;
    // The statements name their tables without a schema, so they find them only through this
    // search_path.
    std::string serverOptions = "-c search_path=" + std::string(schema::kSchema);
    bool named = false;
    for (auto const& [keyword, value] : address.keywords) {
        if (keyword == "options") {
            // The address's options are put in front and the search_path stays last, where it wins
            // over one the address sets. "-c work_mem=64MB" becomes "-c work_mem=64MB -c
            // search_path=practice".
            serverOptions = value + " " + serverOptions;
            continue;
        }
        named = named || keyword == "application_name";
        keywords.emplace_back(keyword, value);
    }
    keywords.emplace_back("options", serverOptions);
    keywords.emplace_back("client_encoding", "UTF8");
    if (!named)
        keywords.emplace_back("application_name", options.application);
    // A server that vanishes without a word is noticed within seconds, not the
    // system's hours, so that recording pauses and the leases lapse as they should.
    for (auto const& [keyword, value] : std::vector<std::pair<char const*, char const*>>{{"connect_timeout", "10"},
             {"keepalives", "1"}, {"keepalives_idle", "5"}, {"keepalives_interval", "2"}, {"keepalives_count", "3"},
             {"tcp_user_timeout", "10000"}}) {
        // A value given in the address is kept and the default left out. By the defaults an idle
        // connection is probed after 5 seconds and then every 2, and is lost after 3 probes
        // without an answer: 5 + 3 * 2 = 11 seconds, close to the 10000 ms allowed for data that
        // is not acknowledged.
        bool const given = std::any_of(
            keywords.begin(), keywords.end(), [name = keyword](auto const& each) { return each.first == name; });
        if (!given)
            keywords.emplace_back(keyword, value);
    }
    if (options.password)
        keywords.emplace_back("password", *options.password);
    return keywords;
}

// Checks nothing about the connection it takes over; open has looked at the schema by then.
PgStore::PgStore(pq::Connection connection, std::string name, shell::DrillList drills)
    : Backend(drills), connection_(std::move(connection)), name_(std::move(name))
{
}

// Refuses what it must not touch before anything is written: tables of another program, then a
// record of a newer version, then an empty database unless the caller owns the record. Only an
// owner goes on to change the schema.
std::unique_ptr<PgStore> PgStore::open(Address const& address, Options options)
{
    try {
        // Made inside the try, so that a failure to connect is told as a fault in the same way as
        // a failing statement.
        pq::Connection connection(keywordsOf(address, options), options.giveUp, options.bounds);
        schema::Recognition const found = schema::recognise(connection);
        if (found.kind == schema::Recognition::Foreign)
            throw StoreError(Fault::Foreign,
                "the database " + address.text + " is not a practice record: " + found.why + "; it is left as it is");
        // Thrown as the exception migrate uses for the same case, so that the one handler below
        // words both as Fault::Newer. It is tested here as well because a caller that does not own
        // the record never reaches migrate.
        if (found.kind == schema::Recognition::Record && found.version > schema::kCurrentVersion)
            throw record::schema::NewerSchema(found.version);
        if (found.kind == schema::Recognition::Empty && !options.ownRecord)
            throw StoreError(Fault::Empty, "the database " + address.text + " holds no practice record yet");
        // The order matters: knowBests works on the record's tables, which migrate may only now
        // have made.
        if (options.ownRecord) {
            schema::migrate(connection);
            schema::knowBests(connection, options.drills);
        }
        return std::unique_ptr<PgStore>(new PgStore(std::move(connection), address.text, options.drills));
    } catch (pq::Error const& error) {
        throw faultOf(error, address.text);
    } catch (record::schema::NewerSchema const& newer) {
        throw StoreError(Fault::Newer, "the database " + address.text + ": " + newer.what());
    }
}

// The values are taken by reference, and callers depend on it: many write run(sql +
// conditionsOf(choice, params), params.values), where the first argument may still add values
// after the second is bound. Taken by value, the vector could be copied before they were in it.
pq::Result PgStore::run(std::string const& sql, std::vector<pq::Value> const& values) const
{
    try {
        return connection_.run(sql, values);
    } catch (pq::Error const& error) {
        throw faultOf(error, name_);
    }
}

// Runs the body between BEGIN and COMMIT, and undoes all of it if anything throws. A body that
// returns early still commits. It must not be nested, since the inner COMMIT would end the outer
// transaction.
void PgStore::inTransaction(std::function<void()> const& body)
{
    // Outside the try: if BEGIN itself fails there is nothing to roll back.
    run("BEGIN");
    try {
        body();
        run("COMMIT");
    } catch (...) {
        // With the connection gone, the server drops the open transaction by itself.
        if (connection_.up())
            try {
                connection_.run("ROLLBACK");
            } catch (pq::Error const&) {
                // A connection whose ROLLBACK failed might still be inside the broken transaction,
                // so it is closed rather than left for the next statement.
                connection_.close();
            }
        // Passes on the error that stopped the body, not one from the ROLLBACK, which has been
        // dealt with by now.
        throw;
    }
}

// Only the outermost reading opens a transaction; the ones inside it just count. Every call that
// succeeds needs one endReading.
void PgStore::beginReading() const
{
    // The count goes up before the connection is asked, so a reading inside another transaction is
    // counted too. It leaves readingBegun_ false, and endReading then leaves that transaction to
    // whoever began it.
    if (readings_++ > 0 || connection_.inTransaction())
        return;
    try {
        // Every read of a reading sees the record as it was when the first began.
        connection_.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        readingBegun_ = true;
    } catch (pq::Error const& error) {
        // A reading that could not begin is not counted, or the next one would take itself for an
        // inner one and run without a transaction.
        --readings_;
        throw faultOf(error, name_);
    }
}

// The counterpart of beginReading. With two readings open, the first call takes the count from 2
// to 1 and returns; the second takes it to 0 and commits, provided the transaction was begun
// there. A call with no reading open does nothing.
void PgStore::endReading() const
{
    if (readings_ == 0 || --readings_ > 0 || !readingBegun_)
        return;
    // Cleared before the COMMIT, so that a failing COMMIT does not leave the store believing that
    // its reading is still open.
    readingBegun_ = false;
    if (connection_.up())
        run("COMMIT");
}

// Without a key each call makes a new session. With a key, a second call gets the session of the
// first, with the program and start that are stored. The update sets the key to itself only
// because DO NOTHING would return no row for a session already there.
Session PgStore::beginSession(std::string_view program, std::int64_t startedMs, std::string_view key)
{
    Params params;
    std::string const sql = key.empty() ? "INSERT INTO sessions (program, started_ms) VALUES (" + params.add(program) +
            ", " + params.add(startedMs) + ") RETURNING id, program, started_ms"
                                        : "INSERT INTO sessions (key, program, started_ms) VALUES (" + params.add(key) +
            ", " + params.add(program) + ", " + params.add(startedMs) +
            ") ON CONFLICT (key) DO UPDATE SET key = excluded.key RETURNING id, program, started_ms";
    pq::Result const row = run(sql, params.values);
    return {row.integer(0, 0), row.text(0, 1), row.integer(0, 2)};
}

// Writes the rows and their sessions in one statement, so that both go in or neither does. There
// must be at least one row, as an empty VALUES list is an error. PostgreSQL takes at most 65535
// parameters a statement; a row uses 18 and a session 3, so a batch of n rows needs up to 21n, and
// kBatch must stay at or below 3120. With ids, only the rows really inserted are returned.
pq::Result PgStore::insert(std::vector<Row> const& rows, bool ids)
{
    Params params;
    std::string sessions;
    std::vector<std::int64_t> named;
    // Names each session once however many rows share it, which saves three parameters for every
    // repeat.
    for (Row const& row : rows) {
        if (std::find(named.begin(), named.end(), row.session->id) != named.end())
            continue;
        named.push_back(row.session->id);
        sessions += std::string(sessions.empty() ? "" : ", ") + "(" + params.add(row.session->id) + ", " +
            params.add(row.session->program) + ", " + params.add(row.session->startedMs) + ")";
    }
    std::string values;
    for (Row const& row : rows) {
        Attempt const& a = *row.attempt;
        // What the program that kept the attempt said about success comes first; this build's
        // drills judge it only where nothing was said.
        bool const success =
            row.success.value_or(shell::isSuccess(drills(), AttemptKind{row.kind}, shell::Outcome{row.outcome}));
        // The values must stand in the order of the column list below. An empty key goes in as
        // NULL and not as an empty text, so that attempts without a key do not count as repeats of
        // one another. The day and the folded trainee are worked out here, in the form in which
        // the queries look for them.
        values += std::string(values.empty() ? "" : ", ") + "(" +
            params.add(row.key.empty() ? pq::Value() : pq::Value(std::string(row.key))) + ", " +
            params.add(row.session->id) + ", " + params.add(row.kind) + ", " + params.add(row.outcome) + ", " +
            params.add(success ? "true" : "false") + ", " + params.add(numberOr(a.reactionMs)) + ", " +
            params.add(numberOr(a.secondMs)) + ", " + params.add(a.move) + ", " + params.add(numberOr(a.streak)) +
            ", " + params.add(flagOr(a.namedGoal)) + ", " + params.add(a.wallMs) + ", " +
            params.add(numberOf(localDayOf(a.wallMs))) + ", " + params.add(std::int64_t{a.periodMs}) + ", " +
            params.add(a.timeOption ? "true" : "false") + ", " + params.add(a.nickname) + ", " +
            params.add(foldedName(a.nickname)) + ", " + params.add(a.network) + ", " + params.add(a.channel) + ")";
    }
    // The sessions go in with the attempts, so that a session that a clearing of the
    // record took comes back with its next attempt.
    return run("WITH made AS (INSERT INTO sessions (id, program, started_ms) VALUES " + sessions +
            " ON CONFLICT DO NOTHING) INSERT INTO attempts (key, session_id, kind, outcome, success, reaction_ms, "
            "second_ms, move, streak, named_goal, wall_ms, day, period_ms, time_option, nickname, trainee, network, "
            "channel) VALUES " +
            values + " ON CONFLICT (key) DO NOTHING" + (ids ? " RETURNING id" : ""),
        params.values);
}

// Gives the new attempt's id, or 0 if the statement returned no row.
std::int64_t PgStore::append(Session const& session, Attempt const& attempt)
{
    pq::Result const id = insert({{&session, attempt.kind.name, attempt.outcome.name, &attempt, {}}}, true);
    return id.rows() > 0 ? id.integer(0, 0) : 0;
}

// Each batch is a statement of its own with no transaction around them, so a failure in the third
// batch leaves the first two in the record. The whole list can then be handed over again: an
// attempt whose key is already there is passed over.
void PgStore::appendHanded(std::vector<Handed> const& handed)
{
    for (std::size_t first = 0; first < handed.size(); first += kBatch) {
        std::vector<Row> rows;
        for (std::size_t at = first; at < handed.size() && at < first + kBatch; ++at) {
            Handed const& each = handed[at];
            rows.push_back({&each.session, each.attempt.kind.name, each.attempt.outcome.name, &each.attempt, each.key});
        }
        insert(rows, false);
    }
}

// All or nothing, unlike appendHanded: these attempts carry no key, so after a half-written list a
// second try would add its first part twice.
void PgStore::appendAll(Session const& session, std::vector<Attempt> const& attempts)
{
    inTransaction([&] {
        for (std::size_t first = 0; first < attempts.size(); first += kBatch) {
            std::vector<Row> rows;
            for (std::size_t at = first; at < attempts.size() && at < first + kBatch; ++at)
                rows.push_back({&session, attempts[at].kind.name, attempts[at].outcome.name, &attempts[at], {}});
            insert(rows, false);
        }
    });
}

// Takes a batch at most once, and tells whether this call took it. The batch's name and its
// attempts go in together, so a failure takes the name back too and the batch can be tried again.
bool PgStore::appendWaiting(WaitingAttempts const& waiting)
{
    bool taken = false;
    inTransaction([&] {
        Params batch;
        std::string const name = batch.add(waiting.batch);
        // No row comes back when the name is already there, which means the batch was taken
        // before. A second host with the same batch waits here until the first one's transaction
        // ends, so the two cannot both take it.
        if (run("INSERT INTO kept_batches VALUES (" + name + ") ON CONFLICT DO NOTHING RETURNING batch", batch.values)
                .rows() == 0)
            return;
        taken = true;
        // Runs parallel to waiting.sessions: each wanted session adds exactly one entry, because
        // the attempts name their session by its index.
        std::vector<Session> sessions;
        for (Session const& wanted : waiting.sessions) {
            // An id of 0 or less was not given by the record, so such a session gets a new one
            // further down.
            if (wanted.id > 0) {
                pq::Result const known =
                    run("SELECT program, started_ms FROM sessions WHERE id = $1", {std::to_string(wanted.id)});
                // Held as it was, or gone with a clearing of the record: it comes back.
                if (known.rows() == 0 ||
                    (known.text(0, 0) == wanted.program && known.integer(0, 1) == wanted.startedMs)) {
                    // Kept with its old id. If it was gone, insert writes it again along with its
                    // first attempts.
                    sessions.push_back(wanted);
                    continue;
                }
            }
            // Never in the record, or the record holds another session of that id now.
            sessions.push_back(beginSession(wanted.program, wanted.startedMs, {}));
        }
        for (std::size_t first = 0; first < waiting.attempts.size(); first += kBatch) {
            std::vector<Row> rows;
            for (std::size_t at = first; at < waiting.attempts.size() && at < first + kBatch; ++at) {
                WaitingAttempts::Entry const& entry = waiting.attempts[at];
                // The pointers into sessions hold because the vector no longer grows at this
                // point. An index outside it makes at() throw, which rolls back the whole batch.
                rows.push_back(
                    {&sessions.at(entry.session), entry.kind, entry.outcome, &entry.attempt, entry.key, entry.success});
            }
            insert(rows, false);
        }
    });
    return taken;
}

// One statement empties the attempts together with the summaries drawn from them; a summary left
// off the list would go on counting attempts that are gone. best_kinds is not on it, so the record
// still knows which bests to keep, and the list cached by keepsBest stays right.
void PgStore::clear()
{
    // The batches taken stay, so that none is ever taken twice; the numbers of
    // sessions and attempts go on from where they were.
    run("TRUNCATE attempts, sessions, session_kinds, place_kinds, trainee_kinds, place_day_buckets, "
        "place_day_reactions, trainee_day_buckets, trainee_day_reactions, place_trainees, bests");
}

// Expects the reaction time in column 0 and the success in column 1. An attempt without a reaction
// time counts among the attempts but has no part in the median.
KindFigures PgStore::figures(pq::Result const& rows, AttemptKind kind) const
{
    KindFigures figures{.kind = kind};
    std::vector<int> reactions;
    for (int row = 0; row < rows.rows(); ++row) {
        ++figures.attempts;
        figures.successes += rows.boolean(row, 1) ? 1 : 0;
        if (!rows.isNull(row, 0))
            reactions.push_back(rows.int32(row, 0));
    }
    figures.medianReactionMs = medianOf(reactions);
    return figures;
}

// Adds up the counts kept for each session and kind instead of counting attempts. The sum over no
// rows is NULL in SQL, hence the coalesce to 0.
std::int64_t PgStore::count(std::optional<std::string_view> program) const
{
    if (!program)
        return run("SELECT coalesce(sum(attempts), 0) FROM session_kinds").integer(0, 0);
    return run("SELECT coalesce(sum(k.attempts), 0) FROM sessions s JOIN session_kinds k ON k.session_id = s.id "
               "WHERE s.program = $1",
        {std::string(*program)})
        .integer(0, 0);
}

std::int64_t PgStore::countIn(AttemptKind kind, Choice const& choice) const
{
    Params params;
    // A choice of everything needs neither place nor trainee, so the counts by session answer it;
    // otherwise the trainee's or the place's own summary does.
    if (choice.everyAttempt())
        return run(
            "SELECT coalesce(sum(attempts), 0) FROM session_kinds WHERE kind = " + params.add(kind.name), params.values)
            .integer(0, 0);
    std::string const sql = "SELECT coalesce(sum(attempts), 0) FROM " +
        std::string(choice.trainee ? "trainee" : "place") + "_kinds WHERE kind = " + params.add(kind.name);
    return run(sql + conditionsOf(choice, params), params.values).integer(0, 0);
}

// Gives the figures of each day from the local day of sinceMs on, that whole day included. The
// medians take two passes: the buckets of reaction times show where a day's middle lies, then the
// exact times of those buckets alone are fetched to settle it. Days without attempts do not
// appear.
std::vector<DayFigures> PgStore::days(AttemptKind kind, std::int64_t sinceMs, Choice const& choice) const
{
    // Both queries must see the same moment: an attempt that arrived between them would be in the
    // exact times but not in the buckets.
    ReadTransaction const reading(*this);
    std::string const summary = summaryOf(choice);
    Params params;
    std::string sql = "SELECT day, bucket, sum(attempts), sum(successes) FROM " + summary +
        "_buckets WHERE kind = " + params.add(kind.name) + " AND day >= " + params.add(numberOf(localDayOf(sinceMs)));
    sql += conditionsOf(choice, params) + " GROUP BY day, bucket ORDER BY day, bucket";
    pq::Result const rows = run(sql, params.values);
    struct Day {
        DayFigures figures;
        std::int64_t number = 0;
        std::vector<ValueCount> buckets;
        // The buckets whose reaction times hold the day's middle.
        int low = 0;
        // With low at 0 this is an empty range. It stays so for a day that never learns of a
        // middle, such as one with no timed attempt, and the day is then left out of the second
        // query.
        int high = -1;
    };
    std::vector<Day> days;
    for (int row = 0; row < rows.rows(); ++row) {
        std::int64_t const day = rows.integer(row, 0);
        // The rows come sorted by day, so a number that differs from the last one starts a new
        // day.
        if (days.empty() || days.back().number != day)
            days.push_back({.figures = {.day = dayNumbered(day)}, .number = day});
        Day& of = days.back();
        of.figures.attempts += rows.int32(row, 2);
        of.figures.successes += rows.int32(row, 3);
        // Attempts without a reaction time have a bucket of their own. They count in the totals
        // above but must not move the median.
        if (rows.integer(row, 1) != record::schema::kUntimedBucket)
            of.buckets.push_back({rows.int32(row, 1), rows.integer(row, 2)});
    }
    // The reaction times of every day's middle buckets in one reading, rather than a
    // round trip a day.
    std::vector<std::string> numbers;
    std::vector<std::string> lows;
    std::vector<std::string> highs;
    for (Day& day : days) {
        // The first pass only notes which buckets are asked for and returns no values, so its
        // median is thrown away.
        medianOfBuckets(day.buckets, [&](int low, int high) {
            day.low = low;
            day.high = high;
            return std::vector<ValueCount>();
        });
        if (day.high < day.low)
            continue;
        numbers.push_back(std::to_string(day.number));
        // A bucket is the reaction time shifted right by kBucketShift, so shifting back gives its
        // lowest time, and one less than the start of the next bucket gives its highest. With a
        // shift of 4, buckets 3 to 4 would cover 48 to 79. The shift is done in 64 bits, where it
        // cannot overflow an int.
        lows.push_back(std::to_string(std::int64_t{day.low} << record::schema::kBucketShift));
        highs.push_back(std::to_string(((std::int64_t{day.high} + 1) << record::schema::kBucketShift) - 1));
    }
    std::map<std::int64_t, std::vector<ValueCount>> reactions;
    if (!numbers.empty()) {
        Params of;
        // The three arrays run side by side, and unnest makes a row of day, low and high from each
        // position, so every day is matched with its own range only.
        std::string select = "SELECT r.day, r.reaction_ms, sum(r.attempts) FROM " + summary +
            "_reactions r JOIN unnest(" + of.add(pq::arrayOf(numbers)) + "::integer[], " + of.add(pq::arrayOf(lows)) +
            "::integer[], " + of.add(pq::arrayOf(highs)) +
            "::integer[]) AS w (day, low, high) ON r.day = w.day AND r.reaction_ms BETWEEN w.low AND w.high "
            "WHERE r.kind = " +
            of.add(kind.name);
        pq::Result const counted = run(
            select + conditionsOf(choice, of, "r.") + " GROUP BY r.day, r.reaction_ms ORDER BY r.day, r.reaction_ms",
            of.values);
        for (int row = 0; row < counted.rows(); ++row)
            reactions[counted.integer(row, 0)].push_back({counted.int32(row, 1), counted.integer(row, 2)});
    }
    std::vector<DayFigures> figures;
    for (Day& day : days) {
        // The second pass has the same buckets and so asks for the same range, which is why the
        // arguments can be ignored: the times fetched for the day are exactly those.
        day.figures.medianReactionMs = medianOfBuckets(day.buckets, [&](int, int) { return reactions[day.number]; });
        figures.push_back(day.figures);
    }
    return figures;
}

// Asks the database once and answers later calls from the list. The list is only made after the
// query has succeeded, so a failure leaves it unset and the next call asks again.
bool PgStore::keepsBest(std::string const& name) const
{
    if (!bestsKept_) {
        pq::Result const rows = run("SELECT best FROM best_kinds");
        bestsKept_.emplace();
        for (int row = 0; row < rows.rows(); ++row)
            bestsKept_->push_back(rows.text(row, 0));
    }
    return std::find(bestsKept_->begin(), bestsKept_->end(), name) != bestsKept_->end();
}

std::optional<Backend::Extreme> PgStore::extreme(
    AttemptKind kind, Column column, bool highest, bool namedGoalOnly) const
{
    return extreme(kind, column, highest, namedGoalOnly, Choice{});
}

// Reads the best from the kept ones where the record keeps it, else searches the attempts. Both
// ways must rank alike: best value first, then the earlier time, then the lower id, so that of two
// equal attempts the first one holds the best.
std::optional<Backend::Extreme> PgStore::extreme(
    AttemptKind kind, Column column, bool highest, bool namedGoalOnly, Choice const& choice) const
{
    std::string const name = schema::bestName(kind, column, highest, namedGoalOnly);
    Params params;
    std::string sql;
    if (keepsBest(name)) {
        sql = "SELECT value, wall_ms FROM bests WHERE best = " + params.add(name) + conditionsOf(choice, params) +
            " ORDER BY value" + (highest ? " DESC" : "") + ", wall_ms, attempt_id LIMIT 1";
    } else {
        // A best that no writer of this record knows, of a newer version of the suite.
        std::string const of = columnName(column);
        // A column's name cannot be a parameter, so it goes into the text itself; it comes from
        // columnName and not from anything a caller wrote. Attempts without a value are left out,
        // since NULLs would come first in a descending order.
        sql = "SELECT " + of + ", wall_ms FROM attempts WHERE kind = " + params.add(kind.name) + " AND success AND " +
            of + " IS NOT NULL" + (namedGoalOnly ? " AND named_goal" : "") + conditionsOf(choice, params) +
            " ORDER BY " + of + (highest ? " DESC" : "") + ", wall_ms, id LIMIT 1";
    }
    pq::Result const row = run(sql, params.values);
    if (row.rows() == 0)
        return std::nullopt;
    return Extreme{row.int32(0, 0), row.integer(0, 1)};
}

std::vector<Standing> PgStore::standings(Place const& place, shell::BestDescription const& best, int limit) const
{
    return standingsOf(place, best, std::nullopt, limit);
}

std::optional<Standing> PgStore::standingOf(
    Place const& place, shell::BestDescription const& best, std::string_view trainee) const
{
    // An empty trainee has no standing: the queries of standingsOf leave out attempts without a
    // name.
    if (trainee.empty())
        return std::nullopt;
    std::vector<Standing> const found = standingsOf(place, best, trainee, 1);
    return found.empty() ? std::nullopt : std::optional(found.front());
}

// Ranks the trainees of one place, each with one attempt, or finds the standing of a single
// trainee. The value is the best itself, not a rank; the order of the list gives the rank.
std::vector<Standing> PgStore::standingsOf(
    Place const& place, shell::BestDescription const& best, std::optional<std::string_view> trainee, int limit) const
{
    std::string const name = schema::bestName(best.kind, best.column, best.highest, best.namedGoalOnly);
    Params params;
    std::string sql;
    if (keepsBest(name)) {
        sql = "SELECT nickname, value, wall_ms, attempt_id FROM bests WHERE best = " + params.add(name) +
            " AND network = " + params.add(place.network) + " AND channel = " + params.add(place.channel) +
            " AND trainee <> ''";
        if (trainee)
            sql += " AND trainee = " + params.add(foldedName(*trainee));
        sql += std::string(" ORDER BY value") + (best.highest ? " DESC" : "") + ", wall_ms, attempt_id";
    } else {
        // A best that no writer of this record knows, of a newer version of the suite:
        // each trainee's first attempt at their best, ranked as the kept ones are.
        std::string const of = columnName(best.column);
        // DISTINCT ON keeps the first row of each trainee, so the inner order must begin with the
        // trainee and then put the best attempt first. The outer query ranks what is left. Where
        // low is best, a trainee with 310 and 290 is kept with 290 and comes before another with
        // 300.
        std::string inner = "SELECT DISTINCT ON (trainee) nickname, " + of +
            " AS value, wall_ms, id AS attempt_id "
            "FROM attempts WHERE kind = " +
            params.add(best.kind.name) + " AND success AND " + of + " IS NOT NULL" +
            (best.namedGoalOnly ? " AND named_goal" : "") + " AND network = " + params.add(place.network) +
            " AND channel = " + params.add(place.channel) + " AND trainee <> ''";
        if (trainee)
            inner += " AND trainee = " + params.add(foldedName(*trainee));
        inner += " ORDER BY trainee, " + of + (best.highest ? " DESC" : "") + ", wall_ms, id";
        sql = "SELECT * FROM (" + inner + ") found ORDER BY value" + (best.highest ? " DESC" : "") +
            ", wall_ms, attempt_id";
    }
    // PostgreSQL refuses a negative LIMIT, so one is taken as 0 and gives an empty list.
    pq::Result const rows = run(sql + " LIMIT " + params.add(std::int64_t{std::max(0, limit)}), params.values);
    std::vector<Standing> standings;
    for (int row = 0; row < rows.rows(); ++row)
        standings.push_back({rows.text(row, 0), rows.int32(row, 1), rows.integer(row, 2), rows.integer(row, 3)});
    return standings;
}

// The latest is the one with the highest id, whatever its start time says.
std::optional<Session> PgStore::latestSession(std::string_view program) const
{
    pq::Result const row =
        run("SELECT id, program, started_ms FROM sessions WHERE program = $1 ORDER BY id DESC LIMIT 1",
            {std::string(program)});
    if (row.rows() == 0)
        return std::nullopt;
    return Session{row.integer(0, 0), row.text(0, 1), row.integer(0, 2)};
}

std::optional<std::int64_t> PgStore::latestSessionIn(AttemptKind kind, Choice const& choice) const
{
    Params params;
    std::string const sql = "SELECT max(session_id) FROM attempts WHERE kind = " + params.add(kind.name);
    pq::Result const row = run(sql + conditionsOf(choice, params), params.values);
    // max over no attempts still gives one row, holding NULL, so counting the rows is not enough
    // to find that there was none.
    if (row.rows() == 0 || row.isNull(0, 0))
        return std::nullopt;
    return row.integer(0, 0);
}

KindFigures PgStore::sessionFigures(AttemptKind kind, std::int64_t sessionId) const
{
    return sessionFiguresIn(kind, sessionId, {});
}

// Reads the attempts themselves, since a session is neither a day nor a place of the summaries.
KindFigures PgStore::sessionFiguresIn(AttemptKind kind, std::int64_t sessionId, Choice const& choice) const
{
    Params params;
    std::string const sql = "SELECT reaction_ms, success FROM attempts WHERE session_id = " + params.add(sessionId) +
        " AND kind = " + params.add(kind.name);
    return figures(run(sql + conditionsOf(choice, params), params.values), kind);
}

KindFigures PgStore::figuresBefore(AttemptKind kind, std::int64_t sessionId) const
{
    return figuresBefore(kind, sessionId, Choice{});
}

// If the summary holds 10 attempts and 2 belong to this session or a later one, 8 remain. The
// median needs the same subtraction twice: in the buckets, to find where the middle lies, and in
// the exact times within them.
KindFigures PgStore::figuresBefore(AttemptKind kind, std::int64_t sessionId, Choice const& choice) const
{
    // Every day's summary of the choice, less the attempts of the session and after,
    // which are few.
    ReadTransaction const reading(*this);
    std::string const summary = summaryOf(choice);
    Params totalsOf;
    std::string sql = "SELECT bucket, sum(attempts), sum(successes) FROM " + summary +
        "_buckets WHERE kind = " + totalsOf.add(kind.name);
    pq::Result const totals =
        run(sql + conditionsOf(choice, totalsOf) + " GROUP BY bucket ORDER BY bucket", totalsOf.values);
    KindFigures figures{.kind = kind};
    std::vector<ValueCount> buckets;
    for (int row = 0; row < totals.rows(); ++row) {
        figures.attempts += totals.int32(row, 1);
        figures.successes += totals.int32(row, 2);
        if (totals.integer(row, 0) != record::schema::kUntimedBucket)
            buckets.push_back({totals.int32(row, 0), totals.integer(row, 1)});
    }
    Params laterOf;
    sql = "SELECT reaction_ms, success FROM attempts WHERE kind = " + laterOf.add(kind.name) +
        " AND session_id >= " + laterOf.add(sessionId);
    pq::Result const laterRows = run(sql + conditionsOf(choice, laterOf), laterOf.values);
    std::vector<int> later;
    for (int row = 0; row < laterRows.rows(); ++row) {
        --figures.attempts;
        figures.successes -= laterRows.boolean(row, 1) ? 1 : 0;
        if (laterRows.isNull(row, 0))
            continue;
        later.push_back(laterRows.int32(row, 0));
        // The same shift by which the summary's buckets are numbered. The search relies on the
        // buckets being sorted, which the ORDER BY of the first query sees to.
        int const bucket = later.back() >> record::schema::kBucketShift;
        auto const at = std::lower_bound(
            buckets.begin(), buckets.end(), bucket, [](ValueCount each, int value) { return each.value < value; });
        if (at != buckets.end() && at->value == bucket)
            --at->count;
    }
    // The buckets are already reduced, so the range asked for is that of the earlier attempts. The
    // times fetched for it still include the later ones.
    figures.medianReactionMs = medianOfBuckets(buckets, [&](int low, int high) {
        Params of;
        std::string const select = "SELECT reaction_ms, sum(attempts) FROM " + summary +
            "_reactions WHERE kind = " + of.add(kind.name) + " AND reaction_ms BETWEEN " +
            of.add(std::int64_t{low} << record::schema::kBucketShift) + " AND " +
            of.add(((std::int64_t{high} + 1) << record::schema::kBucketShift) - 1);
        pq::Result const counted =
            run(select + conditionsOf(choice, of) + " GROUP BY reaction_ms ORDER BY reaction_ms", of.values);
        std::vector<ValueCount> values;
        for (int row = 0; row < counted.rows(); ++row) {
            ValueCount each{counted.int32(row, 0), counted.integer(row, 1)};
            // Takes the later attempts out of the exact counts: 310 ms counted three times with
            // one later attempt of 310 ms leaves two. A value may fall to 0 and stays in the list
            // with that count.
            for (int const value : later)
                each.count -= value == each.value ? 1 : 0;
            values.push_back(each);
        }
        return values;
    });
    return figures;
}

// The LEFT JOIN keeps sessions without an attempt of this kind, and they count as 0. Without it
// the median would be that of the sessions where the kind was tried.
std::optional<double> PgStore::medianAttemptsPerSessionBefore(
    std::string_view program, AttemptKind kind, std::int64_t sessionId) const
{
    pq::Result const rows = run("SELECT coalesce(k.attempts, 0) FROM sessions s LEFT JOIN session_kinds k "
                                "ON k.kind = $1 AND k.session_id = s.id WHERE s.program = $2 AND s.id < $3",
        {std::string(kind.name), std::string(program), std::to_string(sessionId)});
    std::vector<int> counts;
    for (int row = 0; row < rows.rows(); ++row)
        counts.push_back(rows.int32(row, 0));
    return medianOf(counts);
}

// Before means a lower id here, as in figuresBefore, not an earlier start.
std::int64_t PgStore::sessionsBefore(std::string_view program, std::int64_t sessionId) const
{
    return run("SELECT count(*) FROM sessions WHERE program = $1 AND id < $2",
        {std::string(program), std::to_string(sessionId)})
        .integer(0, 0);
}

// The limit and offset count rows, and rows whose kind or outcome this build does not know are
// dropped afterwards. Fewer attempts than the limit therefore do not mean that the end was
// reached.
std::vector<StoredAttempt> PgStore::latest(std::optional<std::string_view> program, int limit, int offset) const
{
    Params params;
    std::string sql =
        std::string("SELECT ") + kAttemptColumns + " FROM attempts a JOIN sessions s ON s.id = a.session_id";
    if (program)
        sql += " WHERE s.program = " + params.add(*program);
    sql +=
        " ORDER BY a.id DESC LIMIT " + params.add(std::int64_t{limit}) + " OFFSET " + params.add(std::int64_t{offset});
    pq::Result const rows = run(sql, params.values);
    std::vector<StoredAttempt> attempts;
    for (int row = 0; row < rows.rows(); ++row)
        if (std::optional<StoredAttempt> stored = attemptAt(rows, row, drills()))
            attempts.push_back(std::move(*stored));
    return attempts;
}

// Asks for ids alone, at most limit of each kind, and fetches whole attempts only for those that
// remain after merging.
std::vector<StoredAttempt> PgStore::latestIn(
    std::vector<AttemptKind> const& kinds, Choice const& choice, int limit) const
{
    std::vector<std::int64_t> ids;
    for (AttemptKind const kind : kinds) {
        Params params;
        std::string const sql = "SELECT id FROM attempts WHERE kind = " + params.add(kind.name);
        pq::Result const rows = run(sql + conditionsOf(choice, params) + " ORDER BY session_id DESC, id DESC LIMIT " +
                params.add(std::int64_t{limit}),
            params.values);
        for (int row = 0; row < rows.rows(); ++row)
            ids.push_back(rows.integer(row, 0));
    }
    // Highest id first over all kinds, then cut. With a limit of 3, the ids 9, 7, 2 of one kind
    // and 8, 5, 1 of another leave 9, 8, 7, and attempts keeps that order.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    if (ids.size() > static_cast<std::size_t>(limit))
        ids.resize(static_cast<std::size_t>(limit));
    return attempts(ids);
}

// Calls each while the reading is still open, so it must not write through this store: the
// transaction is read-only.
void PgStore::forEach(std::optional<std::string_view> program, std::function<void(StoredAttempt const&)> const& each,
    Choice const& choice) const
{
    // A stretch at a time in the order of the ids, all from one moment of the record.
    ReadTransaction const reading(*this);
    // Goes on from the last id seen instead of by an offset, so later stretches cost no more than
    // the first. It ends at a stretch without rows, which takes one query more than there are
    // stretches with attempts.
    for (std::int64_t after = 0;;) {
        Params params;
        std::string sql = std::string("SELECT ") + kAttemptColumns +
            " FROM attempts a JOIN sessions s ON s.id = a.session_id WHERE a.id > " + params.add(after);
        if (program)
            sql += " AND s.program = " + params.add(*program);
        pq::Result const rows =
            run(sql + conditionsOf(choice, params, "a.") + " ORDER BY a.id LIMIT 5000", params.values);
        if (rows.rows() == 0)
            return;
        for (int row = 0; row < rows.rows(); ++row) {
            // Moved on before the row is read, so that rows this build cannot read are passed too.
            // Otherwise a stretch made up of such rows would be fetched again without end.
            after = rows.integer(row, 0);
            if (std::optional<StoredAttempt> const stored = attemptAt(rows, row, drills()))
                each(*stored);
        }
    }
}

// Counts by whole days: attempts made earlier on the local day of sinceMs are included. Places
// without an attempt of these kinds since then do not appear.
std::vector<PlaceFigures> PgStore::figuresSince(std::int64_t sinceMs, std::vector<AttemptKind> const& kinds) const
{
    std::vector<std::string> names;
    for (AttemptKind const kind : kinds)
        names.emplace_back(kind.name);
    pq::Result const rows = run("SELECT network, channel, sum(attempts), sum(successes) FROM place_day_buckets "
                                "WHERE day >= $1 AND kind = ANY ($2::text[]) GROUP BY network, channel",
        {std::to_string(numberOf(localDayOf(sinceMs))), pq::arrayOf(names)});
    std::vector<PlaceFigures> figures;
    for (int row = 0; row < rows.rows(); ++row)
        figures.push_back({{rows.text(row, 0), rows.text(row, 1)}, rows.integer(row, 2), rows.integer(row, 3)});
    return figures;
}

// 0 for a record without attempts, which whoseBetween can take as its start.
std::int64_t PgStore::lastId() const
{
    return run("SELECT coalesce(max(id), 0) FROM attempts").integer(0, 0);
}

// Leaves out after and includes until: from 10 to 12 gives 11 and 12. The until of one call can be
// the after of the next without any id coming twice.
std::vector<Whose> PgStore::whoseBetween(std::int64_t after, std::int64_t until) const
{
    pq::Result const rows = run("SELECT id, network, channel, nickname FROM attempts WHERE id > $1 AND id <= $2 "
                                "ORDER BY id",
        {std::to_string(after), std::to_string(until)});
    std::vector<Whose> whose;
    for (int row = 0; row < rows.rows(); ++row)
        whose.push_back({rows.integer(row, 0), {rows.text(row, 1), rows.text(row, 2)}, rows.text(row, 3)});
    return whose;
}

std::vector<Place> PgStore::places() const
{
    pq::Result const rows = run("SELECT DISTINCT network, channel FROM place_trainees ORDER BY network, channel");
    std::vector<Place> places;
    for (int row = 0; row < rows.rows(); ++row)
        places.push_back({rows.text(row, 0), rows.text(row, 1)});
    return places;
}

// Both ways sort by the folded name but give the nickname as it was written. Over all places a
// trainee may have several rows, and DISTINCT ON with first_id picks the one with the lowest
// first_id. Attempts without a name are left out.
std::vector<std::string> PgStore::trainees(std::optional<Place> const& place) const
{
    pq::Result const rows = place
        ? run("SELECT nickname FROM place_trainees WHERE network = $1 AND channel = $2 AND trainee <> '' "
              "ORDER BY trainee",
              {place->network, place->channel})
        : run("SELECT DISTINCT ON (trainee) nickname FROM place_trainees WHERE trainee <> '' "
              "ORDER BY trainee, first_id");
    std::vector<std::string> trainees;
    for (int row = 0; row < rows.rows(); ++row)
        trainees.push_back(rows.text(row, 0));
    return trainees;
}

// The rows come in whatever order the server finds them, so a caller that needs an order must sort
// them.
std::vector<ChosenAttempt> PgStore::chosen(AttemptKind kind, Choice const& choice) const
{
    Params params;
    std::string const sql =
        "SELECT id, session_id, wall_ms, reaction_ms, success FROM attempts WHERE kind = " + params.add(kind.name);
    pq::Result const rows = run(sql + conditionsOf(choice, params), params.values);
    std::vector<ChosenAttempt> chosen;
    chosen.reserve(static_cast<std::size_t>(rows.rows()));
    for (int row = 0; row < rows.rows(); ++row)
        chosen.push_back({rows.integer(row, 0), rows.integer(row, 1), rows.integer(row, 2), rows.optionalInt(row, 3),
            rows.boolean(row, 4)});
    return chosen;
}

// The server may return the rows in any order, so they are gathered in a map and given back in the
// order of ids, which latestIn depends on. An id that is gone or cannot be read by this build is
// passed over, and one asked for twice comes twice.
std::vector<StoredAttempt> PgStore::attempts(std::vector<std::int64_t> const& ids) const
{
    std::vector<StoredAttempt> attempts;
    if (ids.empty())
        return attempts;
    pq::Result const rows = run(std::string("SELECT ") + kAttemptColumns +
            " FROM attempts a JOIN sessions s ON s.id = a.session_id WHERE a.id = ANY ($1::bigint[])",
        {idsOf(ids)});
    std::map<std::int64_t, StoredAttempt> found;
    for (int row = 0; row < rows.rows(); ++row)
        if (std::optional<StoredAttempt> stored = attemptAt(rows, row, drills()))
            found.emplace(stored->id, std::move(*stored));
    for (std::int64_t const id : ids)
        if (auto const at = found.find(id); at != found.end())
            attempts.push_back(at->second);
    return attempts;
}

std::optional<Session> PgStore::session(std::int64_t id) const
{
    pq::Result const row = run("SELECT id, program, started_ms FROM sessions WHERE id = $1", {std::to_string(id)});
    if (row.rows() == 0)
        return std::nullopt;
    return Session{row.integer(0, 0), row.text(0, 1), row.integer(0, 2)};
}

} // namespace record::postgres
