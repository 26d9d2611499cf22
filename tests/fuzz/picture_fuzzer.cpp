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

// A few bytes may rightly declare a picture of a gigabyte (runs of RLE, MAG flags all
// zero); filling it is correct and only slow, and a run of the fixed step must not spend
// seconds on each mutation of such a file. The unit tests open the largest legal pictures;
// the fuzzers keep to pictures of a few megapixels, judged from the header.
constexpr std::int64_t kMaxFuzzedPixels = 4000000;

[[maybe_unused]] std::uint32_t U32At(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || bytes.size() - at < 4)
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Whether any image of an icon file declares more pixels than the fuzzers keep to.
[[maybe_unused]] bool IconDeclaresLargePicture(const QByteArray& bytes) {
    if (bytes.size() < 6)
        return false;
    const int count = static_cast<uchar>(bytes[4]) | (static_cast<uchar>(bytes[5]) << 8);
    for (int i = 0; i < count && 6 + qsizetype(i) * 16 + 16 <= bytes.size(); ++i) {
        const qsizetype offset = U32At(bytes, 6 + qsizetype(i) * 16 + 12);
        if (offset >= bytes.size())
            continue;
        const QByteArray image = bytes.mid(offset);
        std::int64_t pixels = 0;
        if (image.startsWith("\x89PNG\r\n\x1a\n")) {
            if (const auto header = ReadPngHeader(image))
                pixels = std::int64_t(header->Width) * header->Height;
        } else {
            const auto width = static_cast<std::int32_t>(U32At(image, 4));
            const auto height = static_cast<std::int32_t>(U32At(image, 8));
            pixels = std::abs(std::int64_t(width)) * (std::abs(std::int64_t(height)) / 2);
        }
        if (pixels > kMaxFuzzedPixels)
            return true;
    }
    return false;
}

// Whether a MAG file's header declares more pixels than the fuzzers keep to.
[[maybe_unused]] bool MagDeclaresLargePicture(const QByteArray& bytes) {
    const qsizetype eof = bytes.indexOf('\x1a', 8);
    if (eof < 0 || bytes.size() - (eof + 1) < 12)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(bytes.constData() + eof + 1);
    const auto u16 = [&](int at) { return int(h[at] | (h[at + 1] << 8)); };
    return std::int64_t(u16(8) - u16(4) + 1) * (u16(10) - u16(6) + 1) > kMaxFuzzedPixels;
}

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
    if (IconDeclaresLargePicture(bytes))
        return;
    TIcon icon;
    icon.LoadFromStream(bytes);
    DrawSmall(icon);
#elif KW_FUZZ_PARSER == 5
    if (MagDeclaresLargePicture(bytes))
        return;
    TMAGImage mag;
    mag.LoadFromStream(bytes);
#elif KW_FUZZ_PARSER == 6
    TMetafile meta;
    meta.LoadFromStream(bytes);
    DrawSmall(meta);
#elif KW_FUZZ_PARSER == 7
    const auto info = ReadBmpInfo(bytes);
    if (info && static_cast<std::int64_t>(info->Width) * info->Height > kMaxFuzzedPixels)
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
