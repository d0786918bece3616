#pragma once

#include "transport.h"

#include <QObject>
#include <QTcpSocket>

#include <memory>

namespace net {

// The socket under an IRC connection: a QTcpSocket for plain IRC, a QSslSocket for IRC
// over TLS, which verifies the server's certificate and name against the system's
// store unless the endpoint is insecure. It reads what the event loop hands it, so
// the process sleeps between the server's lines, and it holds at most
// `kReadBuffer` bytes unread.
class IrcSocket final : public irc::Transport {
public:
    static constexpr qint64 kReadBuffer = 64 * 1024;

    IrcSocket();
    ~IrcSocket() override;
    IrcSocket(IrcSocket const&) = delete;
    IrcSocket& operator=(IrcSocket const&) = delete;

    void connect(irc::Endpoint const& endpoint) override;
    void send(std::string_view bytes) override;
    void close() override;

private:
    void readAll(QTcpSocket* socket);

    std::unique_ptr<QTcpSocket> socket_;
    // The slots of the open connection; going, it takes them with it.
    std::unique_ptr<QObject> context_;
    // A closed socket is kept until the next connection, since it may be closed
    // from inside one of its own signals.
    std::unique_ptr<QTcpSocket> retired_;
};

} // namespace net
