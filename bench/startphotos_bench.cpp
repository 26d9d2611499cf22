// The program started with 20 photos of 4000 x 3000 on its command line, timed from the
// start of the process until the last of them, the working element, is placed: its
// thumbnail, the last work file the open writes, is in the work folder. The program
// runs with a settings folder and an instance lock of its own, on the offscreen
// platform unless the caller names one or has a display. Prints "start-20-photos
// <milliseconds>" and the processor time the program had spent by then, all its
// threads, user and system, as "start-20-photos-cpu <milliseconds>": each the better
// of two runs.
#include "bench/benchui.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

// User and system time of a running process and all its threads, from /proc; -1 when
// it cannot be read.
qint64 ProcessorMilliseconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / (ticks > 0 ? ticks : 100);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/TovrenKW");
    QTemporaryDir files, appData, runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList names = WritePhotos(files.path(), 20);
    if (names.isEmpty() || !QFile::exists(program))
        return 1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), appData.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")) &&
        !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString placed = appData.path() + QStringLiteral("/Tovren/KW/Temp/Wz0.bmp");

    qint64 best = -1, bestCpu = -1;
    for (int run = 0; run < 2; ++run) {
        QFile::remove(placed);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(program, names);
        if (!process.waitForStarted())
            return 2;
        // Polled: a benchmark may watch the clock; the file appears whole, by rename.
        while (!QFile::exists(placed)) {
            if (process.state() == QProcess::NotRunning || timer.elapsed() > 120000)
                return 3;
            QThread::usleep(2000);
        }
        const qint64 ms = timer.elapsed();
        const qint64 cpu = ProcessorMilliseconds(process.processId());
        if (cpu >= 0 && (bestCpu < 0 || cpu < bestCpu))
            bestCpu = cpu;
        process.kill();
        process.waitForFinished();
        if (best < 0 || ms < best)
            best = ms;
    }
    std::printf("start-20-photos %lld\n", static_cast<long long>(best));
    std::printf("start-20-photos-cpu %lld\n", static_cast<long long>(bestCpu));
    return 0;
}
