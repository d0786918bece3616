#pragma once

// A thin owner of libpq's handles: a connection and the results of its statements.
// Every value goes to the server as a parameter of its own, never inside the text
// of a statement. A wait on the server (connecting, a statement) is bounded, and
// ends at once when the flag the connection was given is set, so that a program
// that stops never waits out a server that went silent: the connection is then
// closed, which ends its transaction.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace record::pq {

class Error : public std::runtime_error {
public:
    enum class Kind {
        // The server could not be reached, or the connection was lost.
        Connection,
        // The server answered a statement with an error; sqlState() says which.
        Statement,
        // The wait was given up: the flag was set, or the bound passed.
        GivenUp,
    };
    Error(Kind kind, std::string const& message, std::string sqlState = {})
        : std::runtime_error(message), kind_(kind), sqlState_(std::move(sqlState))
    {
    }
    Kind kind() const { return kind_; }
    // The five characters of the SQLSTATE, where the server sent one.
    std::string const& sqlState() const { return sqlState_; }

private:
    Kind kind_;
    std::string sqlState_;
};

// The value of one parameter, in text as the server reads it; nothing is NULL.
using Value = std::optional<std::string>;

class Result {
public:
    explicit Result(pg_result* result) : result_(result) {}
    Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    Result& operator=(Result&& other) noexcept;
    Result(Result const&) = delete;
    Result& operator=(Result const&) = delete;
    ~Result();

    int rows() const;
    bool isNull(int row, int column) const;
    std::string text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    int int32(int row, int column) const { return static_cast<int>(integer(row, column)); }
    std::optional<int> optionalInt(int row, int column) const;
    std::optional<std::int64_t> optionalInteger(int row, int column) const;
    // A boolean as the server writes it ("t", "f"), NULL as nothing.
    std::optional<bool> optionalBool(int row, int column) const;
    bool boolean(int row, int column) const { return optionalBool(row, column).value_or(false); }
    double real(int row, int column) const;

private:
    pg_result* result_;
};

class Connection {
public:
    struct Bounds {
        // How long connecting may take, and a statement's answer.
        std::chrono::milliseconds connect{10'000};
        std::chrono::milliseconds statement{60'000};
    };

    // Connects with `keywords`, libpq's own (host, port, user, dbname, password...),
    // each with its value; a password among them is used and never kept. Throws Error.
    Connection(std::vector<std::pair<std::string, std::string>> const& keywords, std::atomic<bool> const* giveUp,
        Bounds bounds);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;
    ~Connection();

    // Runs one statement with its parameters ($1, $2, ...) and returns its rows.
    // Throws Error.
    Result run(std::string const& sql, std::vector<Value> const& values = {}) const;
    // Runs statements that take no parameters, such as a schema's, in one go.
    void runAll(std::string const& sql) const;
    // Whether the connection is still up, as far as it knows without asking.
    bool up() const;
    // Whether a transaction is open on it.
    bool inTransaction() const;
    // Closes the connection: a transaction open on it ends unmade.
    void close() const;
    // The connection's socket, readable when the server has sent something, such as
    // a notification; -1 when it is closed.
    int socket() const;
    // Reads what the server has sent and tells whether a notification came since the
    // last call. Throws Error when the connection is lost.
    bool takeNotifications() const;

private:
    // Waits until the socket is ready as `forWrite` says, within `deadline`.
    void wait(bool forWrite, std::chrono::steady_clock::time_point deadline) const;
    Result finish(std::chrono::steady_clock::time_point deadline) const;
    [[noreturn]] void lost(std::string const& what) const;

    // Mutable, since a lost connection is let go by a reading too.
    mutable pg_conn* connection_ = nullptr;
    std::atomic<bool> const* giveUp_ = nullptr;
    Bounds bounds_;
};

// A literal of a text array as the server reads it ('{"a","b"}'), for a parameter
// that holds many values.
std::string arrayOf(std::vector<std::string> const& texts);

} // namespace record::pq
