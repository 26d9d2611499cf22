// One libFuzzer target per picture parser, chosen by KW_FUZZ_PARSER at build time.
// Each input is handed to the parser as a file's bytes; EInvalidGraphic (or the
// memory error of a refused size) is the expected answer to a bad file, anything
// else (a crash, a sanitizer report, a hang, memory beyond the limits the fuzzers run
// with, a picture accepted beyond the picture limit) is a finding.
#include "platform/bitmapgraphic.h"
#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/gifimage.h"
#include "platform/iconimage.h"
#include "platform/jpegimage.h"
#include "platform/magimage.h"
#include "platform/metafile.h"
#include "platform/pngimage.h"

#include <QGuiApplication>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Drawing text needs the font database of a GUI application.
    static auto* app = new QGuiApplication(*argc, *argv);
    (void)app;
    // The font database is built on the first text drawn, which takes seconds on a busy
    // machine; build it here so that no input is charged for it.
    QImage warm(8, 8, QImage::Format_RGB32);
    QPainter painter(&warm);
    painter.drawText(0, 8, QStringLiteral("A"));
    return 0;
}

namespace {

[[maybe_unused]] void DrawSmall(const TGraphic& graphic) {
    // The program draws what it opens at its own size: a picture accepted beyond the
    // picture limit would be allocated there, however small it is drawn here.
    if (std::int64_t(graphic.Width()) * graphic.Height() * 3 > MaxGraphicPixelBytes)
        std::abort();
    QImage canvas(48, 32, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    graphic.Draw(painter, canvas.rect());
}

void Run(const QByteArray& bytes) {
#if KW_FUZZ_PARSER == 1
    // The first byte picks the scale and the speed, so every decoder path is reached.
    if (bytes.isEmpty())
        return;
    const int denominator = 1 << (bytes[0] & 3);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(bytes.mid(1));
    jpeg.SetScale(static_cast<TJPEGScale>(bytes[0] & 3));
    jpeg.SetPerformance((bytes[0] & 4) ? TJPEGPerformance::jpBestSpeed : TJPEGPerformance::jpBestQuality);
    if (static_cast<std::int64_t>(jpeg.Width()) * jpeg.Height() <= 4000000)
        (void)DecodeJpeg(bytes.mid(1), denominator, bytes[0] & 4);
#elif KW_FUZZ_PARSER == 2
    TPNGObject png;
    png.LoadFromStream(bytes);
    DrawSmall(png);
#elif KW_FUZZ_PARSER == 3
    TGIFImage gif;
    gif.LoadFromStream(bytes);
    DrawSmall(gif);
#elif KW_FUZZ_PARSER == 4
    TIcon icon;
    icon.LoadFromStream(bytes);
    DrawSmall(icon);
#elif KW_FUZZ_PARSER == 5
    TMAGImage mag;
    mag.LoadFromStream(bytes);
#elif KW_FUZZ_PARSER == 6
    TMetafile meta;
    meta.LoadFromStream(bytes);
    DrawSmall(meta);
#elif KW_FUZZ_PARSER == 7
    // A few bytes of RLE may rightly describe a picture of a gigabyte; filling that
    // is correct and only slow, so the fuzzer keeps to pictures of a few megapixels.
    const auto info = ReadBmpInfo(bytes);
    if (info && static_cast<std::int64_t>(info->Width) * info->Height > 4000000)
        return;
    (void)ReadBmp(bytes);
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        Run(bytes);
    } catch (const EInvalidGraphic&) {
    } catch (const EOutOfMemory&) {
    }
    return 0;
}
