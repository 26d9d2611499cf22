#pragma once
// Hands names over to a running window as a second start does, through the window's own
// message channel. The window answers once it has taken the message, before it opens
// anything, so the sender serves this thread's loop until the answer is in.

#include "app/handover.h"
#include "platform/messagechannel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>

// The window answers from this thread's loop, which the sender serves; the times are only
// a backstop against a window that never answers, wide enough for a busy machine to move
// the largest frame.
inline std::optional<std::int32_t> SendToWindow(std::uintptr_t handle, const TChannelMessage& message) {
    auto sent = std::async(std::launch::async,
                           [handle, message] { return SendChannelMessage(handle, message, 60000, 120000); });
    while (sent.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return sent.get();
}

inline std::optional<std::int32_t> HandOver(std::uintptr_t handle, const QStringList& names) {
    return SendToWindow(handle, {WM_COPYDATA, std::uint32_t(names.size()), HandoverData(names)});
}

// Serves the loop until `done` holds, for at most a minute (a backstop for a busy
// machine, not a wait); whether it came to hold.
inline bool ServeUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
