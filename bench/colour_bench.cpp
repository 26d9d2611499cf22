// Times the colour operations on a camera-sized picture (6000 x 4000) as they run on the
// working image: in place on its big bitmap (rotation into a new one), one thread per
// core up to 8, then on one thread. Each case prints the median of several runs.
//
//   colour_bench [picture.bmp] [--magick]
//
// A 24-bit BMP given on the command line is used instead of the generated picture.
// With --magick and ImageMagick's convert on the PATH, the comparable ImageMagick
// operation on the same picture is timed in the same run, on one thread, and printed
// as "<case>-magick <milliseconds>" (convert's own -bench figure for one iteration of
// reading the pixels and the operation).

#include "benchutil.h"
#include "imaging/colourops.h"
#include "imaging/rowblocks.h"
#include "platform/bigbitmap.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace {

struct Case {
    const char* name;
    TImageOperation op;
    TColourParams params;
    QStringList magick; // the comparable ImageMagick operation
};

// One iteration of `convert -bench` on one thread, in milliseconds; negative when
// convert cannot run.
double MagickMs(const QString& picture, const QStringList& operation) {
    QProcess convert;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QStringLiteral("1"));
    convert.setProcessEnvironment(env);
    convert.setProcessChannelMode(QProcess::MergedChannels);
    convert.start(QStringLiteral("convert"),
                  QStringList{QStringLiteral("-bench"), QStringLiteral("3"), picture} + operation + QStringList{"null:"});
    if (!convert.waitForFinished(600000))
        return -1;
    const QString output = QString::fromLocal8Bit(convert.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(Performance\[1\]: \d+i ([0-9.]+)ips)")).match(output);
    return m.hasMatch() && m.captured(1).toDouble() > 0 ? 1000.0 / m.captured(1).toDouble() : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool magick = args.removeAll(QStringLiteral("--magick")) > 0;

    TBigBitmap picture;
    if (!args.isEmpty())
        picture.LoadFromFile(args.front());
    else
        picture.Assign(TestPicture(6000, 4000));
    const QImage original = picture.ToImage();

    TColourParams gamma;
    gamma.Amount1 = 1.5;
    TColourParams hue;
    hue.Amount1 = 30;
    hue.Amount2 = 0.2;
    hue.Amount3 = 0.1;
    hue.Level2 = 360;
    const Case cases[] = {
        {"grayscale-24mp", ioGrayscale, {}, {"-colorspace", "Gray"}},
        {"hue-saturation-24mp", ioHueSaturation, hue, {"-modulate", "110,120,116.7"}},
        {"gamma-24mp", ioGamma, gamma, {"-gamma", "1.5"}},
        {"rotate90-24mp", ioRotate90, {}, {"-rotate", "90"}},
    };
    const int runs = 5;
    for (int threads : {0, 1}) {
        SetPixelThreads(threads);
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (threads == 1 ? "-1thread" : "");
            // Each run on a fresh copy of the picture, its pixels its own before the clock
            // starts: an assigned picture shares them with original, and its first write
            // would copy all of them inside the timed operation.
            Print(name.c_str(), MedianMs(
                                    runs,
                                    [&] {
                                        if (c.op == ioRotate90)
                                            RotateWorkingImage(picture, 90);
                                        else
                                            ApplyColourOperation(BgrViewOf(picture), c.op, c.params);
                                    },
                                    [&] {
                                        picture.Assign(original);
                                        BgrViewOf(picture); // detaches
                                    }));
        }
    }
    SetPixelThreads(0);

    if (magick && !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) {
        QTemporaryDir dir;
        const QString bmp = dir.filePath(QStringLiteral("in.bmp"));
        const QString mpc = dir.filePath(QStringLiteral("in.mpc"));
        TBigBitmap source;
        source.Assign(original);
        source.SaveToFile(bmp);
        // The pixel cache format is read without decoding, so the figure is the operation.
        QProcess::execute(QStringLiteral("convert"), {bmp, mpc});
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + "-magick";
            Print(name.c_str(), MagickMs(mpc, c.magick));
        }
    }
    return EXIT_SUCCESS;
}
