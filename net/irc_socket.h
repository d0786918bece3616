#pragma once

#include "transport.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <memory>

namespace net {

// The socket under an IRC connection: a QTcpSocket for plain IRC, a QSslSocket for IRC
// over TLS, which verifies the server's certificate and name against the system's
// store unless the endpoint is insecure. It reads what the event loop hands it, so
// the process sleeps between the server's lines, and it holds at most
// `kReadBuffer` bytes unread. A TLS handshake that the server does not answer
// within the handshake time, or answers with plain text, ends the connection with
// words that say so.
class IrcSocket final : public irc::Transport {
public:
    static constexpr qint64 kReadBuffer = 64 * 1024;
    static constexpr std::chrono::milliseconds kHandshakeTimeout{std::chrono::seconds(10)};
    // What the kernel may hold of the bot's lines unsent: many lines' worth, and
    // little enough that a server that stops reading soon leaves bytes waiting here,
    // where the connection sees them.
    static constexpr int kSendBuffer = 8 * 1024;

    explicit IrcSocket(std::chrono::milliseconds handshakeTimeout = kHandshakeTimeout);
    ~IrcSocket() override;
    IrcSocket(IrcSocket const&) = delete;
    IrcSocket& operator=(IrcSocket const&) = delete;

    void connect(irc::Endpoint const& endpoint) override;
    void send(std::string_view bytes) override;
    void close() override;
    void abort() override;
    std::size_t unacknowledged() const override;

private:
    void readAll(QTcpSocket* socket);
    void retire();

    std::chrono::milliseconds handshakeTimeout_;
    std::unique_ptr<QTcpSocket> socket_;
    // The slots of the open connection; going, it takes them with it.
    std::unique_ptr<QObject> context_;
    // A closed socket is kept until the next connection, since it may be closed
    // from inside one of its own signals.
    std::unique_ptr<QTcpSocket> retired_;
    QTimer handshake_;
};

} // namespace net
