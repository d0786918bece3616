#include "irc_socket.h"

#include <QSslSocket>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace net {

namespace {

constexpr qint64 kChunk = 16 * 1024;

constexpr char kNotTls[] = "the server does not speak TLS on this port";

// Whether a failed handshake met bytes that are no TLS, such as an IRC server's
// plain text, by what OpenSSL says of them.
bool answeredInPlainText(QString const& reason)
{
    for (char const* sign :
        {"wrong version number", "packet length too long", "record layer failure", "unknown protocol", "http request"})
        if (reason.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

// A server that holds its next line back until the one before it is acknowledged
// (Nagle's algorithm, which ngIRCd keeps on) would otherwise wait for the kernel's
// delayed acknowledgement, 40 ms or more, whenever the bot read a line it does not
// answer. Any answer has gone by now, carrying the acknowledgement with it; this one
// goes only when none did. Linux turns quick acknowledgement off again by itself, so
// it is asked for after every read.
void acknowledgeAtOnce(int fd)
{
#ifdef TCP_QUICKACK
    int const on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    (void)fd;
#endif
}

} // namespace

IrcSocket::IrcSocket(std::chrono::milliseconds handshakeTimeout) : handshakeTimeout_(handshakeTimeout)
{
    handshake_.setSingleShot(true);
}

IrcSocket::~IrcSocket()
{
    close();
}

void IrcSocket::connect(irc::Endpoint const& endpoint)
{
    close();
    retired_.reset();
    context_ = std::make_unique<QObject>();
    QObject* const context = context_.get();
    QString const host = QString::fromStdString(endpoint.host);
    if (endpoint.tls) {
        auto ssl = std::make_unique<QSslSocket>();
        QSslSocket* const raw = ssl.get();
        QObject::connect(raw, &QSslSocket::connected, context,
            [this] { handshake_.start(static_cast<int>(handshakeTimeout_.count())); });
        QObject::connect(&handshake_, &QTimer::timeout, context, [this] {
            abort();
            if (onDisconnected)
                onDisconnected(kNotTls);
        });
        QObject::connect(raw, &QSslSocket::encrypted, context, [this] {
            handshake_.stop();
            if (onConnected)
                onConnected();
        });
        QObject::connect(raw, &QSslSocket::sslErrors, context,
            [this, raw, insecure = endpoint.insecure](QList<QSslError> const& errors) {
                if (insecure) {
                    raw->ignoreSslErrors(errors);
                    return;
                }
                QString reason = errors.isEmpty() ? QString("no reason given") : errors.first().errorString();
                close();
                if (onTlsError)
                    onTlsError(reason.toStdString());
            });
        socket_ = std::move(ssl);
    } else {
        socket_ = std::make_unique<QTcpSocket>();
    }
    QTcpSocket* const socket = socket_.get();
    socket->setReadBufferSize(kReadBuffer);
    // Before the connection's first line.
    QObject::connect(socket, &QTcpSocket::connected, context, [socket] {
        int const size = kSendBuffer;
        ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        // Each line goes as it is written, not held back by Nagle's algorithm until the
        // server has acknowledged the line before it.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
    if (!endpoint.tls)
        QObject::connect(socket, &QTcpSocket::connected, context, [this] {
            if (onConnected)
                onConnected();
        });
    QObject::connect(socket, &QTcpSocket::readyRead, context, [this, socket] { readAll(socket); });
    // A lost connection raises an error, a closing one a disconnection, and some
    // both: only the first counts.
    auto lost = [this, socket](QString const& reason) {
        if (socket_.get() != socket)
            return;
        close();
        if (onDisconnected)
            onDisconnected(reason.toStdString());
    };
    QObject::connect(socket, &QTcpSocket::errorOccurred, context, [this, socket, lost] {
        bool const handshaking = handshake_.isActive();
        if (handshaking && socket->error() == QAbstractSocket::SslHandshakeFailedError &&
            answeredInPlainText(socket->errorString()))
            lost(QString::fromLatin1(kNotTls));
        else
            lost(socket->errorString());
    });
    QObject::connect(socket, &QTcpSocket::disconnected, context,
        [lost] { lost(QStringLiteral("the server closed the connection")); });
    if (endpoint.tls)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(host, endpoint.port);
    else
        socket->connectToHost(host, endpoint.port);
}

void IrcSocket::send(std::string_view bytes)
{
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return;
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    // A verdict goes out now, not once the event loop has painted the window and
    // come round to the socket.
    socket_->flush();
}

void IrcSocket::close()
{
    if (!socket_)
        return;
    context_.reset();
    // What was written last, such as a QUIT, goes out before the connection ends.
    socket_->flush();
    retire();
}

void IrcSocket::abort()
{
    if (!socket_)
        return;
    // Closed with a linger of zero, the socket is reset: the kernel drops what it
    // still holds instead of sending it.
    if (qintptr const fd = socket_->socketDescriptor(); fd >= 0) {
        linger const reset{1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    retire();
}

void IrcSocket::retire()
{
    context_.reset();
    handshake_.stop();
    socket_->abort();
    retired_ = std::move(socket_);
}

std::size_t IrcSocket::unacknowledged() const
{
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return 0;
    qint64 waiting = socket_->bytesToWrite();
    if (auto const* const ssl = qobject_cast<QSslSocket const*>(socket_.get()))
        waiting += ssl->encryptedBytesToWrite();
    // Written to the kernel and not yet acknowledged by the server's.
    int inKernel = 0;
    if (::ioctl(static_cast<int>(socket_->socketDescriptor()), SIOCOUTQ, &inKernel) != 0)
        inKernel = 0;
    return static_cast<std::size_t>(waiting) + static_cast<std::size_t>(std::max(inKernel, 0));
}

void IrcSocket::readAll(QTcpSocket* socket)
{
    char buffer[kChunk];
    while (socket_.get() == socket && socket->bytesAvailable() > 0) {
        qint64 const got = socket->read(buffer, kChunk);
        if (got <= 0)
            return;
        if (onReceived)
            onReceived(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    if (socket_.get() == socket)
        acknowledgeAtOnce(static_cast<int>(socket->socketDescriptor()));
}

} // namespace net
