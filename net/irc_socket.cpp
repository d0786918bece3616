#include "irc_socket.h"

#include <QSslSocket>

namespace net {

namespace {

constexpr qint64 kChunk = 16 * 1024;

} // namespace

IrcSocket::IrcSocket() = default;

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
        QObject::connect(raw, &QSslSocket::encrypted, context, [this] {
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
        QObject::connect(socket_.get(), &QTcpSocket::connected, context, [this] {
            if (onConnected)
                onConnected();
        });
    }
    QTcpSocket* const socket = socket_.get();
    socket->setReadBufferSize(kReadBuffer);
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
    QObject::connect(socket, &QTcpSocket::errorOccurred, context, [socket, lost] { lost(socket->errorString()); });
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
    socket_->abort();
    retired_ = std::move(socket_);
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
}

} // namespace net
