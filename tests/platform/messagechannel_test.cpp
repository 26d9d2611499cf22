#include "platform/messagechannel.h"
#include "testapp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <future>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void WriteFileBytes(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

class MessageChannelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QCoreApplication>(); }
    QTemporaryDir runtime, appData;
    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("APPDATA", QFile::encodeName(appData.path()));
    }

    // Runs the event loop until the sender (on another thread, as it would be in
    // another process) has its answer.
    template <typename T>
    static T pump(std::future<T>& result) {
        while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return result.get();
    }
};

} // namespace

TEST_F(MessageChannelTest, SenderWaitsForTheHandlersAnswer) {
    std::vector<TChannelMessage> seen;
    MessageReceiver receiver([&](const TChannelMessage& m) {
        seen.push_back(m);
        return static_cast<std::int32_t>(m.Msg == WM_COPYDATA ? m.Data.size() : -7);
    });
    ASSERT_TRUE(receiver.Listen(77));
    EXPECT_EQ(receiver.ServerName(), runtime.path() + "/TovrenKW-wnd-77");

    const QByteArray text("a b\0", 4);
    auto copy = std::async(std::launch::async, [&] { return SendChannelMessage(77, {WM_COPYDATA, 2, text}); });
    EXPECT_EQ(pump(copy), 4);
    auto user = std::async(std::launch::async, [] { return SendChannelMessage(77, {WM_USER, 0, {}}); });
    EXPECT_EQ(pump(user), -7);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Msg, WM_COPYDATA);
    EXPECT_EQ(seen[0].DwData, 2u);
    EXPECT_EQ(seen[0].Data, text);
    EXPECT_EQ(seen[1].Msg, WM_USER);
    EXPECT_TRUE(seen[1].Data.isEmpty());
}

// A sender whose runtime folder is another (no session runtime folder, another
// temporary folder) reaches the listener through the address it left in the settings
// folder; the address goes with the listener, and a leftover one goes at the next listen.
TEST_F(MessageChannelTest, ASenderInAnotherEnvironmentFindsTheListener) {
    const QString leftover = MessageChannelAddressFile(41);
    ASSERT_FALSE(leftover.isEmpty());
    WriteFileBytes(leftover, QFile::encodeName(runtime.path() + "/TovrenKW-wnd-41"));
    std::optional<MessageReceiver> receiver(std::in_place, [](const TChannelMessage& m) { return std::int32_t(m.DwData); });
    ASSERT_TRUE(receiver->Listen(40));
    EXPECT_FALSE(QFile::exists(leftover));
    ASSERT_EQ(ReadFileBytes(MessageChannelAddressFile(40)), QFile::encodeName(receiver->ServerName()));

    QTemporaryDir otherTemp;
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(otherTemp.path()));
    EXPECT_NE(MessageChannelName(40), receiver->ServerName());
    auto sent = std::async(std::launch::async, [] { return SendChannelMessage(40, {WM_USER, 6, {}}); });
    EXPECT_EQ(pump(sent), 6);
    if (hadTmp)
        qputenv("TMPDIR", savedTmp);
    else
        qunsetenv("TMPDIR");

    receiver.reset();
    EXPECT_FALSE(QFile::exists(MessageChannelAddressFile(40)));
}

TEST_F(MessageChannelTest, NobodyListeningEndsTheSendAtOnce) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(SendChannelMessage(12345, {WM_USER, 0, {}}), std::nullopt);
    EXPECT_LT(timer.elapsed(), 3000);
}

// A socket file left by an instance that ended without cleaning up.
TEST_F(MessageChannelTest, LeftoverSocketDoesNotStopListening) {
    // Bound and closed without unlinking, as a killed listener leaves it.
    const QByteArray path = QFile::encodeName(MessageChannelName(5));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(MessageChannelName(5)));
    MessageReceiver receiver([](const TChannelMessage&) { return 1; });
    ASSERT_TRUE(receiver.Listen(5));
    auto sent = std::async(std::launch::async, [] { return SendChannelMessage(5, {WM_USER, 0, {}}); });
    EXPECT_EQ(pump(sent), 1);
}

TEST_F(MessageChannelTest, OversizedFrameDropsTheConnection) {
    std::atomic<int> calls = 0;
    MessageReceiver receiver([&](const TChannelMessage&) { return ++calls; });
    ASSERT_TRUE(receiver.Listen(9));
    auto sent = std::async(std::launch::async, [] {
        QLocalSocket socket;
        socket.connectToServer(MessageChannelName(9));
        if (!socket.waitForConnected(3000))
            return false;
        TChannelMessage m{WM_COPYDATA, 1, {}};
        QByteArray frame = EncodeChannelMessage(m);
        const std::uint32_t huge = MaxChannelData + 1;
        std::memcpy(frame.data() + 8, &huge, 4); // little-endian host
        socket.write(frame);
        socket.waitForBytesWritten(3000);
        // The receiver answers nothing and hangs up.
        return !socket.waitForReadyRead(3000) && socket.state() != QLocalSocket::ConnectedState;
    });
    EXPECT_TRUE(pump(sent));
    EXPECT_EQ(calls, 0);
}

// A local client that connects and then sends half a frame is dropped after the frame
// time, and others are served meanwhile; a receiver that never answers is given up on.
TEST_F(MessageChannelTest, NeitherEndWaitsWithoutBound) {
    MessageReceiver receiver([](const TChannelMessage&) { return 3; });
    receiver.SetFrameTimeout(200);
    ASSERT_TRUE(receiver.Listen(21));
    auto stalled = std::async(std::launch::async, [] {
        QLocalSocket socket;
        socket.connectToServer(MessageChannelName(21));
        if (!socket.waitForConnected(3000))
            return false;
        socket.write(QByteArray(6, '\0'));
        socket.waitForBytesWritten(3000);
        // Dropped by the receiver, well before this gives up.
        return !socket.waitForReadyRead(5000) && socket.state() != QLocalSocket::ConnectedState;
    });
    auto other = std::async(std::launch::async, [] { return SendChannelMessage(21, {WM_USER, 0, {}}); });
    EXPECT_EQ(pump(other), 3);
    EXPECT_TRUE(pump(stalled));

    // Listening, but never reading: the connection is made and the answer never comes.
    QLocalServer frozen;
    ASSERT_TRUE(frozen.listen(MessageChannelName(22)));
    TSendFailure failure = TSendFailure::None;
    EXPECT_EQ(SendChannelMessage(22, {WM_USER, 0, {}}, 3000, 300, &failure), std::nullopt);
    EXPECT_EQ(failure, TSendFailure::NoAnswer);
    EXPECT_EQ(SendChannelMessage(23, {WM_USER, 0, {}}, 3000, 300, &failure), std::nullopt);
    EXPECT_EQ(failure, TSendFailure::NoListener);
}

TEST(PeerUserId, TellsTheUserAtTheOtherEnd) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_EQ(PeerUserId(fds[0]), static_cast<long>(::getuid()));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(PeerUserId(-1), -1);
}
