#include "messagechannel.h"

#include "paths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>
#include <memory>
#include <unistd.h>

namespace {

constexpr qsizetype HeaderSize = 12;

std::uint32_t readU32(const char* p) { return qFromLittleEndian<std::uint32_t>(p); }

void appendU32(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

QString MessageChannelName(std::uintptr_t handle) {
    QString name = RuntimeFolderPath() + QStringLiteral("/TovrenKW-wnd-") + QString::number(handle);
    if (!RuntimeFolderIsPrivate())
        name += QLatin1Char('-') + QString::number(::getuid());
    return name;
}

QByteArray EncodeChannelMessage(const TChannelMessage& message) {
    QByteArray out;
    appendU32(out, message.Msg);
    appendU32(out, message.DwData);
    appendU32(out, static_cast<std::uint32_t>(message.Data.size()));
    out.append(message.Data);
    return out;
}

MessageReceiver::MessageReceiver(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &MessageReceiver::acceptConnections);
}

MessageReceiver::~MessageReceiver() { server_->close(); }

bool MessageReceiver::Listen(std::uintptr_t handle) {
    server_->close();
    const QString name = MessageChannelName(handle);
    // Only the holder of the single-instance lock listens, so a socket file under
    // our name can only be a leftover.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

QString MessageReceiver::ServerName() const { return server_->fullServerName(); }

void MessageReceiver::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // While a message is being handled (perhaps inside a message box's loop) the
        // connection's further bytes wait in the socket.
        auto busy = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, busy] {
            if (*busy)
                return;
            *busy = true;
            serve(socket);
            *busy = false;
        });
        if (socket->bytesAvailable() > 0)
            serve(socket);
    }
}

void MessageReceiver::serve(QLocalSocket* rawSocket) {
    QPointer<QLocalSocket> socket(rawSocket);
    while (socket && socket->bytesAvailable() >= HeaderSize) {
        const QByteArray header = socket->peek(HeaderSize);
        const std::uint32_t size = readU32(header.constData() + 8);
        if (size > MaxChannelData) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() < HeaderSize + static_cast<qsizetype>(size))
            return;
        socket->skip(HeaderSize);
        TChannelMessage message;
        message.Msg = readU32(header.constData());
        message.DwData = readU32(header.constData() + 4);
        message.Data = socket->read(size);
        const std::int32_t result = handler_ ? handler_(message) : 0;
        if (!socket)
            return;
        QByteArray answer;
        appendU32(answer, static_cast<std::uint32_t>(result));
        socket->write(answer);
        socket->flush();
    }
}

std::optional<std::int32_t> SendChannelMessage(std::uintptr_t handle, const TChannelMessage& message,
                                               int connectTimeoutMs) {
    if (message.Data.size() > static_cast<qsizetype>(MaxChannelData))
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(MessageChannelName(handle));
    if (!socket.waitForConnected(connectTimeoutMs))
        return std::nullopt;
    socket.write(EncodeChannelMessage(message));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(-1))
            return std::nullopt;
    // No time limit, as SendMessage has none: the receiver may be opening many files.
    // A receiver that ends or drops the connection ends the wait.
    while (socket.bytesAvailable() < 4)
        if (!socket.waitForReadyRead(-1))
            return std::nullopt;
    const QByteArray answer = socket.read(4);
    return static_cast<std::int32_t>(readU32(answer.constData()));
}
