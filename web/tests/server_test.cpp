// The page over a real socket on loopback, as a browser or a hostile client sends
// it: what the server refuses and how, the headers every answer carries, a client
// that stalls or holds connections, a live stream, and the figures for scripts
// beside what scorebook --csv writes of the same channel.

#include "catch_description.h"
#include "drill_list.h"
#include "server.h"
#include "tests/temp_folder.h"

#include <QProcess>
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr char kNetwork[] = "127.0.0.1:6667";
// Far longer than any answer takes on a loaded machine; no test waits it out.
constexpr auto kWait = 30s;

// A plain client: bytes out, bytes in, and whether the server closed.
class Client {
public:
    explicit Client(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    Client(Client const&) = delete;
    Client& operator=(Client const&) = delete;

    bool connected() const { return connected_; }
    void send(std::string const& bytes)
    {
        // send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL turns a
        // peer that has closed into an error instead of SIGPIPE, which would end the test program.
        // The error just stops the sending, as a server may refuse a request before it has read it
        // all, and what it answered may still be read.
        for (std::size_t at = 0; at < bytes.size();) {
            ssize_t const sent = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            at += static_cast<std::size_t>(sent);
        }
    }
    // Reads until `enough` holds of what came, or the server closes; false when
    // neither happened in time.
    bool readUntil(std::function<bool(std::string const&)> const& enough)
    {
        // The deadline is fixed once, so bytes that trickle in do not extend it.
        auto const giveUp = std::chrono::steady_clock::now() + kWait;
        // The predicate sees everything since the connection was made, not just the newest bytes,
        // and is asked before any read.
        while (!enough(received_) && !closed_) {
            auto const left =
                std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[16384];
            ssize_t const got = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero is the server's orderly close and a negative result an error such as a reset;
            // both count as closed.
            if (got <= 0)
                closed_ = true;
            else
                received_.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    bool readToClose()
    {
        // The predicate never holds, so true means that the server closed and false that kWait ran
        // out.
        return readUntil([](std::string const&) { return false; });
    }
    // Whether what has come so far, without waiting, makes `enough` hold.
    bool readUntilNow(std::function<bool(std::string const&)> const& enough)
    {
        pollfd ready{fd_, POLLIN, 0};
        while (!closed_ && ::poll(&ready, 1, 0) > 0) {
            char buffer[16384];
            ssize_t const got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0)
                closed_ = true;
            else
                received_.append(buffer, static_cast<std::size_t>(got));
        }
        return enough(received_);
    }
    std::string const& received() const { return received_; }
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string received_;
};

// The parts of one HTTP answer as text; headers begins with the status line, and all three are
// empty when the header block never ended.
struct Answer {
    std::string status;
    std::string headers;
    std::string body;
};

// The answer in `text`, its chunks joined.
Answer answerOf(std::string const& text)
{
    std::size_t const end = text.find("\r\n\r\n");
    if (end == std::string::npos)
        return {};
    // Keeping end + 2 leaves the last header its line break, so a search for a whole header line
    // with \r\n finds it in any position.
    Answer answer{text.substr(0, text.find("\r\n")), text.substr(0, end + 2), text.substr(end + 4)};
    if (answer.headers.find("Transfer-Encoding: chunked") != std::string::npos) {
        std::string body;
        for (std::size_t at = 0; at < answer.body.size();) {
            // Each chunk is its size in hexadecimal, a line break, the data and another line
            // break. In 5\r\nhello\r\n0\r\n\r\n the first size line ends at 1, the data starts at
            // 3, and the next chunk is at 1 + 2 + 5 + 2 = 10, where size 0 ends the body.
            std::size_t const line = answer.body.find("\r\n", at);
            std::size_t const size = std::stoul(answer.body.substr(at, line - at), nullptr, 16);
            if (size == 0)
                break;
            body += answer.body.substr(line + 2, size);
            at = line + 2 + size + 2;
        }
        answer.body = body;
    }
    return answer;
}

// A record holding attempts in #team and #hidden, of which only #team is published as live, so
// that anything of #hidden in an answer is a leak. Members are destroyed in reverse order: the
// server goes first, while the site, the records and the live state behind it still exist, and the
// folder with the database goes last.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        record::Store store = record::Store::open(database, practice::drills());
        record::Session const session = store.beginSession("orbhunt", 1'800'000'000'000);
        std::vector<shell::Attempt> attempts;
        // The comma and quotes in the last nickname make the CSV test depend on correct quoting:
        // it is written as "Mira,""x""".
        for (auto const& [channel, nickname] :
            {std::pair{"#team", "Kai"}, {"#hidden", "Secret"}, {"#team", "Mira,\"x\""}}) {
            shell::Attempt attempt = record::testing::follow(1'800'000'000'000, 420);
            attempt.network = kNetwork;
            attempt.channel = channel;
            attempt.nickname = nickname;
            attempts.push_back(attempt);
        }
        store.appendAll(session, attempts);
        live.publish({{{.network = kNetwork, .channel = "#team", .drill = "orbhunt"}}});
    }

    // Not part of SetUp, so that each test chooses its limits. Port 0 has the system pick a free
    // port, which the clients read back from the server.
    void start(web::ServerOptions options = {})
    {
        std::string error;
        options.address = *web::parseListenAddress("127.0.0.1:0", error);
        server = web::Server::start(options, site, error);
        ASSERT_TRUE(server) << error;
    }

    // A whole request's answer on a connection of its own.
    Answer ask(std::string const& request)
    {
        // The request must say Connection: close, or a server that keeps the connection open would
        // hold this read until it dropped the idle client or kWait passed.
        Client client(server->port());
        client.send(request);
        EXPECT_TRUE(client.readToClose());
        return answerOf(client.received());
    }

    record::testing::TempFolder folder;
    std::filesystem::path const database = folder / "record.sqlite3";
    web::Live live{practice::drills()};
    web::Records records{database, practice::drills()};
    web::Site site{live, records, practice::drills()};
    std::unique_ptr<web::Server> server;
};

TEST_F(ServerTest, WhatAClientSendsIsAnsweredOrRefusedAsHttpSays)
{
    start();
    std::string const end = "Host: x\r\nConnection: close\r\n\r\n";
    // status is compared as a prefix, so a bare HTTP/1.1 405 will do, and an empty holds is found
    // in any body.
    struct Case {
        std::string request;
        std::string status;
        std::string holds;
    };
    Case const cases[] = {
        {"GET / HTTP/1.1\r\n" + end, "HTTP/1.1 200 OK", "#team"},
        {"GET /127.0.0.1:6667/%23team/ HTTP/1.1\r\n" + end, "HTTP/1.1 200 OK", "Standings"},
        {"GET /127.0.0.1:6667/%23hidden/ HTTP/1.1\r\n" + end, "HTTP/1.1 404 Not Found", "Not found"},
        {"GET /127.0.0.1:6667/%23hidden/?format=csv HTTP/1.1\r\n" + end, "HTTP/1.1 404 Not Found", ""},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n" + end + "hello", "HTTP/1.1 405 Method Not Allowed", "GET and HEAD"},
        {"PUT /127.0.0.1:6667/%23team/ HTTP/1.1\r\nContent-Length: 0\r\n" + end, "HTTP/1.1 405", ""},
        {"GET / HTTP/1.1\r\nX-Filler: " + std::string(10 * 1024, 'a') + "\r\n" + end, "HTTP/1.1 431", ""},
        {"GET /" + std::string(10 * 1024, 'a') + " HTTP/1.1\r\n" + end, "HTTP/1.1 414", ""},
        {"GET /../../../../etc/passwd HTTP/1.1\r\n" + end, "HTTP/1.1 404", ""},
        {"GET /page/..%2F..%2F..%2Fetc%2Fpasswd HTTP/1.1\r\n" + end, "HTTP/1.1 404", ""},
        {"GET /page/team.css HTTP/1.1\r\n" + end, "HTTP/1.1 200 OK", "--accent"},
        {"GET /127.0.0.1:6667/%23team HTTP/1.1\r\n" + end, "HTTP/1.1 308", ""},
    };
    for (Case const& each : cases) {
        Answer const answer = ask(each.request);
        EXPECT_TRUE(answer.status.starts_with(each.status)) << answer.status << " for " << each.request.substr(0, 60);
        EXPECT_THAT(answer.body, HasSubstr(each.holds)) << each.request.substr(0, 60);
        EXPECT_THAT(answer.body, Not(HasSubstr("root:")));
        EXPECT_THAT(answer.body, Not(HasSubstr("Secret")));
        EXPECT_THAT(answer.headers, Not(HasSubstr("Set-Cookie")));
        // Answers 431 and 414 are exempt from the header checks below; all other cases must carry
        // the three headers.
        if (answer.status.find(" 431") == std::string::npos && answer.status.find(" 414") == std::string::npos) {
            EXPECT_THAT(answer.headers, HasSubstr("Content-Security-Policy: default-src 'self'\r\n"));
            EXPECT_THAT(answer.headers, HasSubstr("X-Content-Type-Options: nosniff\r\n"));
            EXPECT_THAT(answer.headers, HasSubstr("Referrer-Policy: no-referrer\r\n"));
        }
    }
    EXPECT_THAT(ask("POST / HTTP/1.1\r\nContent-Length: 0\r\n" + end).headers, HasSubstr("Allow: GET, HEAD\r\n"));
    EXPECT_THAT(ask("GET /127.0.0.1:6667/%23team HTTP/1.1\r\n" + end).headers,
        HasSubstr("Location: /127.0.0.1%3A6667/%23team/\r\n"));

    // HEAD says what GET would, without the body.
    Answer const get = ask("GET /127.0.0.1:6667/%23team/ HTTP/1.1\r\n" + end);
    Answer const head = ask("HEAD /127.0.0.1:6667/%23team/ HTTP/1.1\r\n" + end);
    EXPECT_EQ(head.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(head.body, "");
    EXPECT_THAT(head.headers, HasSubstr("Content-Length: " + std::to_string(get.body.size()) + "\r\n"));
}

TEST_F(ServerTest, TheChannelsCsvIsScorebooksOfTheSameChannel)
{
    start();
    QProcess scorebook;
    scorebook.start(PRACTICE_SCOREBOOK, {"--record", QString::fromStdString(database.string()), "--csv"});
    ASSERT_TRUE(scorebook.waitForFinished(static_cast<int>(std::chrono::milliseconds(kWait).count())));
    ASSERT_EQ(scorebook.exitCode(), 0) << scorebook.readAllStandardError().toStdString();
    // The first line, the column names, is kept because expected is still empty; later rows are
    // kept when they end in this network and channel. Splitting at the line feed leaves the
    // carriage return on each line, hence the \r in the comparison.
    std::string expected;
    for (QByteArray const& line : scorebook.readAllStandardOutput().split('\n'))
        if (expected.empty() || line.endsWith(",127.0.0.1:6667,#team\r"))
            expected += line.toStdString() + "\n";
    ASSERT_THAT(expected, HasSubstr("\"Mira,\"\"x\"\"\""));

    Answer const csv = ask("GET /127.0.0.1:6667/%23team/?format=csv HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(csv.status, "HTTP/1.1 200 OK");
    EXPECT_THAT(csv.headers, HasSubstr("Content-Type: text/csv"));
    EXPECT_EQ(csv.body, expected);
}

TEST_F(ServerTest, AClientThatStallsIsLetGo)
{
    start({.timeoutSeconds = 1});
    Client stalled(server->port());
    // The request stops inside a header name, so it never becomes complete.
    stalled.send("GET / HTTP/1.1\r\nHo");
    ASSERT_TRUE(stalled.readToClose());
    EXPECT_TRUE(stalled.closed());
    EXPECT_EQ(stalled.received(), "");
}

TEST_F(ServerTest, AClientBeyondTheCapIsServedOnceAConnectionIsFree)
{
    start({.connections = 3, .threads = 1});
    std::string const request = "GET /page/icon.svg HTTP/1.1\r\nHost: x\r\n\r\n";
    // The icon's closing tag marks the end of an answer. The request has no Connection: close, so
    // under HTTP/1.1 the connection may stay open after it.
    auto const answered = [](std::string const& text) { return text.find("</svg>") != std::string::npos; };
    // Three clients that keep their connections open hold every one.
    std::vector<std::unique_ptr<Client>> holding;
    // Waiting for each answer proves that the connection was taken up before the next client
    // comes.
    for (int i = 0; i < 3; ++i) {
        holding.push_back(std::make_unique<Client>(server->port()));
        holding.back()->send(request);
        ASSERT_TRUE(holding.back()->readUntil(answered));
    }
    // The system can complete this connect and hold the bytes before the server accepts the
    // connection, so sending early is no error.
    Client waiting(server->port());
    waiting.send(request);
    // The server still answers on the connections it holds.
    holding.front()->send(request);
    // The first icon is still in the received text, so only a difference between the first and the
    // last closing tag shows a second answer.
    ASSERT_TRUE(holding.front()->readUntil(
        [](std::string const& text) { return text.find("</svg>") != text.rfind("</svg>"); }));
    // Closing the three sockets frees their places, and the request sent earlier is answered
    // without being sent again.
    holding.clear();
    ASSERT_TRUE(waiting.readUntil(answered));
    EXPECT_TRUE(answered(waiting.received()));
}

TEST_F(ServerTest, AnOpenPageHearsAnAttemptAsItIsMade)
{
    start();
    Client page(server->port());
    page.send("GET /events/127.0.0.1:6667/%23team/ HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n");
    // The opening retry line shows that the stream is in place; an attempt made before then could
    // be missed.
    ASSERT_TRUE(page.readUntil([](std::string const& text) { return text.find("retry: 1000") != std::string::npos; }));
    EXPECT_THAT(page.received(), HasSubstr("Content-Type: text/event-stream"));
    shell::Attempt attempt = record::testing::follow(1'800'000'000'000, 512);
    attempt.network = kNetwork;
    attempt.channel = "#team";
    attempt.nickname = "Kai";
    live.attempt(attempt);
    ASSERT_TRUE(
        page.readUntil([](std::string const& text) { return text.find("event: attempt") != std::string::npos; }));
    EXPECT_THAT(page.received(), HasSubstr("\"reaction\":\"512 ms\""));

    Answer const hidden = ask("GET /events/127.0.0.1:6667/%23hidden/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(hidden.status, "HTTP/1.1 404 Not Found");
    // The server stops with the stream still open and waiting.
    server.reset();
    // A stop that left the stream open would keep this read waiting until it fails after kWait.
    ASSERT_TRUE(page.readToClose());
    EXPECT_TRUE(page.closed());
}

} // namespace
