#pragma once

// A thin owner of SQLite's C handles: a connection, its prepared statements, and
// errors that keep SQLite's result code so that a caller can tell a full disk
// from a damaged file.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace record::sqlite {

class Error : public std::runtime_error {
public:
    Error(int code, std::string const& message, int systemErrno = 0)
        : std::runtime_error(message), code_(code), systemErrno_(systemErrno)
    {
    }
    // SQLite's extended result code.
    int code() const { return code_; }
    // The primary result code (SQLITE_BUSY, SQLITE_FULL, ...).
    int primary() const { return code_ & 0xff; }
    // The errno of the system call that failed, when one did.
    int systemErrno() const { return systemErrno_; }

private:
    int code_;
    int systemErrno_;
};

class Statement;

class Connection {
public:
    enum class Mode {
        // Opens the file for writing, creating it as needed.
        Write,
        // Opens the file for writing only if it is there.
        WriteExisting,
        // Opens the file for reading only; SQLite may still need to make the WAL's
        // index beside it.
        Read,
        // Reads the file as one that nothing changes, which needs no file beside it:
        // for a file in a folder that cannot be written.
        Immutable,
    };
    explicit Connection(std::filesystem::path const& path, Mode mode);
    // Opens (and creates, unless readOnly) the database file at `path`.
    explicit Connection(std::filesystem::path const& path, bool readOnly = false)
        : Connection(path, readOnly ? Mode::Read : Mode::Write)
    {
    }
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

    // Runs one or more statements that take no parameters and return no rows.
    void exec(std::string const& sql);
    Statement prepare(std::string_view sql) const;
    // The first column of the first row of `sql`, or nothing when it has no row.
    std::optional<std::int64_t> integer(std::string_view sql) const;
    std::int64_t lastInsertId() const;
    // How long a statement waits for another connection's lock before it fails as
    // busy. Once `giveUp` is set, every wait ends at once, so that a program that
    // stops never waits out another program's lock.
    void setBusyTimeout(int ms, std::atomic<bool> const* giveUp = nullptr);
    // Whether the last connection to close copies the WAL into the database file and
    // removes it, as SQLite does unless told otherwise.
    void setCheckpointOnClose(bool checkpoint);

    sqlite3* handle() const { return db_; }

private:
    struct BusyWait;
    static int waitWhileBusy(void* wait, int count);

    sqlite3* db_ = nullptr;
    // Where the connection's busy handler keeps its bounds; it stays in place as the
    // connection moves.
    std::unique_ptr<BusyWait> busyWait_;
};

class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;
    ~Statement();

    // Parameters count from 1, as in SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, std::optional<int> value);
    Statement& bind(int index, std::optional<bool> value);
    Statement& bindNull(int index);

    // Steps to the next row; false when there is none left.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    int int32(int column) const { return static_cast<int>(integer(column)); }
    std::optional<int> optionalInt(int column) const;
    std::optional<bool> optionalBool(int column) const;
    double real(int column) const;
    std::string text(int column) const;

private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// Runs a transaction: commits when commit() is called, rolls back when it goes out
// of scope before. IMMEDIATE takes the write lock at once, so that a busy wait
// happens at the start and never halfway.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;
    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

} // namespace record::sqlite
