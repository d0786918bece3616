/*
 * Talks to PostgreSQL through libpq's nonblocking calls, so that a connect or a statement ends by
 * a deadline or when the give-up flag is set. A statement is sent by run or runAll, and finish
 * then flushes it and gathers its answer, sleeping in wait whenever the socket isn't ready. A
 * Result owns the answer and turns its text cells into values. A connection that fails or is given
 * up is closed before the error is thrown, and later statements on it throw at once.
 */
#include "pq.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include <poll.h>

namespace record::pq {

namespace {

using Clock = std::chrono::steady_clock;

// A message of libpq's in one line, as a log line holds it.
std::string oneLine(char const* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::size_t at = 0;
    // The search resumes where it erased, not past it, so a run of three spaces also shrinks to
    // one.
    while ((at = text.find("  ", at)) != std::string::npos)
        text.erase(at, 1);
    return text;
}

// NOTICEs (a table that already exists, say) are the schema's business, not the log's.
void ignoreNotice(void*, char const*) {}

// Rounds toward zero: with 0.4 ms left this gives 0, which wait takes as time run out.
std::chrono::milliseconds remaining(Clock::time_point deadline)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

} // namespace

Result& Result::operator=(Result&& other) noexcept
{
    // The old answer is freed first, which self-assignment would turn into losing the only copy;
    // PQclear accepts null.
    if (this != &other) {
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

Result::~Result()
{
    PQclear(result_);
}

int Result::rows() const
{
    return result_ ? PQntuples(result_) : 0;
}

bool Result::isNull(int row, int column) const
{
    return PQgetisnull(result_, row, column) != 0;
}

std::string Result::text(int row, int column) const
{
    return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

// The whole cell must be a number that fits 64 bits. For "12.5" the parse stops at the point,
// short of the end, and throws rather than returning 12; an empty cell that isn't NULL throws too.
std::optional<std::int64_t> Result::optionalInteger(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    char const* const text = PQgetvalue(result_, row, column);
    char const* const end = text + PQgetlength(result_, row, column);
    std::int64_t value = 0;
    auto const [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end)
        throw Error(Error::Kind::Statement, "the database answered \"" + std::string(text, end) + "\" for a number");
    return value;
}

// NULL reads as 0, as a sum over no rows gives; use optionalInteger where the two must differ.
std::int64_t Result::integer(int row, int column) const
{
    return optionalInteger(row, column).value_or(0);
}

std::optional<int> Result::optionalInt(int row, int column) const
{
    std::optional<std::int64_t> const value = optionalInteger(row, column);
    if (!value)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<bool> Result::optionalBool(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    // Answers come in text format, where a boolean is "t" or "f".
    return PQgetvalue(result_, row, column)[0] == 't';
}

double Result::real(int row, int column) const
{
    return std::strtod(PQgetvalue(result_, row, column), nullptr);
}

Connection::Connection(
    std::vector<std::pair<std::string, std::string>> const& keywords, std::atomic<bool> const* giveUp, Bounds bounds)
    : giveUp_(giveUp), bounds_(bounds)
{
    std::vector<char const*> names;
    std::vector<char const*> values;
    for (auto const& [name, value] : keywords) {
        names.push_back(name.c_str());
        values.push_back(value.c_str());
    }
    // libpq finds the end of both arrays by a null entry.
    names.push_back(nullptr);
    values.push_back(nullptr);
    // The closing 0 keeps a dbname value from being expanded as a connection string.
    connection_ = PQconnectStartParams(names.data(), values.data(), 0);
    if (!connection_)
        throw Error(Error::Kind::Connection, "no memory is left to connect to the database");
    Clock::time_point const deadline = Clock::now() + bounds_.connect;
    // libpq asks that a fresh connection be treated as if the last poll had said "writing", so the
    // loop first waits for the socket to take data. A throw in here skips the destructor, which is
    // why lost and wait close the connection themselves.
    for (PostgresPollingStatusType polled = PGRES_POLLING_WRITING;;) {
        if (PQstatus(connection_) == CONNECTION_BAD || polled == PGRES_POLLING_FAILED)
            lost(oneLine(PQerrorMessage(connection_)));
        if (polled == PGRES_POLLING_OK)
            break;
        wait(polled == PGRES_POLLING_WRITING, deadline);
        polled = PQconnectPoll(connection_);
    }
    PQsetNoticeProcessor(connection_, ignoreNotice, nullptr);
    // Nonblocking, so that sending a large statement waits where the wait is bounded.
    if (PQsetnonblocking(connection_, 1) != 0)
        lost(oneLine(PQerrorMessage(connection_)));
}

Connection::Connection(Connection&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), giveUp_(other.giveUp_), bounds_(other.bounds_)
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        close();
        connection_ = std::exchange(other.connection_, nullptr);
        giveUp_ = other.giveUp_;
        bounds_ = other.bounds_;
    }
    return *this;
}

Connection::~Connection()
{
    close();
}

void Connection::close() const
{
    if (connection_)
        PQfinish(connection_);
    connection_ = nullptr;
}

bool Connection::up() const
{
    return connection_ && PQstatus(connection_) == CONNECTION_OK;
}

bool Connection::inTransaction() const
{
    // Anything but idle counts, including a failed transaction not yet rolled back, a statement
    // still running and the unknown state of a broken connection.
    return connection_ && PQtransactionStatus(connection_) != PQTRANS_IDLE;
}

int Connection::socket() const
{
    return connection_ ? PQsocket(connection_) : -1;
}

// Reads what has already arrived without waiting for more. Several notifications give a single
// true, and the queue is left empty.
bool Connection::takeNotifications() const
{
    if (!connection_)
        throw Error(Error::Kind::Connection, "the connection to the database was lost");
    if (PQconsumeInput(connection_) == 0)
        lost(oneLine(PQerrorMessage(connection_)));
    bool any = false;
    while (PGnotify* const notice = PQnotifies(connection_)) {
        any = true;
        PQfreemem(notice);
    }
    return any;
}

// Callers copy libpq's message into a string first, since closing frees the connection that holds
// it.
void Connection::lost(std::string const& what) const
{
    close();
    throw Error(Error::Kind::Connection, what.empty() ? "the connection to the database was lost" : what);
}

// Returns once the socket is ready, and otherwise throws with the connection closed: an answer
// still on its way would be left pending for the next statement.
void Connection::wait(bool forWrite, Clock::time_point deadline) const
{
    for (;;) {
        if (giveUp_ && giveUp_->load()) {
            close();
            throw Error(Error::Kind::GivenUp, "the wait for the database was given up as the program stops");
        }
        std::chrono::milliseconds const left = remaining(deadline);
        if (left.count() <= 0) {
            close();
            throw Error(Error::Kind::GivenUp, "the database did not answer in time");
        }
        // The socket is asked for each time, as libpq may change it while connecting. Waiting to
        // write also watches for input, because a server blocked on sending to us may stop reading
        // what we send.
        pollfd socket{.fd = PQsocket(connection_), .events = static_cast<short>(forWrite ? POLLOUT | POLLIN : POLLIN)};
        if (socket.fd < 0)
            lost("the connection to the database was lost");
        // A short wait at a time, so that the flag is seen soon after it is set.
        int const ready = ::poll(&socket, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
        if (ready > 0)
            return;
        // A signal or an elapsed slice goes round again, which checks the flag and the deadline
        // anew.
        if (ready < 0 && errno != EINTR)
            lost("the connection to the database failed");
    }
}

// One deadline covers both sending and answering. Of several results the last good one is
// returned, unless a statement failed; with none, the Result is empty and has 0 rows.
Result Connection::finish(Clock::time_point deadline) const
{
    for (;;) {
        int const flushed = PQflush(connection_);
        if (flushed < 0)
            lost(oneLine(PQerrorMessage(connection_)));
        if (flushed == 0)
            break;
        wait(true, deadline);
        // Takes in what the server sent meanwhile, so that it can go on reading the rest of the
        // statement.
        if (PQconsumeInput(connection_) == 0)
            lost(oneLine(PQerrorMessage(connection_)));
    }
    std::optional<Result> kept;
    std::optional<Error> failed;
    for (;;) {
        while (PQisBusy(connection_)) {
            wait(false, deadline);
            if (PQconsumeInput(connection_) == 0)
                lost(oneLine(PQerrorMessage(connection_)));
        }
        // Results are drained until null even after an error, since libpq accepts no new statement
        // before that.
        PGresult* const result = PQgetResult(connection_);
        if (!result)
            break;
        Result owned(result);
        ExecStatusType const status = PQresultStatus(result);
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
            char const* const state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            char const* const primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
            // The first failure is the one reported. An error without an SQLSTATE was made by
            // libpq rather than the server, so it counts as one of the connection.
            if (!failed)
                failed.emplace(state ? Error::Kind::Statement : Error::Kind::Connection,
                    oneLine(primary ? primary : PQresultErrorMessage(result)), state ? state : "");
            continue;
        }
        kept.emplace(std::move(owned));
    }
    // Checked before the statement's error, so that a server that reports an error and then hangs
    // up yields a Connection error, not a Statement one.
    if (PQstatus(connection_) == CONNECTION_BAD)
        lost(failed ? failed->what() : oneLine(PQerrorMessage(connection_)));
    if (failed)
        throw *failed;
    return kept ? std::move(*kept) : Result(nullptr);
}

Result Connection::run(std::string const& sql, std::vector<Value> const& values) const
{
    if (!connection_)
        throw Error(Error::Kind::Connection, "the connection to the database was lost");
    std::vector<char const*> texts;
    texts.reserve(values.size());
    // A null pointer is sent as SQL NULL; the others borrow the strings in `values`.
    for (Value const& value : values)
        texts.push_back(value ? value->c_str() : nullptr);
    // Parameter types are left to the server, and the last 0 asks for text answers, which Result's
    // readers expect.
    if (PQsendQueryParams(
            connection_, sql.c_str(), static_cast<int>(texts.size()), nullptr, texts.data(), nullptr, nullptr, 0) == 0)
        lost(oneLine(PQerrorMessage(connection_)));
    return finish(Clock::now() + bounds_.statement);
}

// Uses the simple protocol, which takes several statements separated by semicolons but no
// parameters; run takes one statement only.
void Connection::runAll(std::string const& sql) const
{
    if (!connection_)
        throw Error(Error::Kind::Connection, "the connection to the database was lost");
    if (PQsendQuery(connection_, sql.c_str()) == 0)
        lost(oneLine(PQerrorMessage(connection_)));
    finish(Clock::now() + bounds_.statement);
}

// Writes a PostgreSQL array literal: a"b and c become {"a\"b","c"}, and an empty list {}. Quoting
// every element keeps commas, braces, empty texts and the word NULL as plain text.
std::string arrayOf(std::vector<std::string> const& texts)
{
    std::string out = "{";
    for (std::string const& text : texts) {
        if (out.size() > 1)
            out += ',';
        out += '"';
        for (char const c : text) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

} // namespace record::pq
