#pragma once

// A real PostgreSQL server for tests: Debian's, made by initdb in a temporary folder
// and run as a child of the test on a free loopback port, with its socket in that
// folder. PostgreSQL will not run as root, and the tests run as root in CI: there the
// server runs as "nobody", who is given the folder. It is stopped, and the folder
// removed, when the object goes, and it dies with the test should the test be
// killed. Logins over TCP need a password (SCRAM); the test itself reaches the
// server over its socket as the superuser.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace record::testing {

class PostgresServer {
public:
    struct Options {
        // Whether every commit waits for the disk, as on a real server; off for the
        // tests' speed, on for the bench.
        bool durable = false;
        // Settings of the server's own, as NAME=VALUE.
        std::vector<std::string> settings;
    };

    explicit PostgresServer(Options options);
    PostgresServer() : PostgresServer(Options{}) {}
    ~PostgresServer();
    PostgresServer(PostgresServer const&) = delete;
    PostgresServer& operator=(PostgresServer const&) = delete;

    // The folder of the newest PostgreSQL's programs (initdb, postgres), if one is
    // installed.
    static std::optional<std::filesystem::path> binaries();
    static bool available() { return binaries().has_value(); }
    // Why a test that needs the server is skipped.
    static constexpr char const* kSkipped = "PostgreSQL is not installed; ./practice test installs it";

    // Makes the cluster at the first start, starts the server (again on the same port
    // after a stop) and waits until it takes connections; false, with error() saying
    // why, when it does not come up.
    bool start();
    // Stops the server at once (its clients are cut off) and waits until it has gone.
    void stop();
    bool running() const { return pid_ > 0; }

    std::uint16_t port() const { return port_; }
    std::string const& error() const { return error_; }

    // Makes a login with `password` and a database of the same name that it owns,
    // and returns its address, postgresql://NAME@127.0.0.1:PORT/NAME. Throws
    // std::runtime_error.
    std::string addDatabase(std::string const& name, std::string const& password);
    // Runs `sql` in `database` as the superuser. Throws std::runtime_error.
    void run(std::string const& database, std::string const& sql);
    // The first value `sql` answers in `database`, as text; empty for none.
    std::string value(std::string const& database, std::string const& sql);
    // What the server has logged.
    std::string log() const;

private:
    // Runs a program of the server's as its user, and waits for it; its exit status.
    int runAsServer(std::string const& program, std::vector<std::string> const& arguments);
    std::string socketFolder() const { return folder_.string(); }

    Options options_;
    std::filesystem::path folder_;
    std::filesystem::path bin_;
    std::uint16_t port_ = 0;
    int pid_ = 0;
    bool made_ = false;
    // The user the server runs as, when the test runs as root.
    std::optional<unsigned> uid_;
    std::optional<unsigned> gid_;
    std::string error_;
};

} // namespace record::testing
