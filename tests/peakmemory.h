#pragma once
// How much memory a piece of work takes at its peak: the growth of the process's
// resident memory high-water mark (VmHWM), which the kernel sets back to the present
// resident size when "5" is written to /proc/self/clear_refs.

#include <QByteArray>
#include <QFile>

#include <cstdint>

namespace peakmemory {

// The value of `key` ("VmHWM:", "VmRSS:") in /proc/self/status, in bytes; -1 when unread.
inline std::int64_t StatusBytes(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The most resident memory the work took beyond what the process held when it began,
// in bytes; -1 when the kernel cannot say (the caller skips its check).
template <class Work>
std::int64_t PeakGrowth(const Work& work) {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || clear.write("5") != 1)
        return -1;
    clear.close();
    const std::int64_t before = StatusBytes("VmRSS:");
    work();
    const std::int64_t peak = StatusBytes("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

} // namespace peakmemory
