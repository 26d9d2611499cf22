#pragma once
// Messages between instances, as the system sends WM_COPYDATA, WM_USER and the
// bring-to-front request to another process's window: every first instance listens on
// a local socket named after its window handle in the user's private runtime folder
// (user-only permissions); a message is one frame on a fresh connection, and the
// sender waits for the receiver's answer, as SendMessage waits until the message has
// been handled. Both ends check that the other runs as the same user, and neither
// waits without bound: a peer that stalls is dropped.
//
// Frame, all integers 32-bit little-endian: message number, dwData, cbData, then cbData
// bytes (WM_COPYDATA's lpData; nothing for the other messages). The answer is the
// handler's 32-bit result.

#include <QObject>
#include <QString>
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018; // here: restore if minimised, bring to front
inline constexpr std::uint32_t WM_COPYDATA = 0x004A;
inline constexpr std::uint32_t WM_USER = 0x0400;

struct TChannelMessage {
    std::uint32_t Msg = 0;
    std::uint32_t DwData = 0;
    QByteArray Data;
};

// Larger frames are refused and their connection dropped: nobody may make us buffer
// without bound.
inline constexpr std::uint32_t MaxChannelData = 16u * 1024u * 1024u;

// The socket's full path for a window handle, in this process's runtime folder.
QString MessageChannelName(std::uintptr_t handle);
// The runtime folder differs between environments (XDG_RUNTIME_DIR, TMPDIR) that share
// one settings folder, and so one instance: the listener leaves its socket's full path
// in this small file of the settings folder's private "Run", where every start on that
// settings folder finds it. Empty when there is no such folder.
QString MessageChannelAddressFile(std::uintptr_t handle);
// Where a sender reaches the window handle: the path its listener left, else the
// socket's name in this process's own runtime folder.
QString MessageChannelAddress(std::uintptr_t handle);

QByteArray EncodeChannelMessage(const TChannelMessage& message);

class MessageReceiver : public QObject {
    Q_OBJECT
public:
    // Called on the user-interface thread for each message; its result is the answer.
    // The handler may run a nested event loop (a message box); a second message that
    // arrives meanwhile is handled inside it, as Windows delivers sent messages then.
    using Handler = std::function<std::int32_t(const TChannelMessage&)>;

    explicit MessageReceiver(Handler handler, QObject* parent = nullptr);
    ~MessageReceiver() override;

    // A socket file left under the same name by an instance that ended without
    // cleaning up is removed first, so it never stops this instance from listening.
    // Leaves the socket's address in the settings folder (MessageChannelAddressFile),
    // taken away again when the receiver closes.
    bool Listen(std::uintptr_t handle);
    QString ServerName() const;

    // A connection that has not delivered a whole frame within this time after it was
    // made (or after its last answer) is dropped.
    void SetFrameTimeout(int milliseconds) { frameTimeoutMs_ = milliseconds; }

private:
    void acceptConnections();
    void serve(QLocalSocket* socket);

    void forgetAddress();

    Handler handler_;
    QLocalServer* server_;
    QString addressFile_;
    QString address_;
    int frameTimeoutMs_ = 10000;
};

// Why a message did not get its answer.
enum class TSendFailure {
    None,
    NoListener, // nobody listens under that handle (yet)
    Refused,    // the listener runs as another user, or the frame is too large
    NoAnswer,   // connected, but no answer within the time (or the receiver went away)
};

inline constexpr int DefaultConnectTimeoutMs = 3000;
inline constexpr int DefaultAnswerTimeoutMs = 15000;

// Sends one message to the window handle and waits until it has been handled, at most
// answerTimeoutMs. nullopt when it was not answered; failure, when given, says why.
std::optional<std::int32_t> SendChannelMessage(std::uintptr_t handle, const TChannelMessage& message,
                                               int connectTimeoutMs = DefaultConnectTimeoutMs,
                                               int answerTimeoutMs = DefaultAnswerTimeoutMs,
                                               TSendFailure* failure = nullptr);

// The user id of the process at the other end of a connected local socket, or -1 when
// it cannot be told.
long PeerUserId(int socketDescriptor);
