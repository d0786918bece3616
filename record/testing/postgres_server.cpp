/*
 * Runs a private PostgreSQL server as a child process and talks to it through libpq. Construction
 * settles the programs, the folder, the user and the port; start() then runs initdb until it has
 * succeeded once, launches postgres and polls until it takes connections. Each query opens a
 * connection of its own over the socket in the folder, so it needs a started server. What ties the
 * steps together is pid_: runAsServer sets it, stop() and a failed start clear it, and running()
 * looks at nothing else.
 */
#include "postgres_server.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace record::testing {

namespace fs = std::filesystem;

namespace {

// Far longer than a start takes on a loaded machine; no test waits it out.
constexpr auto kBound = std::chrono::seconds(60);
constexpr char kSuperuser[] = "practice_admin";

// Binding port 0 lets the kernel choose, and getsockname reads back its choice. The socket is
// closed again because postgres must bind the port itself; 0 means that none was found.
std::uint16_t freePort()
{
    int const fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// Waits until the child `pid` ends, within the bound; whether it did.
bool waitForExit(int pid, int& status, std::chrono::milliseconds bound)
{
    int const handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    auto const deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Asked before the deadline is looked at, so a child that has already ended is reaped even
        // when no time is left.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        // One wait lasts at most 20 ms: with 60000 ms left poll gets 20, with 7 left it gets 7,
        // and then waitpid is asked again.
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (handle >= 0)
                ::close(handle);
            return false;
        }
        // The process's descriptor is readable once it has ended; without one, a
        // short wait at a time.
        pollfd ended{.fd = handle, .events = POLLIN};
        ::poll(&ended, handle >= 0 ? 1 : 0, static_cast<int>(std::min<std::int64_t>(left.count(), 20)));
    }
    if (handle >= 0)
        ::close(handle);
    return true;
}

// libpq takes a host that begins with a slash for the folder of a Unix socket. The values go
// between the quotes as they stand, so neither may hold a quote or a backslash.
std::string connectionText(std::string const& folder, std::uint16_t port, std::string const& database)
{
    return "host='" + folder + "' port=" + std::to_string(port) + " user=" + kSuperuser + " dbname='" + database + "'";
}

} // namespace

PostgresServer::PostgresServer(Options options) : options_(options)
{
    if (std::optional<fs::path> const bin = binaries())
        bin_ = *bin;
    // mkdtemp replaces the X's in place and makes the folder for its owner alone, which is why
    // another user must be given it below.
    std::string pattern = (fs::temp_directory_path() / "practice-postgres-XXXXXX").string();
    if (char const* made = mkdtemp(pattern.data()))
        folder_ = made;
    if (::geteuid() == 0) {
        if (passwd const* nobody = ::getpwnam("nobody")) {
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
            if (::chown(folder_.c_str(), *uid_, *gid_) != 0)
                error_ = std::string("the folder cannot be given to nobody: ") + std::strerror(errno);
        }
    }
    port_ = freePort();
}

// The server goes first, so that it no longer writes into the folder being removed. The error code
// keeps a failed removal from throwing out of the destructor.
PostgresServer::~PostgresServer()
{
    stop();
    std::error_code error;
    fs::remove_all(folder_, error);
}

// Folder names are compared as numbers, so 16 beats 9, which a comparison of texts would get
// wrong. A name that is no number counts as 0 and is passed over; a missing parent folder sets the
// error and yields no entries.
std::optional<fs::path> PostgresServer::binaries()
{
    std::optional<fs::path> newest;
    int newestVersion = 0;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        int const version = std::atoi(entry.path().filename().c_str());
        fs::path const bin = entry.path() / "bin";
        if (version > newestVersion && fs::exists(bin / "initdb") && fs::exists(bin / "postgres")) {
            newestVersion = version;
            newest = bin;
        }
    }
    return newest;
}

// Only "postgres" is left running: its process id goes to pid_ and 0 means no more than that the
// fork succeeded, so a failed exec shows later, in start(). Other programs are waited for, and -1
// stands for a failed fork, a timeout or an end by a signal.
int PostgresServer::runAsServer(std::string const& program, std::vector<std::string> const& arguments)
{
    std::vector<std::string> words{(bin_ / program).string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into `words`, which must not change from here on. All of it is built
    // before the fork, so the child has no text to put together.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string const logFile = (folder_ / (program + ".log")).string();
    pid_t const parent = ::getpid();
    pid_t const child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        int const log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        // The groups go first, since after setuid the process no longer has the right to change
        // them.
        if (uid_ && (::setgroups(0, nullptr) != 0 || ::setgid(*gid_) != 0 || ::setuid(*uid_) != 0))
            ::_exit(126);
        // The server dies with the test, whatever ends it; set after the change of
        // user, which clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // A parent that died before the prctl call sends no signal any more; the child then has
        // another parent, and ends itself.
        if (::getppid() != parent)
            ::_exit(125);
        ::chdir(folder_.c_str());
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (program != "postgres") {
        int status = 0;
        if (!waitForExit(child, status, kBound)) {
            ::kill(child, SIGKILL);
            // Reaps the killed child, which would otherwise stay as a zombie.
            waitForExit(child, status, kBound);
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_ = child;
    return 0;
}

bool PostgresServer::start()
{
    if (running())
        return true;
    if (bin_.empty()) {
        error_ = kSkipped;
        return false;
    }
    if (!made_) {
        // Local logins are trusted, for the test itself; logins over TCP need a password.
        if (runAsServer("initdb",
                {"-D", (folder_ / "data").string(), "-U", kSuperuser, "--auth-local=trust", "--auth-host=scram-sha-256",
                    "-E", "UTF8", "--no-locale", "--no-sync"}) != 0) {
            error_ = "initdb failed: " + log();
            return false;
        }
        // Set only once initdb has succeeded: a failed one is tried again, and a later start()
        // finds the same cluster with its databases.
        made_ = true;
    }
    // With the logging collector off the server logs to its standard error, which runAsServer
    // sends into the file that log() reads.
    std::vector<std::string> arguments{"-D", (folder_ / "data").string(), "-p", std::to_string(port_), "-k",
        socketFolder(), "-c", "listen_addresses=127.0.0.1", "-c", "max_connections=200", "-c", "logging_collector=off"};
    if (!options_.durable)
        for (char const* setting : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"})
            arguments.insert(arguments.end(), {"-c", setting});
    // These come last because postgres keeps the last value of a setting given twice, so a caller
    // can override those above.
    for (std::string const& setting : options_.settings)
        arguments.insert(arguments.end(), {"-c", setting});
    if (runAsServer("postgres", arguments) != 0) {
        error_ = "postgres could not be started";
        return false;
    }
    std::string const conninfo = connectionText(socketFolder(), port_, "postgres");
    auto const deadline = std::chrono::steady_clock::now() + kBound;
    while (PQping(conninfo.c_str()) != PQPING_OK) {
        int status = 0;
        // A server that ends early is noticed here instead of after the whole bound. It has been
        // reaped, so pid_ is cleared: the number may soon belong to another process, which stop()
        // must not signal.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            error_ = "postgres ended as it started: " + log();
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "postgres did not take connections in time: " + log();
            stop();
            return false;
        }
        // The server says nothing when it is ready but to a connection: one is tried
        // again shortly.
        ::poll(nullptr, 0, 20);
    }
    return true;
}

void PostgresServer::stop()
{
    // Makes a second stop() harmless, such as the destructor's after a test's own.
    if (pid_ <= 0)
        return;
    // A fast shutdown: the clients are cut off, and what they committed stays.
    ::kill(pid_, SIGINT);
    int status = 0;
    if (!waitForExit(pid_, status, kBound)) {
        ::kill(pid_, SIGKILL);
        waitForExit(pid_, status, kBound);
    }
    pid_ = 0;
}

void PostgresServer::run(std::string const& database, std::string const& sql)
{
    value(database, sql);
}

// Each call is a session of its own, so a SET or an open transaction does not last into the next.
// Of several statements in `sql`, PQexec hands back the last result.
std::string PostgresServer::value(std::string const& database, std::string const& sql)
{
    PGconn* const connection = PQconnectdb(connectionText(socketFolder(), port_, database).c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        std::string const why = PQerrorMessage(connection);
        PQfinish(connection);
        throw std::runtime_error("the test's server cannot be reached: " + why);
    }
    PGresult* const result = PQexec(connection, sql.c_str());
    ExecStatusType const status = PQresultStatus(result);
    std::string const why = PQresultErrorMessage(result);
    // Copied before PQclear frees the result. No row and a NULL both come out as the empty text.
    std::string const first = status == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    PQfinish(connection);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("the test's server refused \"" + sql + "\": " + why);
    return first;
}

// The role and the database take two calls, since PostgreSQL refuses CREATE DATABASE inside a
// transaction and PQexec runs several statements as one. The address leaves out the password and
// holds the name unencoded, so the name must be fit for a URL.
std::string PostgresServer::addDatabase(std::string const& name, std::string const& password)
{
    PGconn* const connection = PQconnectdb(connectionText(socketFolder(), port_, "postgres").c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        std::string const why = PQerrorMessage(connection);
        PQfinish(connection);
        throw std::runtime_error("the test's server cannot be reached: " + why);
    }
    // The password goes to the server only as its SCRAM verifier, and every name and
    // literal is quoted by libpq.
    char* const verifier = PQencryptPasswordConn(connection, password.c_str(), name.c_str(), "scram-sha-256");
    char* const role = PQescapeIdentifier(connection, name.c_str(), name.size());
    char* const secret = verifier ? PQescapeLiteral(connection, verifier, std::strlen(verifier)) : nullptr;
    std::string const sql = std::string("CREATE ROLE ") + role + " LOGIN PASSWORD " + (secret ? secret : "NULL");
    PGresult* result = PQexec(connection, sql.c_str());
    bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::string why = PQresultErrorMessage(result);
    PQclear(result);
    if (made) {
        result = PQexec(connection, (std::string("CREATE DATABASE ") + role + " OWNER " + role).c_str());
        made = PQresultStatus(result) == PGRES_COMMAND_OK;
        why = PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfreemem(secret);
    PQfreemem(role);
    PQfreemem(verifier);
    PQfinish(connection);
    if (!made)
        throw std::runtime_error("the test's database cannot be made: " + why);
    return "postgresql://" + name + "@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

// A log that does not exist yet adds nothing, so this can be asked at any stage of a start.
std::string PostgresServer::log() const
{
    std::string text;
    for (char const* program : {"initdb", "postgres"}) {
        std::ifstream in(folder_ / (std::string(program) + ".log"));
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

} // namespace record::testing
