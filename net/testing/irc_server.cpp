/*
 * Runs a real ngircd on loopback for the tests. start() writes the configuration into a temporary
 * folder, launches the server as a child process and reads its output until it reports ready. A
 * later start reuses the files and so the ports, which is why links must be set up with linkTo()
 * before the first one. Output since the last launch gathers in output_, which the readiness and
 * link checks search. When start() or waitForLink() fails, error_ holds the reason.
 */
#include "testing/irc_server.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <random>

#include <signal.h>

namespace net::testing {

namespace {

constexpr int kStartMs = 20'000;

QString ngircd()
{
    QString const found = QStandardPaths::findExecutable("ngircd");
    return found.isEmpty() ? QStandardPaths::findExecutable("ngircd", {"/usr/sbin", "/usr/local/sbin"}) : found;
}

// Port 0 lets the system choose. The probe closes on return, which frees the port for the server;
// a result of 0 means that none was found.
std::uint16_t freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Letters and digits alone, so that a password can stand in the configuration as it is.
std::string randomWord(std::size_t length)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    // sizeof counts the closing zero: 63 less 2 is 61, the index of the last of the 62 characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string word;
    for (std::size_t i = 0; i < length; ++i)
        word += kLetters[pick(device)];
    return word;
}

bool writeReadable(QString const& path, QByteArray const& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

} // namespace

IrcServer::IrcServer() : IrcServer(Options{}) {}

IrcServer::IrcServer(Options options) : options_(std::move(options))
{
    process_.setProcessChannelMode(QProcess::MergedChannels);
    operator_ = {"trainer", randomWord(24)};
}

IrcServer::~IrcServer()
{
    stop();
}

bool IrcServer::available()
{
    return !ngircd().isEmpty();
}

bool IrcServer::writeFiles()
{
    if (!folder_.isValid()) {
        error_ = "no temporary folder";
        return false;
    }
    // Others may enter and read the folder, so the server can open its files even when it runs as
    // another user.
    QFile::setPermissions(folder_.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
            QFile::ExeOther);
    port_ = freeLoopbackPort();
    tlsPort_ = options_.tls ? freeLoopbackPort() : 0;
    if (port_ == 0 || (options_.tls && tlsPort_ == 0)) {
        error_ = "no free loopback port";
        return false;
    }
    QString const dir = folder_.path();
    QByteArray config = "[Global]\nName = " + QByteArray::fromStdString(options_.name) +
        "\n"
        "Info = Practice suite test server\n"
        "AdminInfo1 = Practice suite tests\n"
        "AdminInfo2 = Loopback\n"
        "AdminEMail = nobody@localhost\n"
        "Listen = 127.0.0.1\n";
    config += "Ports = " + QByteArray::number(port_) + "\n";
    config += "MotdFile = " + (dir + "/motd").toUtf8() + "\n";
    config += "PidFile = " + (dir + "/ngircd.pid").toUtf8() + "\n";
    // A setting belongs to the section opened last, so the password must be added before [Limits],
    // and the penalty and retry settings before [Options].
    if (!options_.password.empty())
        config += "Password = " + QByteArray::fromStdString(options_.password) + "\n";
    config += "[Limits]\n"
              "MaxConnectionsIP = 0\n"
              "MaxJoins = 0\n";
    config += "MaxNickLength = " + QByteArray::number(options_.nickLength) + "\n";
    if (!options_.penalties)
        config += "MaxPenaltyTime = 0\n";
    // A link lost is tried again this often (at least), besides once at the start.
    if (!links_.empty())
        config += "ConnectRetry = 5\n";
    config += "[Options]\n"
              "DNS = no\n"
              "Ident = no\n"
              "PAM = no\n"
              "OperCanUseMode = yes\n";
    config += "[Operator]\nName = " + QByteArray::fromStdString(operator_.name) +
        "\nPassword = " + QByteArray::fromStdString(operator_.password) + "\n";
    for (Link const& link : links_) {
        config += "[Server]\nName = " + QByteArray::fromStdString(link.peer->options_.name) +
            "\nHost = 127.0.0.1\nMyPassword = " + QByteArray::fromStdString(link.password) +
            "\nPeerPassword = " + QByteArray::fromStdString(link.peerPassword) + "\n";
        // Only the side that connects gets a port to call; the other waits for it. The port must
        // be known by now, so the peer starts first.
        if (link.connects) {
            if (link.peer->port() == 0) {
                error_ = "the server linked to must start first";
                return false;
            }
            config += "Port = " + QByteArray::number(link.peer->port()) + "\n";
        }
    }
    if (options_.tls) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start("openssl",
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir + "/key.pem", "-out",
                dir + "/cert.pem"});
        if (!openssl.waitForFinished(kStartMs) || openssl.exitCode() != 0) {
            error_ = "openssl could not make a certificate: " + openssl.readAll().toStdString();
            return false;
        }
        QFile::setPermissions(dir + "/key.pem", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QFile::setPermissions(dir + "/cert.pem", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        config += "[SSL]\nCertFile = " + (dir + "/cert.pem").toUtf8() + "\nKeyFile = " + (dir + "/key.pem").toUtf8() +
            "\nPorts = " + QByteArray::number(tlsPort_) + "\n";
    }
    if (!writeReadable(dir + "/ngircd.conf", config) || !writeReadable(dir + "/motd", "Practice in a channel.\n")) {
        error_ = "cannot write the server's files";
        return false;
    }
    return true;
}

// The passwords cross over: what one side calls its own is the peer's on the other. Each side
// keeps a pointer to the other, which must still exist when the files are written.
void IrcServer::linkTo(IrcServer& peer)
{
    std::string const password = randomWord(24);
    std::string const peerPassword = randomWord(24);
    links_.push_back({&peer, true, password, peerPassword});
    peer.links_.push_back({this, false, peerPassword, password});
}

bool IrcServer::linkedWith(IrcServer const& peer)
{
    // Each side says so once it has the other's burst, and again after every loss.
    std::string const& said = output();
    // The later of the two messages decides: synchronized at 900 after a loss at 400 is a link,
    // and a loss at 1200 ends it.
    std::size_t const synced = said.rfind("Synchronization with \"" + peer.options_.name + "\" done");
    std::size_t const lost = said.rfind("Server \"" + peer.options_.name + "\" unregistered");
    return synced != std::string::npos && (lost == std::string::npos || lost < synced);
}

bool IrcServer::waitForLink(IrcServer& peer, int timeoutMs)
{
    // The event loop runs meanwhile, so that the test's clients go on reading and
    // answering while a server links again.
    QDeadlineTimer const deadline(timeoutMs);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (QProcess* process : {&process_, &peer.process_})
        QObject::connect(process, &QProcess::readyRead, &loop, &QEventLoop::quit);
    // Both must say so: the side started last has no output from before its start,
    // so that a link of an earlier start does not count.
    while (!linkedWith(peer) || !peer.linkedWith(*this)) {
        if (!running() || !peer.running() || deadline.hasExpired()) {
            error_ = "no link with " + peer.options_.name + ": " + output();
            return false;
        }
        // Output from either server ends the wait early; the timer ends it at the deadline when
        // none comes.
        timer.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
    return true;
}

bool IrcServer::start()
{
    if (running())
        return true;
    // Keeps the files and with them the ports, so clients can reconnect to the address they had.
    if (written_)
        return launch();
    // A port found free may be taken by another test before the server binds it:
    // then it tries other ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!writeFiles())
            return false;
        written_ = true;
        if (launch())
            return true;
    }
    return false;
}

bool IrcServer::launch()
{
    QString const program = ngircd();
    if (program.isEmpty()) {
        error_ = "ngircd is not installed";
        return false;
    }
    // Lines left from an earlier run would count as this one's readiness.
    output_.clear();
    // With -n ngircd stays in the foreground, so process_ is the server itself, for its signals
    // and its exit.
    process_.start(program, {"-n", "-f", folder_.path() + "/ngircd.conf"});
    if (!process_.waitForStarted(kStartMs)) {
        error_ = "ngircd did not start: " + process_.errorString().toStdString();
        return false;
    }
    // It says so once it listens on every port.
    QDeadlineTimer const deadline(kStartMs);
    // The plain port and the TLS port are each reported in a line of their own, so with TLS a
    // single "Now listening on" is not enough.
    std::size_t const readyCount = options_.tls ? 2 : 1;
    for (;;) {
        output_ += process_.readAll().toStdString();
        std::size_t listening = 0;
        for (std::size_t at = output_.find("Now listening on"); at != std::string::npos;
             at = output_.find("Now listening on", at + 1))
            ++listening;
        if (listening >= readyCount && output_.find("ready.") != std::string::npos)
            return true;
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            error_ = "ngircd did not get ready: " + output_;
            stop();
            return false;
        }
        // Blocks without running the event loop, unlike waitForLink(), until output comes or the
        // time is up.
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}

void IrcServer::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // A process stopped by SIGSTOP acts on SIGTERM only once it continues; a paused server would
    // sit out the whole 20 seconds and then be killed.
    resume();
    process_.terminate();
    if (!process_.waitForFinished(kStartMs)) {
        process_.kill();
        process_.waitForFinished(kStartMs);
    }
    // Keeps the server's last words readable through output() after it has ended.
    output_ += process_.readAll().toStdString();
}

bool IrcServer::running() const
{
    return process_.state() != QProcess::NotRunning;
}

// The server freezes but its connections stay open: the kernel still takes bytes for it until its
// buffers fill. It still counts as running().
void IrcServer::pause()
{
    if (running() && !paused_ && ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP) == 0)
        paused_ = true;
}

void IrcServer::resume()
{
    if (paused_ && running())
        ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
    paused_ = false;
}

// TLS can be asked for only when options_.tls is set; otherwise the port here is 0.
std::string IrcServer::url(std::string const& channel, bool tls) const
{
    return std::string(tls ? "ircs" : "irc") + "://127.0.0.1:" + std::to_string(tls ? tlsPort_ : port_) + "/" + channel;
}

irc::ChannelAddress IrcServer::address(std::string const& channel, bool tls) const
{
    irc::ChannelAddress address;
    address.host = "127.0.0.1";
    address.port = tls ? tlsPort_ : port_;
    address.tls = tls;
    // Goes in as given, without parseChannelUrl() to add a missing "#".
    address.channel = channel;
    return address;
}

// readAll() hands out each byte once, so what it gives is added to the text kept since the launch.
std::string IrcServer::output()
{
    output_ += process_.readAll().toStdString();
    return output_;
}

} // namespace net::testing
