#include "messagechannel.h"

#include "filereplace.h"
#include "paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <sys/socket.h>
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
    const QString folder = RuntimeFolderPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/TovrenKW-wnd-") + QString::number(handle);
}

namespace {
const QString AddressFilePrefix = QStringLiteral("TovrenKW-wnd-");
const QString AddressFileSuffix = QStringLiteral(".address");
// A socket path longer than this cannot be bound anyway.
constexpr qint64 MaxAddressBytes = 4096;

QString readAddress(const QString& file) {
    const QFileInfo info(file);
    if (!info.isFile() || info.isSymLink() || info.size() > MaxAddressBytes)
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QFile::decodeName(in.read(MaxAddressBytes));
}
} // namespace

QString MessageChannelAddressFile(std::uintptr_t handle) {
    const QString folder = SettingsRuntimeFolderPath();
    return folder.isEmpty() ? QString()
                            : folder + QLatin1Char('/') + AddressFilePrefix + QString::number(handle) + AddressFileSuffix;
}

QString MessageChannelAddress(std::uintptr_t handle) {
    const QString file = MessageChannelAddressFile(handle);
    const QString left = file.isEmpty() ? QString() : readAddress(file);
    return left.isEmpty() ? MessageChannelName(handle) : left;
}

long PeerUserId(int socketDescriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 || ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return static_cast<long>(credentials.uid);
}

namespace {
bool peerIsThisUser(const QLocalSocket& socket) {
    return PeerUserId(static_cast<int>(socket.socketDescriptor())) == static_cast<long>(::getuid());
}
} // namespace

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

MessageReceiver::~MessageReceiver() {
    server_->close();
    forgetAddress();
}

bool MessageReceiver::Listen(std::uintptr_t handle) {
    server_->close();
    forgetAddress();
    const QString name = MessageChannelName(handle);
    if (name.isEmpty())
        return false;
    // Only the holder of the single-instance lock listens, so a socket file under
    // our name can only be a leftover, and so can every address another listener left.
    QLocalServer::removeServer(name);
    if (!server_->listen(name))
        return false;
    const QString file = MessageChannelAddressFile(handle);
    if (file.isEmpty())
        return true;
    const QDir run(QFileInfo(file).path());
    for (const QString& stale :
         run.entryList({AddressFilePrefix + QLatin1Char('*') + AddressFileSuffix}, QDir::Files | QDir::System))
        QFile::remove(run.filePath(stale));
    // Written whole beside and renamed, so a sender never reads half an address; not
    // synced: it lives no longer than this process.
    if (WriteScratchFile(file, QFile::encodeName(server_->fullServerName()))) {
        addressFile_ = file;
        address_ = server_->fullServerName();
    }
    return true;
}

void MessageReceiver::forgetAddress() {
    // Only our own: a later listener may have written its address there since.
    if (!addressFile_.isEmpty() && readAddress(addressFile_) == address_)
        QFile::remove(addressFile_);
    addressFile_.clear();
    address_.clear();
}

QString MessageReceiver::ServerName() const { return server_->fullServerName(); }

void MessageReceiver::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        // A peer that connects and then sends nothing (or half a frame) would otherwise
        // hold its connection for as long as it likes.
        auto* timeout = new QTimer(socket);
        timeout->setObjectName(QStringLiteral("frameTimeout"));
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
        timeout->start(frameTimeoutMs_);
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
        auto* timeout = socket->findChild<QTimer*>(QStringLiteral("frameTimeout"), Qt::FindDirectChildrenOnly);
        if (timeout)
            timeout->stop();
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
        if (timeout)
            timeout->start(frameTimeoutMs_);
    }
}

std::optional<std::int32_t> SendChannelMessage(std::uintptr_t handle, const TChannelMessage& message,
                                               int connectTimeoutMs, int answerTimeoutMs, TSendFailure* failure) {
    auto fail = [failure](TSendFailure why) -> std::optional<std::int32_t> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    if (failure)
        *failure = TSendFailure::None;
    if (message.Data.size() > static_cast<qsizetype>(MaxChannelData))
        return fail(TSendFailure::Refused);
    const QString name = MessageChannelAddress(handle);
    if (name.isEmpty())
        return fail(TSendFailure::NoListener);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(connectTimeoutMs))
        return fail(TSendFailure::NoListener);
    // The file names go to nobody but this user's own instance.
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return fail(TSendFailure::Refused);
    }
    // The receiver answers once it has taken the message, not once it has handled it,
    // so a receiver that keeps us waiting is frozen or not ours to wait for.
    const QDeadlineTimer deadline(answerTimeoutMs);
    socket.write(EncodeChannelMessage(message));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return fail(TSendFailure::NoAnswer);
    while (socket.bytesAvailable() < 4)
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return fail(TSendFailure::NoAnswer);
    const QByteArray answer = socket.read(4);
    return static_cast<std::int32_t>(readU32(answer.constData()));
}
