/*
 * Turns SQLite's C handles and result codes into C++ objects that release what they hold and throw
 * Error when a call fails. A Connection opens the file and prepares Statements, which keep a plain
 * pointer to the same handle for their error reports. A caller binds values, steps, reads the
 * columns of the current row and resets before the next use. A Transaction takes the write lock in
 * its constructor and rolls back in its destructor unless commit() got through.
 */
#include "sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>
#include <utility>

namespace record::sqlite {

namespace {

// Reads the message, extended code and errno from the connection, which the next call on it may
// replace, so it has to run right after the failure. Without a connection the code alone gives the
// text.
[[noreturn]] void fail(sqlite3* db, int code)
{
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw Error(db ? sqlite3_extended_errcode(db) : code, message, db ? sqlite3_system_errno(db) : 0);
}

void check(sqlite3* db, int code)
{
    if (code != SQLITE_OK)
        fail(db, code);
}

// The URI of a file that SQLite reads as immutable; a path may hold any character
// that a URI gives a meaning of its own.
std::string immutableUri(std::filesystem::path const& path)
{
    std::string uri = "file:";
    for (char const each : std::filesystem::absolute(path).string()) {
        auto const c = static_cast<unsigned char>(each);
        // A space becomes %20 and a percent sign %25; bytes from 0x7f up are escaped too, so the
        // UTF-8 pair C3 A9 becomes %C3%A9.
        if (c == '%' || c == '?' || c == '#' || c <= ' ' || c >= 0x7f) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        } else {
            uri += each;
        }
    }
    return uri + "?immutable=1";
}

} // namespace

Connection::Connection(std::filesystem::path const& path, Mode mode)
{
    int flags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE;
    std::string name = path.string();
    switch (mode) {
    case Mode::Write:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::WriteExisting:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::Read:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::Immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = immutableUri(path);
        break;
    }
    int const code = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        // A failed open may still leave a handle, which holds the details; they are copied before
        // it is closed. The destructor does not run after a throw from here, so the handle is
        // closed by hand.
        std::string const message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        int const extended = db_ ? sqlite3_extended_errcode(db_) : code;
        int const systemErrno = db_ ? sqlite3_system_errno(db_) : 0;
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(extended, message, systemErrno);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Connection::~Connection()
{
    // While statements are left, close_v2 puts the real close off until the last one is finalized.
    sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), busyWait_(std::move(other.busyWait_))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        // The old handle is closed while the BusyWait its handler points to still exists.
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        busyWait_ = std::move(other.busyWait_);
    }
    return *this;
}

void Connection::exec(std::string const& sql)
{
    char* message = nullptr;
    int const code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        std::string const text = message ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        throw Error(sqlite3_extended_errcode(db_), text, sqlite3_system_errno(db_));
    }
}

Statement Connection::prepare(std::string_view sql) const
{
    sqlite3_stmt* statement = nullptr;
    // The view needs no terminating zero, since its length is passed; text after the first
    // statement is ignored.
    check(db_, sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr));
    return Statement(db_, statement);
}

std::optional<std::int64_t> Connection::integer(std::string_view sql) const
{
    Statement statement = prepare(sql);
    // An aggregate such as max() over no rows still gives one row, with NULL in it, and that
    // counts as nothing too.
    if (!statement.step() || statement.isNull(0))
        return std::nullopt;
    return statement.integer(0);
}

std::int64_t Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

struct Connection::BusyWait {
    int timeoutMs = 0;
    std::atomic<bool> const* giveUp = nullptr;
    std::chrono::steady_clock::time_point since;
};

// SQLite passes how often it has already asked for this lock; 0 makes the statement fail as busy,
// 1 makes it try again. A count of 3 naps 10 ms, one of 11 or more 100 ms, and with 1000 ms
// allowed and 990 gone the nap is cut to 10.
int Connection::waitWhileBusy(void* context, int count)
{
    auto& wait = *static_cast<BusyWait*>(context);
    auto const now = std::chrono::steady_clock::now();
    if (count == 0)
        wait.since = now;
    auto const waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - wait.since).count();
    if ((wait.giveUp && wait.giveUp->load()) || waited >= wait.timeoutMs)
        return 0;
    // Short naps at first, as SQLite's own handler takes, so that a lock let go soon
    // is taken soon; never so long that a stop waits for more than a tenth of a second.
    constexpr int kNapsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50};
    int const nap = count < static_cast<int>(std::size(kNapsMs)) ? kNapsMs[count] : 100;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(nap, wait.timeoutMs - waited)));
    return 1;
}

void Connection::setBusyTimeout(int ms, std::atomic<bool> const* giveUp)
{
    if (!giveUp) {
        check(db_, sqlite3_busy_timeout(db_, ms));
        busyWait_.reset();
        return;
    }
    auto wait = std::make_unique<BusyWait>(BusyWait{.timeoutMs = ms, .giveUp = giveUp});
    // The new handler is in place before the old BusyWait is freed, so SQLite does not keep a
    // pointer to freed memory.
    check(db_, sqlite3_busy_handler(db_, &Connection::waitWhileBusy, wait.get()));
    busyWait_ = std::move(wait);
}

void Connection::setCheckpointOnClose(bool checkpoint)
{
    check(db_, sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr));
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), statement_(std::exchange(other.statement_, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(statement_);
        db_ = other.db_;
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

Statement& Statement::bind(int index, std::int64_t value)
{
    check(db_, sqlite3_bind_int64(statement_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view value)
{
    // SQLITE_TRANSIENT has SQLite copy the text, so the view need not outlive this call.
    check(db_, sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, std::optional<int> value)
{
    return value ? bind(index, *value) : bindNull(index);
}

Statement& Statement::bind(int index, std::optional<bool> value)
{
    return value ? bind(index, *value ? 1 : 0) : bindNull(index);
}

Statement& Statement::bindNull(int index)
{
    check(db_, sqlite3_bind_null(statement_, index));
    return *this;
}

bool Statement::step()
{
    int const code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    fail(db_, code);
}

void Statement::run()
{
    while (step()) {}
    reset();
}

void Statement::reset()
{
    // Reset returns the failure of the last step again, which step() has thrown already. With the
    // bindings cleared, a parameter that is not bound anew reads as NULL.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

std::optional<int> Statement::optionalInt(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return int32(column);
}

std::optional<bool> Statement::optionalBool(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column) != 0;
}

double Statement::real(int column) const
{
    return sqlite3_column_double(statement_, column);
}

std::string Statement::text(int column) const
{
    // The text is asked for before its length, so that the length is that of the UTF-8 form.
    auto const* data = reinterpret_cast<char const*>(sqlite3_column_text(statement_, column));
    if (!data)
        return {};
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

Transaction::Transaction(Connection& connection) : connection_(connection)
{
    connection_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (open_) {
        // A failed COMMIT may already have ended the transaction; then there is
        // nothing left to roll back.
        if (!sqlite3_get_autocommit(connection_.handle()))
            sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit()
{
    // If this throws, open_ stays true and the destructor ends what is left of the transaction.
    connection_.exec("COMMIT");
    open_ = false;
}

} // namespace record::sqlite
