// Two real processes: the running program and second starts that hand their names over.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include "platform/jpegimage.h"
#include "testapp.h"
#include "testfiles.h"
#include "testpictures.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// How long one step may take before it counts as hung: far beyond what a start takes on
// a machine busy on every core, well within the test runner's own time-out.
constexpr int StepTimeoutMs = 120000;

class InstancesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication<QCoreApplication>(); }

    QTemporaryDir appData, runtime, files;
    std::vector<std::unique_ptr<QProcess>> processes;
    // Overrides of the environment, and the variables left out of it.
    QProcessEnvironment extraEnvironment;
    QStringList removedEnvironment;

    void TearDown() override {
        // Every process this test started ends with it, whatever failed.
        for (auto& p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APPDATA", appData.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "tovren.handover.info=true");
        env.insert(extraEnvironment);
        for (const QString& name : removedEnvironment)
            env.remove(name);
        return env;
    }

    // adjust, when given, changes this start's environment; folder is its working folder.
    QProcess* start(const QStringList& arguments, const QString& folder = {},
                    const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess* p = processes.back().get();
        QProcessEnvironment env = environment();
        if (adjust)
            adjust(env);
        p->setProcessEnvironment(env);
        if (!folder.isEmpty())
            p->setWorkingDirectory(folder);
        p->start(QStringLiteral(KW_PROGRAM), arguments);
        return p;
    }

    // Waits until the process has logged a line that satisfies done; false when it
    // ends or the time is up first. Every logged line is kept in log.
    template <typename Done>
    static bool waitForLog(QProcess* p, QStringList& log, Done done) {
        QDeadlineTimer deadline(StepTimeoutMs);
        QByteArray pending;
        for (;;) {
            pending += p->readAllStandardError();
            qsizetype eol;
            while ((eol = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(eol));
                pending.remove(0, eol + 1);
                if (line.startsWith("tovren.handover: "))
                    log.append(line.mid(17));
            }
            if (done(log))
                return true;
            if (deadline.hasExpired() || p->state() == QProcess::NotRunning)
                return false;
            p->waitForReadyRead(100);
        }
    }

    // The first instance is ready once it listens for other instances.
    static bool waitUntilListening(QProcess* first, QStringList& log) {
        first->setReadChannel(QProcess::StandardError);
        return waitForLog(first, log, [](const QStringList& l) {
            return !l.isEmpty() && l.last().startsWith("listening: ");
        });
    }

    // A second start: it must end by itself, at once, with exit code 0.
    void secondStart(const QStringList& arguments, const QString& folder = {},
                     const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        QProcess* second = start(arguments, folder, adjust);
        ASSERT_TRUE(second->waitForFinished(StepTimeoutMs)) << arguments.join(' ').toStdString();
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    }

    QString file(const QString& relative) {
        const QString path = files.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        // A real picture: the running instance opens what it is handed.
        WriteFile(path, EncodeJpeg(SolidPicture(8, 8, Qt::blue), 80));
        return path;
    }
};

} // namespace

TEST_F(InstancesTest, SecondStartsHandTheirNamesToTheRunningInstance) {
    const QString spaced = file("a b c/x y.jpg");
    const QString a = file("A.jpg");
    const QString b = file("B.jpg");

    QProcess* first = start({});
    QStringList log;
    ASSERT_TRUE(waitUntilListening(first, log));
    log.clear();

    const QString blanks = file("d e.jpg");

    // A path with two blanks given as three words, two files, no arguments, and two
    // files of which the first holds a blank.
    secondStart(spaced.split(' '));
    secondStart({a, b});
    secondStart({});
    secondStart({blanks, a});

    // The messages are handled in the order they came.
    const QStringList expected{"front", "one: " + spaced, "front",
                               "front", "list: " + a + "|" + b, "front",
                               "front",
                               "front", "list: " + blanks + "|" + a, "front"};
    waitForLog(first, log, [&](const QStringList& l) { return l.size() >= expected.size(); });
    EXPECT_EQ(log.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(first->state(), QProcess::Running);
}

// An instance that dies leaves its lock file, its socket and KwNo behind; the next
// start is a first instance all the same and takes the hand-over.
TEST_F(InstancesTest, LeftoversOfACrashedInstanceDoNotStopTheNextStart) {
    const QString a = file("A.jpg");
    QProcess* crashed = start({});
    QStringList log;
    ASSERT_TRUE(waitUntilListening(crashed, log));
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(StepTimeoutMs));
    ASSERT_TRUE(QFileInfo::exists(appData.path() + "/Tovren/Run/MyAppUniqueTovrenKW.lock"));

    QProcess* next = start({});
    log.clear();
    ASSERT_TRUE(waitUntilListening(next, log));
    secondStart({a});
    EXPECT_TRUE(waitForLog(next, log, [&](const QStringList& l) { return l.contains("one: " + a); }))
        << log.join(',').toStdString();
    EXPECT_EQ(next->state(), QProcess::Running);
}

// Starts that come all at once, before any instance listens, and with KwNo still naming
// an instance of an earlier session: every file arrives and opens, one as the working
// element and the others as layers.
TEST_F(InstancesTest, StartsAtOnceLoseNoFile) {
    QDir().mkpath(appData.path() + "/Tovren");
    QFile registry(appData.path() + "/Tovren/registry.ini");
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    registry.write("[Software\\Brenholt\\TovrenKW]\r\nKwNo=4242\r\n");
    registry.close();

    std::vector<QProcess*> starts;
    for (int i = 0; i < 5; ++i)
        starts.push_back(start({file(QStringLiteral("p%1.jpg").arg(i))}));

    const QString work = appData.path() + "/Tovren/KW/Temp/";
    QDeadlineTimer deadline(3 * StepTimeoutMs);
    while (!deadline.hasExpired() &&
           QDir(work).entryList({"Img*.jpg"}, QDir::Files).size() < 5)
        QThread::msleep(50);
    EXPECT_EQ(QDir(work).entryList({"Img*.jpg"}, QDir::Files).size(), 5) << QDir(work).entryList().join(' ').toStdString();

    // The four that handed over end once their names are taken; on a busy machine that
    // can come after the files are there. Only the instance that opened them stays.
    const auto stillRunning = [&starts] {
        return int(std::count_if(starts.begin(), starts.end(),
                                 [](QProcess* p) { return p->state() != QProcess::NotRunning; }));
    };
    QDeadlineTimer ending(StepTimeoutMs);
    while (!ending.hasExpired() && stillRunning() > 1)
        for (QProcess* p : starts)
            if (p->state() != QProcess::NotRunning)
                p->waitForFinished(20);
    for (QProcess* p : starts)
        if (p->state() == QProcess::NotRunning)
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    EXPECT_EQ(stillRunning(), 1);
}

// Without a session runtime folder, and with the temporary folder's name for ours taken
// by someone else (here: left open to everyone), the running instance still holds the
// one lock and listens, in the settings folder's private "Run": a second start hands its
// file over instead of starting a second instance that would empty the first one's work
// folder.
TEST_F(InstancesTest, ATakenTemporaryFolderStillLeavesOneInstance) {
    QTemporaryDir temp;
    const QString taken = temp.path() + QStringLiteral("/TovrenKW-%1").arg(::getuid());
    ASSERT_TRUE(QDir().mkdir(taken));
    ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0777), 0);
    extraEnvironment.insert("TMPDIR", temp.path());
    removedEnvironment.append("XDG_RUNTIME_DIR");
    const QString a = file("A.jpg");

    QProcess* first = start({});
    QStringList log;
    ASSERT_TRUE(waitUntilListening(first, log)) << first->readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(appData.path() + "/Tovren/Run/MyAppUniqueTovrenKW.lock"));
    log.clear();
    secondStart({a});
    EXPECT_TRUE(waitForLog(first, log, [&](const QStringList& l) { return l.contains("one: " + a); }))
        << log.join(',').toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(QDir(taken).isEmpty());
}

// The instance owns the work folders of its settings folder: a start on the same
// settings folder from another environment (no session runtime folder, another
// temporary folder) and another working folder finds it and hands its names over, made
// whole against its own working folder; a start on another settings folder is an
// instance of its own.
TEST_F(InstancesTest, StartsOnOneSettingsFolderMeetWhateverTheirEnvironment) {
    const QString a = files.path() + "/A", b = files.path() + "/B";
    file("A/p.jpg");
    const QString p = file("B/p.jpg"), q = file("B/sub/q.jpg"), spaced = file("B/d e.jpg");
    QProcess* first = start({}, a);
    QStringList log;
    ASSERT_TRUE(waitUntilListening(first, log));
    log.clear();

    QTemporaryDir otherTemp;
    const auto elsewhere = [&](QProcessEnvironment& env) {
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", otherTemp.path());
    };
    secondStart({"p.jpg"}, b, elsewhere);
    secondStart({"p.jpg", "sub/q.jpg"}, b, elsewhere);
    secondStart({"d", "e.jpg"}, b);
    const QStringList expected{"front", "one: " + p, "front", "front", "list: " + p + "|" + q, "front",
                               "front", "one: " + spaced, "front"};
    waitForLog(first, log, [&](const QStringList& l) { return l.size() >= expected.size(); });
    EXPECT_EQ(log.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(first->state(), QProcess::Running);

    QTemporaryDir otherSettings;
    QProcess* own = start({}, b, [&](QProcessEnvironment& env) { env.insert("APPDATA", otherSettings.path()); });
    QStringList ownLog;
    EXPECT_TRUE(waitUntilListening(own, ownLog)) << own->readAllStandardError().toStdString();
}

// A settings folder whose "Run" lost its private mode (restored from an archive, copied
// under another umask): the program starts all the same, and "Run" is private again.
TEST_F(InstancesTest, ARunFolderOpenToOthersDoesNotStopTheStart) {
    const QString run = appData.path() + "/Tovren/Run";
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_EQ(::chmod(QFile::encodeName(run).constData(), 0755), 0);
    const QString a = file("A.jpg");
    QProcess* first = start({a});
    QStringList log;
    ASSERT_TRUE(waitUntilListening(first, log)) << first->readAllStandardError().toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(run).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo::exists(run + "/MyAppUniqueTovrenKW.lock"));
}
