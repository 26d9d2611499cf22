// The text box with a very long pasted text (1 MB): pasting it, drawing the box, typing
// one more character and moving to the end, in horizontal and vertical writing; and the
// same text as a single line. An argument (lines, lines-vertical, one-line,
// one-line-vertical) runs that group only. Prints "<case> <milliseconds>".

#include "platform/richedit.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <cstdio>
#include <functional>

namespace {

double timed(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void report(const char* name, double ms) {
    std::printf("%s %.1f\n", name, ms);
    std::fflush(stdout);
}

void run(const char* prefix, const QString& text, bool vertical) {
    TRichEdit box;
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    box.setFont(font);
    box.resize(300, 300);
    box.SetOptions(vertical ? ECO_VERTICAL : 0);
    QApplication::clipboard()->setText(text);
    const auto name = [prefix](const char* what) { return QByteArray(prefix) + what; };
    report(name("-paste").constData(), timed([&] { box.paste(); }));
    report(name("-paint").constData(), timed([&] { box.grab(); }));
    report(name("-type").constData(), timed([&] {
               QInputMethodEvent e(QString(), {});
               e.setCommitString(QStringLiteral("字"));
               QApplication::sendEvent(&box, &e);
               box.grab();
           }));
    report(name("-to-start").constData(), timed([&] {
               QKeyEvent e(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
               QApplication::sendEvent(&box, &e);
               box.grab();
           }));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString line = QStringLiteral("縦書きと横書きの長い文章をテストします。Lorem ipsum dolor sit amet.\n");
    const qsizetype copies = 1024 * 1024 / line.toUtf8().size() + 1;
    const QString lines = line.repeated(copies);
    QString single = lines;
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const auto wanted = [&only](const char* name) { return only.isEmpty() || only == name; };
    if (wanted("lines"))
        run("paste-1mb-lines", lines, false);
    if (wanted("lines-vertical"))
        run("paste-1mb-lines-vertical", lines, true);
    if (wanted("one-line"))
        run("paste-1mb-one-line", single, false);
    if (wanted("one-line-vertical"))
        run("paste-1mb-one-line-vertical", single, true);
    return 0;
}
