/*
 * Decodes the first frame of a GIF held in memory, using giflib with a reader that serves the
 * bytes from a buffer instead of a file. GifHeadFits and GifScreenSize look only at the file's
 * head, while DecodeGifFirstFrame opens the whole file, skips extension blocks until the first
 * image and draws that frame onto a canvas the size of the logical screen. Every failure leaves
 * through Fail or another EInvalidGraphic throw, and GifCloser closes the giflib handle on each of
 * these exits. TGIFImage decodes through DecodeGifFirstFrame and saves the bytes it holds
 * unchanged.
 */
#include "platform/gifimage.h"
#include "platform/errors.h"
#include "platform/pixelmemory.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace {

// The read position within a borrowed buffer; the buffer must outlive the giflib handle that reads
// it.
struct MemoryReader {
    const GifByteType* data;
    qsizetype size;
    qsizetype pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    // Clamping makes a read at or past the end return fewer bytes, or 0, and never copy beyond
    // size; giflib then reports the short read as its own error.
    const qsizetype n = std::clamp<qsizetype>(r->size - r->pos, 0, length);
    std::memcpy(out, r->data + r->pos, static_cast<std::size_t>(n));
    r->pos += n;
    return static_cast<int>(n);
}

[[noreturn]] void Fail(int error) {
    // GifErrorString can return null for a code it does not know, so a fixed text takes its place.
    const char* text = GifErrorString(error);
    throw EInvalidGraphic(QStringLiteral("GIF: %1").arg(QString::fromLatin1(text ? text : "cannot read the file")));
}

// Closes the handle when the scope ends, including when Fail throws partway through decoding.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

} // namespace

bool GifHeadFits(const QByteArray& head) {
    if (!head.startsWith("GIF"))
        return false;
    // After the signature, the screen and its colour table, a block begins: an
    // extension, an image or the end. Zeros or noise after a good screen fail at once.
    const qsizetype screenEnd = 13;
    if (head.size() <= screenEnd)
        return true;
    const auto flags = static_cast<unsigned char>(head[10]);
    // Bit 7 of the flags marks a global colour table of 2 << (flags & 7) entries of 3 bytes each;
    // for example, flags & 7 = 7 gives 256 entries, so the first block begins at 13 + 768 = 781.
    const qsizetype first = screenEnd + ((flags & 0x80) ? 3 * (qsizetype(2) << (flags & 7)) : 0);
    // A head too short to reach the first block is not refused, because it cannot be judged yet.
    if (head.size() <= first)
        return true;
    const auto introducer = static_cast<unsigned char>(head[first]);
    return introducer == 0x21 || introducer == 0x2C || introducer == 0x3B;
}

std::optional<QSize> GifScreenSize(const QByteArray& head) {
    MemoryReader reader{reinterpret_cast<const GifByteType*>(head.constData()), head.size()};
    int error = 0;
    // DGifOpen reads the signature and the screen descriptor, and it fails when the head is too
    // short to hold them.
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!gif)
        return std::nullopt;
    const GifCloser closer{gif};
    return QSize(gif->SWidth, gif->SHeight);
}

QImage DecodeGifFirstFrame(const QByteArray& bytes) {
    MemoryReader reader{reinterpret_cast<const GifByteType*>(bytes.constData()), bytes.size()};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (!gif)
        Fail(error);
    GifCloser closer{gif};

    int transparentIndex = -1;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            Fail(gif->Error);
        if (record == TERMINATE_RECORD_TYPE)
            throw EInvalidGraphic(QStringLiteral("GIF: the file holds no picture"));
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                Fail(gif->Error);
            // The graphic control extension before the frame names its transparent colour.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                transparentIndex = (block[1] & 1) ? block[4] : -1;
            // The sub-blocks must be read through to the end, so that the next record type is read
            // from the right position.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    Fail(gif->Error);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            Fail(D_GIF_ERR_WRONG_RECORD);
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            Fail(gif->Error);
        break;
    }

    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors)
        Fail(D_GIF_ERR_NO_COLOR_MAP);
    const int frameWidth = desc.Width, frameHeight = desc.Height;
    // A screen of 0 x 0 (some writers leave it so) takes the frame's extent.
    const std::int64_t screenWidth = gif->SWidth > 0 ? gif->SWidth : std::int64_t(desc.Left) + frameWidth;
    const std::int64_t screenHeight = gif->SHeight > 0 ? gif->SHeight : std::int64_t(desc.Top) + frameHeight;
    // Four bytes a pixel is the larger of the two forms, so a screen that passes here passes for
    // the 24-bit form too.
    CheckGraphicSize(screenWidth, screenHeight, 4, "GIF");
    // Rows of the frame outside the screen are decoded and dropped; still, a frame
    // too large to hold is refused as a screen of that size would be.
    CheckGraphicSize(frameWidth, frameHeight, 4, "GIF");
    // A frame that covers the screen without a transparent colour is opaque: it is read
    // straight into the 24-bit form it is drawn and kept in.
    const bool opaque = transparentIndex < 0 && desc.Left == 0 && desc.Top == 0 && frameWidth >= screenWidth &&
                        frameHeight >= screenHeight;
    if (!opaque && !TransparentGraphicSizeAllowed(screenWidth, screenHeight))
        throw EInvalidGraphic(QStringLiteral("GIF: picture size %1 x %2 not supported").arg(screenWidth).arg(screenHeight));

    QImage image = opaque ? NewBgrImage(static_cast<int>(screenWidth), static_cast<int>(screenHeight),
                                        TPixelPages::OnFirstTouch)
                          : QImage(static_cast<int>(screenWidth), static_cast<int>(screenHeight), QImage::Format_ARGB32);
    if (image.isNull())
        throw EOutOfMemory(QStringLiteral("GIF: out of memory"));
    // The parts of the screen that the frame leaves uncovered stay transparent.
    if (!opaque)
        image.fill(Qt::transparent);

    QRgb palette[256];
    // Indexes past ColorCount read black, so any pixel byte from 0 to 255 finds an entry in the
    // 256-entry table.
    for (int i = 0; i < 256; ++i) {
        if (i < map->ColorCount) {
            const GifColorType& c = map->Colors[i];
            palette[i] = qRgb(c.Red, c.Green, c.Blue);
        } else {
            palette[i] = qRgb(0, 0, 0); // an index past the colour table
        }
    }
    if (transparentIndex >= 0)
        palette[transparentIndex] = qRgba(0, 0, 0, 0);

    std::vector<GifPixelType> line(static_cast<std::size_t>(frameWidth));
    // Puts decoded frame row `row` at screen row Top + row, and drops it below the screen. count
    // clips the row to the screen's width: with a screen 100 wide, Left 90 and a frame 20 wide,
    // only 10 pixels are written, and a Left at or past the width writes none.
    auto putRow = [&](int row) {
        const std::int64_t y = std::int64_t(desc.Top) + row;
        if (y >= screenHeight)
            return;
        const int count = static_cast<int>(std::min<std::int64_t>(frameWidth, screenWidth - desc.Left));
        if (opaque) {
            // An opaque frame has Left 0, so its pixels start at x 0 and are written as blue,
            // green and red bytes.
            uchar* out = image.scanLine(static_cast<int>(y));
            for (int x = 0; x < count; ++x, out += 3) {
                const QRgb c = palette[line[static_cast<std::size_t>(x)]];
                out[0] = uchar(qBlue(c));
                out[1] = uchar(qGreen(c));
                out[2] = uchar(qRed(c));
            }
            return;
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (int x = 0; x < count; ++x)
            out[desc.Left + x] = palette[line[static_cast<std::size_t>(x)]];
    };
    if (desc.Interlace) {
        // Interlaced rows arrive in four passes: rows 0, 8, 16 and so on, then 4, 12, and so on,
        // then 2, 6, and so on, and last 1, 3, and so on. Each row still goes to its own place on
        // the screen.
        static constexpr int start[] = {0, 4, 2, 1};
        static constexpr int step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = start[pass]; row < frameHeight; row += step[pass]) {
                if (DGifGetLine(gif, line.data(), frameWidth) == GIF_ERROR)
                    Fail(gif->Error);
                putRow(row);
            }
    } else {
        for (int row = 0; row < frameHeight; ++row) {
            if (DGifGetLine(gif, line.data(), frameWidth) == GIF_ERROR)
                Fail(gif->Error);
            putRow(row);
        }
    }
    return image;
}

// The frame is decoded from the bytes each time this is called; no pixels are stored here.
QImage TGIFImage::Decode(const QByteArray& bytes) const { return DecodeGifFirstFrame(bytes); }

QByteArray TGIFImage::SaveToStream() const {
    // With no bytes held, nothing can be saved, since the picture is not encoded anew.
    if (Bytes().isEmpty())
        throw EInvalidGraphic(QStringLiteral("GIF: no picture to save"));
    return Bytes();
}
