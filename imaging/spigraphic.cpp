/*
 * Loads pictures through Susie plug-ins and turns them into BMP bytes or 24-bit QImages.
 * TInSPIAbleData owns the info and bits handles a plug-in returns, checks them with CheckPluginDib
 * and frees them; its two subclasses feed the plug-ins from a file name or from bytes in memory.
 * TSPIGraphic owns one such source: Decode runs Load, which tries each candidate plug-in at offset
 * 0 and, with MacBinary on, at 128, and any failure leaves the graphic empty. TSPIBitmap tries the
 * BMP reader and the plug-ins in an order chosen by the file extension, then takes the winner's
 * picture as its own image. Plug-in progress reaches OnProgress through PluginProgressCallback,
 * scaled to 2..99.
 */
#include "imaging/spigraphic.h"

#include "platform/bmpcodec.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <vector>

namespace {

// Plug-in pictures are saved and drawn through the BMP format.
constexpr std::int64_t BitmapFileHeaderSize = 14;
constexpr std::int64_t BitmapInfoHeaderSize = 40;
// The first bytes every plug-in sees, and room for a MacBinary header in front of them.
constexpr std::size_t HeaderBytes = 2048;
constexpr std::int64_t MacBinaryOffset = 128;

const QString CouldNotDecode = QStringLiteral("Susie Plugins could not decode");

// Windows' MulDiv: num x mul / div rounded half away from zero; -1 when div is 0 or the
// result leaves 32 bits.
int MulDiv(int num, int mul, int div) {
    if (div == 0)
        return -1;
    // Two ints multiply within 64 bits, so the product itself cannot overflow.
    std::int64_t n = std::int64_t(num) * mul;
    std::int64_t d = div;
    const bool negative = (n < 0) != (d < 0);
    n = std::abs(n);
    d = std::abs(d);
    // Rounding works on magnitudes, so halves go away from zero for either sign: 3 x 1 / 2 gives
    // (3 + 1) / 2 = 2, and -3 x 1 / 2 gives -2.
    std::int64_t q = (n + d / 2) / d;
    if (negative)
        q = -q;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return int(q);
}

void ClearHandles(SpiHandle& hInfo, SpiHandle& hBits) {
    hInfo = nullptr;
    hBits = nullptr;
}

// A copy of a block the program may free like a plug-in's.
SpiHandle CopyHandle(SpiHandle handle) {
    const std::size_t size = SpiLocalSize(handle);
    SpiHandle copy = SpiLocalAlloc(size);
    if (!copy)
        throw EOutOfMemory(QStringLiteral("plug-in picture"));
    // All SpiLocalSize bytes are copied, so the copy is as large as the original and passes the
    // same CheckPluginDib test.
    std::memcpy(SpiLocalLock(copy), SpiLocalLock(handle), size);
    return copy;
}

} // namespace

// Returns the layout only when the header is a plain 40-byte BITMAPINFOHEADER without compression,
// at a depth of 1, 4, 8, 16, 24 or 32 bits, and both blocks are at least as large as that layout
// needs. Blocks larger than needed are accepted.
std::optional<TDibLayout> CheckPluginDib(SpiHandle info, SpiHandle bits) {
    const std::size_t infoSize = SpiLocalSize(info);
    const std::size_t bitsSize = SpiLocalSize(bits);
    if (infoSize < std::size_t(BitmapInfoHeaderSize) || bitsSize == 0)
        return std::nullopt;
    SpiBitmapInfoHeader h;
    std::memcpy(&h, SpiLocalLock(info), sizeof h);
    if (h.biSize != BitmapInfoHeaderSize || h.biCompression != 0)
        return std::nullopt;
    static constexpr std::array<int, 6> depths{1, 4, 8, 16, 24, 32};
    if (std::find(depths.begin(), depths.end(), int(h.biBitCount)) == depths.end())
        return std::nullopt;
    // INT_MIN is refused so that the absolute height, which Height() and TakeImage take as a
    // 32-bit int, stays in range.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    const std::int64_t rows = std::abs(std::int64_t(h.biHeight));
    // The size is checked at 3 bytes a pixel, the depth TakeImage turns every picture into.
    if (!GraphicSizeAllowed(h.biWidth, rows, 3))
        return std::nullopt;

    TDibLayout layout;
    layout.Width = h.biWidth;
    layout.Height = h.biHeight;
    layout.BitCount = h.biBitCount;
    // A colour count above 2^depth is refused for depths under 32. A count of 0 means a full table
    // at 8 bits or fewer and none above, so a 4-bit picture with biClrUsed 0 gets 16 colours and a
    // header of 40 + 64 = 104 bytes.
    if (h.biClrUsed != 0) {
        if (layout.BitCount < 32 && std::uint64_t(h.biClrUsed) > (std::uint64_t(1) << layout.BitCount))
            return std::nullopt;
        layout.Colours = h.biClrUsed;
    } else {
        layout.Colours = layout.BitCount <= 8 ? 1u << layout.BitCount : 0;
    }
    layout.HeaderSize = BitmapInfoHeaderSize + 4 * std::int64_t(layout.Colours);
    // Rows are padded to whole 32-bit words: 10 pixels at 4 bits give (40 + 31) / 32 x 4 = 8 bytes
    // a row.
    layout.ImageSize = (std::int64_t(layout.BitCount) * layout.Width + 31) / 32 * 4 * rows;
    if (std::uint64_t(layout.HeaderSize) > infoSize || std::uint64_t(layout.ImageSize) > bitsSize)
        return std::nullopt;
    return layout;
}

// ---------------------------------------------------------------------------------------
// TInSPIAbleData

TInSPIAbleData::TInSPIAbleData(TSPIGraphic* owner, QString sourceName)
    : owner_(owner), sourceName_(std::move(sourceName)) {}

TInSPIAbleData::~TInSPIAbleData() { FreePicture(); }

// Every handle is nulled after it is freed, so later calls pass only null handles, and the layout
// goes back to its default.
void TInSPIAbleData::FreePicture() {
    SpiLocalUnlock(hInfo_);
    SpiLocalUnlock(hBits_);
    SpiLocalFree(hInfo_);
    SpiLocalFree(hBits_);
    SpiLocalFree(info_.hInfo);
    hInfo_ = nullptr;
    hBits_ = nullptr;
    info_.hInfo = nullptr;
    layout_ = TDibLayout();
}

void TInSPIAbleData::AdoptPicture(SpiHandle info, SpiHandle bits) {
    FreePicture();
    const std::optional<TDibLayout> layout = CheckPluginDib(info, bits);
    // The handles are stored before the check so that an invalid picture is still freed here. The
    // caller gives up ownership whether or not this throws.
    hInfo_ = info;
    hBits_ = bits;
    if (!layout) {
        FreePicture();
        throw EInvalidGraphic(CouldNotDecode);
    }
    layout_ = *layout;
}

SpiHandle TInSPIAbleData::TakeBits() {
    SpiLocalUnlock(hBits_);
    const SpiHandle bits = hBits_;
    // The bits handle is nulled before FreePicture, so only the header and the info record are
    // freed and the block passes to the caller.
    hBits_ = nullptr;
    FreePicture();
    return bits;
}

const std::uint8_t* TInSPIAbleData::BitmapInfo() const {
    return static_cast<const std::uint8_t*>(SpiLocalLock(hInfo_));
}

const std::uint8_t* TInSPIAbleData::Bits() const { return static_cast<const std::uint8_t*>(SpiLocalLock(hBits_)); }

void TInSPIAbleData::Report(TProgressStage stage, int percent, const QString& message) const {
    if (Progress)
        Progress(owner_, stage, percent, stage == TProgressStage::psEnding, QRect(), message);
}

std::vector<TInSPI*> TInSPIAbleData::ListCandidateLoaders() const {
    std::vector<TInSPI*> candidates;
    const TSPIs* spis = GetSPIs();
    if (!spis)
        return candidates;
    // A forced loader is the only candidate. Otherwise the candidates are the ones FindLoaders
    // returns for the source name, in that order, and there are none when no plug-in set exists.
    if (spis->GraphicForcedLoader) {
        candidates.push_back(spis->GraphicForcedLoader);
        return candidates;
    }
    std::vector<TSPI*> found;
    spis->FindLoaders({TSPIClass::InSPI}, sourceName_, found);
    for (TSPI* spi : found)
        candidates.push_back(static_cast<TInSPI*>(spi));
    return candidates;
}

bool TInSPIAbleData::Load() {
    const TSPIs* spis = GetSPIs();
    const bool macBinary = spis && spis->MacBinary;
    Report(TProgressStage::psStarting, 0, QStringLiteral("Loading Graphic by Susie Plugin"));
    try {
        FreePicture();
        Report(TProgressStage::psRunning, 1, QStringLiteral("Seeking enabled Susie Plugins"));
        const std::vector<TInSPI*> candidates = ListCandidateLoaders();

        // Zeros past the source's end: a plug-in always finds 2048 readable bytes behind
        // either offset.
        std::array<std::uint8_t, HeaderBytes + MacBinaryOffset> header{};
        ReadHeader(header.data(), header.size());

        // For each plug-in, offset 0 is tried before the MacBinary offset. The latter is tried
        // only when the option is on and OffsetAllowed accepts it.
        std::vector<std::int64_t> offsets{0};
        if (macBinary && OffsetAllowed(MacBinaryOffset))
            offsets.push_back(MacBinaryOffset);
        bool found = false;
        for (TInSPI* spi : candidates) {
            for (const std::int64_t offset : offsets) {
                Report(TProgressStage::psRunning, 1,
                       QStringLiteral("Loading by [%1]").arg(ExtractFileName(spi->FileName())));
                TryLoader(*spi, header.data(), offset);
                // The first attempt that leaves a picture ends both loops; a failed attempt's
                // leftovers are freed before the next one.
                if (!NoPicture()) {
                    found = true;
                    break;
                }
                FreePicture();
            }
            if (found)
                break;
        }
        Report(TProgressStage::psEnding, 100, QStringLiteral("Loaded Graphic by Susie Plugin"));
        return found;
    } catch (...) {
        // Listeners see the ending stage even when loading throws.
        Report(TProgressStage::psEnding, 100, QStringLiteral("Loaded Graphic by Susie Plugin"));
        throw;
    }
}

void TInSPIAbleData::TryLoader(TInSPI& spi, const std::uint8_t* header, std::int64_t offset) {
    // The plug-in judges the source by the header bytes that start at the offset being tried.
    if (!spi.IsSupported(sourceName_, header + offset))
        return;
    GetPictureInfoFrom(spi, offset);
    const TSPIs* spis = GetSPIs();
    // With previews enabled the plug-in's preview is preferred, and the full picture is loaded
    // only when the preview gave nothing.
    if (spis && spis->GraphicPreview) {
        TakePicture([&](SpiHandle& i, SpiHandle& b) { return LoadPreview(spi, offset, i, b); });
        if (NoPicture())
            TakePicture([&](SpiHandle& i, SpiHandle& b) { return LoadPicture(spi, offset, i, b); });
    } else {
        TakePicture([&](SpiHandle& i, SpiHandle& b) { return LoadPicture(spi, offset, i, b); });
    }
}

void TInSPIAbleData::GetPictureInfoFrom(TInSPI& spi, std::int64_t offset) {
    // The record's previous header block is freed before the next call overwrites it.
    SpiLocalFree(info_.hInfo);
    info_ = SpiPictureInfo{};
    infoOk_ = LoadPictureInfo(spi, offset, info_) == SPI_SUCCESS;
    // What a failed call left in the record is not the plug-in's to hand over: it may
    // point at memory the plug-in has freed again.
    if (!infoOk_)
        info_.hInfo = nullptr;
}

void TInSPIAbleData::TakePicture(const std::function<int(SpiHandle&, SpiHandle&)>& load) {
    SpiHandle info = nullptr;
    SpiHandle bits = nullptr;
    if (load(info, bits) != SPI_SUCCESS) {
        // A failed call may leave handles it has freed already: they are dropped unread.
        ClearHandles(info, bits);
        return;
    }
    // The handles are stored before NoPicture is asked, so FreePicture can release them if the
    // check fails.
    hInfo_ = info;
    hBits_ = bits;
    if (NoPicture())
        return;
    // A picture counts only when its header and both blocks hold together; otherwise
    // the next offset or plug-in is tried.
    if (const std::optional<TDibLayout> layout = CheckPluginDib(hInfo_, hBits_))
        layout_ = *layout;
    else
        FreePicture();
}

extern "C" int PluginProgressCallback(int num, int denom, intptr_t data) {
    // Data is the TInSPIAbleData pointer the Load methods pass along. Returning 0 lets the plug-in
    // go on; 1 asks it to stop.
    const auto* source = reinterpret_cast<const TInSPIAbleData*>(data);
    if (!source || !source->Progress)
        return 0;
    // Nothing may unwind through the plug-in's frames: every error asks it to stop.
    try {
        // num / denom from 0 to 1 maps to 2..99: 50 of 100 gives 4850 / 100 rounded to 49, plus 2
        // is 51. A zero denom makes MulDiv return -1, which reports 1.
        source->Progress(source->Owner(), TProgressStage::psRunning, MulDiv(num, 97, denom) + 2, false, QRect(),
                         QString());
        return 0;
    } catch (const EAbort&) {
        return 1;
    } catch (...) {
        return 1;
    }
}

// ---------------------------------------------------------------------------------------
// The two sources

TInSPIAbleFromFile::TInSPIAbleFromFile(TSPIGraphic* owner, const QString& fileName)
    : TInSPIAbleData(owner, fileName), encodedName_(QFile::encodeName(fileName)) {}

void TInSPIAbleFromFile::ReadHeader(std::uint8_t* buf, std::size_t len) {
    QFile file(SourceName());
    // A file that cannot be opened or is short leaves the rest of the buffer as the zeros the
    // caller put there.
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.read(reinterpret_cast<char*>(buf), qint64(len));
}

int TInSPIAbleFromFile::LoadPictureInfo(TInSPI& spi, std::int64_t offset, SpiPictureInfo& info) {
    // The name goes to the plug-in in the local 8-bit file name encoding, and the offset is passed
    // as the position to read from.
    return spi.GetPictureInfo(encodedName_.constData(), intptr_t(offset), SPI_SOURCE_FILE, &info);
}

int TInSPIAbleFromFile::LoadPreview(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) {
    try {
        return spi.GetPreview(encodedName_.constData(), intptr_t(offset), SPI_SOURCE_FILE, &hInfo, &hBits,
                              PluginProgressCallback, reinterpret_cast<intptr_t>(this));
    } catch (const ESPIInvalidAPI&) {
        return SPI_NOT_IMPLEMENTED;
    }
}

int TInSPIAbleFromFile::LoadPicture(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) {
    return spi.GetPicture(encodedName_.constData(), intptr_t(offset), SPI_SOURCE_FILE, &hInfo, &hBits,
                          PluginProgressCallback, reinterpret_cast<intptr_t>(this));
}

TInSPIAbleFromStream::TInSPIAbleFromStream(TSPIGraphic* owner, const QString& fileName, QByteArray bytes)
    : TInSPIAbleData(owner, fileName), bytes_(std::move(bytes)) {}

void TInSPIAbleFromStream::ReadHeader(std::uint8_t* buf, std::size_t len) {
    // No more than the stream holds is copied; the rest of the buffer stays zero.
    std::memcpy(buf, bytes_.constData(), std::min(len, std::size_t(bytes_.size())));
}

int TInSPIAbleFromStream::LoadPictureInfo(TInSPI& spi, std::int64_t offset, SpiPictureInfo& info) {
    // The plug-in sees the bytes from the offset on, with their remaining count as the length.
    return spi.GetPictureInfo(bytes_.constData() + offset, intptr_t(bytes_.size() - offset), SPI_SOURCE_MEMORY,
                              &info);
}

int TInSPIAbleFromStream::LoadPreview(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) {
    try {
        return spi.GetPreview(bytes_.constData() + offset, intptr_t(bytes_.size() - offset), SPI_SOURCE_MEMORY,
                              &hInfo, &hBits, PluginProgressCallback, reinterpret_cast<intptr_t>(this));
    } catch (const ESPIInvalidAPI&) {
        return SPI_NOT_IMPLEMENTED;
    }
}

int TInSPIAbleFromStream::LoadPicture(TInSPI& spi, std::int64_t offset, SpiHandle& hInfo, SpiHandle& hBits) {
    return spi.GetPicture(bytes_.constData() + offset, intptr_t(bytes_.size() - offset), SPI_SOURCE_MEMORY, &hInfo,
                          &hBits, PluginProgressCallback, reinterpret_cast<intptr_t>(this));
}

// ---------------------------------------------------------------------------------------
// TSPIGraphic

TSPIGraphic::TSPIGraphic() = default;
TSPIGraphic::~TSPIGraphic() = default;

// Dropping the source frees its handles through its destructor.
void TSPIGraphic::ClearPicture() { source_.reset(); }

void TSPIGraphic::Decode(std::unique_ptr<TInSPIAbleData> source) {
    try {
        source->Progress = OnProgress;
        // The source is kept before Load runs. If Load returns false, that becomes
        // EInvalidGraphic, and any failure clears it again.
        source_ = std::move(source);
        if (!source_->Load())
            throw EInvalidGraphic(CouldNotDecode);
    } catch (...) {
        ClearPicture();
        throw;
    }
}

void TSPIGraphic::LoadFromFile(const QString& fileName) {
    ClearPicture();
    Decode(std::make_unique<TInSPIAbleFromFile>(this, fileName));
}

void TSPIGraphic::LoadFromStreamWithName(const QByteArray& bytes, const QString& fileName) {
    ClearPicture();
    Decode(std::make_unique<TInSPIAbleFromStream>(this, fileName, bytes));
}

int TSPIGraphic::Width() const { return Empty() ? 0 : source_->Layout().Width; }

// Bottom-up pictures store a positive height and top-down ones a negative height, so the absolute
// value is the row count.
int TSPIGraphic::Height() const { return Empty() ? 0 : std::abs(source_->Layout().Height); }

int TSPIGraphic::Colours() const { return Empty() ? 0 : int(source_->Layout().Colours); }

bool TSPIGraphic::FourBit() const { return !Empty() && source_->Layout().BitCount == 4; }

QList<QRgb> TSPIGraphic::Palette() const {
    QList<QRgb> palette;
    if (Empty())
        return palette;
    // The table holds blue, green, red and unused quads right after the 40-byte header. It is
    // empty above 8 bits unless biClrUsed named colours.
    const std::uint8_t* table = source_->BitmapInfo() + BitmapInfoHeaderSize;
    const std::uint32_t colours = source_->Layout().Colours;
    palette.reserve(qsizetype(colours));
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* q = table + 4 * std::size_t(i);
        palette << qRgb(q[2], q[1], q[0]);
    }
    return palette;
}

QByteArray TSPIGraphic::SaveToStream() const {
    if (Empty())
        throw EInvalidGraphic(QStringLiteral("Susie plug-in picture: no picture to save"));
    const TDibLayout& layout = source_->Layout();
    // A 4-bit 10 x 2 picture with 16 colours gives 14 + 104 + 16 = 134 bytes, with pixels starting
    // at offset 118.
    const std::int64_t total = BitmapFileHeaderSize + layout.HeaderSize + layout.ImageSize;
    QByteArray out(qsizetype(total), Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(out.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<std::uint32_t>(std::uint32_t(total), p + 2);
    // The two reserved words of the file header are zero.
    qToLittleEndian<std::uint32_t>(0, p + 6);
    qToLittleEndian<std::uint32_t>(std::uint32_t(BitmapFileHeaderSize + layout.HeaderSize), p + 10);
    std::memcpy(p + BitmapFileHeaderSize, source_->BitmapInfo(), std::size_t(layout.HeaderSize));
    // The colour count that was assumed for biClrUsed 0 is written out, so every reader
    // finds the table that was checked.
    qToLittleEndian<std::uint32_t>(layout.Colours, p + BitmapFileHeaderSize + 32);
    std::memcpy(p + BitmapFileHeaderSize + layout.HeaderSize, source_->Bits(), std::size_t(layout.ImageSize));
    return out;
}

QImage TSPIGraphic::ToImage() const {
    if (Empty())
        return QImage();
    // The picture goes through its BMP bytes, so it is decoded the same way as a saved one.
    return ReadBmp(SaveToStream());
}

void TSPIGraphic::Draw(QPainter& painter, const QRect& rect) const {
    if (Empty())
        return;
    // Stretched as COLORONCOLOR does: whole pixels, no smoothing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect, ToImage());
    painter.restore();
}

std::unique_ptr<TGraphic> TSPIGraphic::Clone() const {
    auto copy = std::make_unique<TSPIGraphic>();
    copy->OnProgress = OnProgress;
    if (Empty())
        return copy;
    // The clone gets a memory source with no name and no bytes; only its adopted handles carry the
    // picture.
    auto source = std::make_unique<TInSPIAbleFromStream>(copy.get(), QString(), QByteArray());
    SpiHandle info = CopyHandle(source_->InfoHandle());
    SpiHandle bits = nullptr;
    try {
        bits = CopyHandle(source_->BitsHandle());
    } catch (...) {
        // The info copy is freed here because AdoptPicture has not yet taken it over.
        SpiLocalFree(info);
        throw;
    }
    source->AdoptPicture(info, bits);
    copy->source_ = std::move(source);
    return copy;
}

std::unique_ptr<TGraphic> TSPIGraphic::ConvertTo(const TGraphicFactory& graphicClass) {
    // The bytes are saved before the picture is cleared, so afterwards this graphic is empty and
    // the new graphic holds the picture.
    const QByteArray bytes = SaveToStream();
    ClearPicture();
    std::unique_ptr<TGraphic> graphic = graphicClass();
    graphic->LoadFromStream(bytes);
    return graphic;
}

namespace {
// The cleanup QImage calls on the block once the last image sharing it is gone.
void FreeBitsBlock(void* handle) { SpiLocalFree(handle); }
} // namespace

// Converts the plug-in's bits in place to top-down Format_BGR888 rows and hands the block to the
// returned image, leaving this graphic empty.
QImage TSPIGraphic::TakeImage() {
    if (Empty())
        return QImage();
    const TDibLayout layout = source_->Layout();
    // Colours past the table's end are black, as the BMP reader paints them.
    std::array<std::array<std::uint8_t, 3>, 256> table{};
    if (layout.BitCount <= 8) {
        const std::uint8_t* quads = source_->BitmapInfo() + BitmapInfoHeaderSize;
        for (std::uint32_t i = 0; i < std::min<std::uint32_t>(layout.Colours, 256); ++i)
            std::memcpy(table[i].data(), quads + 4 * std::size_t(i), 3);
    }
    // TakeBits frees the header, so the palette must be copied before it.
    SpiHandle block = source_->TakeBits();
    ClearPicture();
    const std::int32_t width = layout.Width;
    const std::int32_t height = std::abs(layout.Height);
    // in is the source row stride; out is the 24-bit stride, padded to 4 bytes, e.g. 10 pixels
    // give (30 + 3) / 4 x 4 = 32. At 24 bits both are equal, so those rows stay as they are and
    // are only turned over.
    const std::size_t in = std::size_t(layout.ImageSize / height);
    const std::size_t out = (3 * std::size_t(width) + 3) / 4 * 4;
    // Rows of fewer than 24 bits grow into the block made larger (the allocator moves
    // its pages rather than copying them), so the picture is held once at any depth.
    if (SpiLocalSize(block) < out * std::size_t(height)) {
        const SpiHandle grown = SpiLocalReAlloc(block, out * std::size_t(height));
        if (!grown) {
            SpiLocalFree(block);
            throw EOutOfMemory(QStringLiteral("plug-in picture"));
        }
        block = grown;
    }
    auto* bits = static_cast<std::uint8_t*>(SpiLocalLock(block));
    if (layout.BitCount == 32) {
        // 32-bit rows (blue, green, red, unused) close up to 24 bits: each byte moves to
        // where it or one before it was, so going forward never overwrites what is still
        // to be read.
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* from = bits + std::size_t(y) * in;
            // For a 10-pixel row, pixel 1 moves from bytes 4..6 to bytes 3..5; each write lands at
            // or before its read.
            std::uint8_t* to = bits + std::size_t(y) * out;
            for (std::int32_t x = 0; x < width; ++x)
                std::memmove(to + 3 * std::size_t(x), from + 4 * std::size_t(x), 3);
        }
    } else if (layout.BitCount < 24) {
        // Narrower rows spread out from the last pixel of the last row back: a pixel's
        // three bytes lie at or past where it was read, beyond every pixel still to read.
        const int depth = layout.BitCount;
        for (std::int32_t y = height - 1; y >= 0; --y) {
            const std::uint8_t* from = bits + std::size_t(y) * in;
            std::uint8_t* to = bits + std::size_t(y) * out;
            // Row padding past the last pixel is zeroed.
            std::memset(to + 3 * std::size_t(width), 0, out - 3 * std::size_t(width));
            // The pixel is read before its three bytes are written.
            const auto put = [to](std::int32_t x, const std::uint8_t* pixel) {
                std::uint8_t* p = to + 3 * std::size_t(x);
                const std::uint8_t b = pixel[0], g = pixel[1], r = pixel[2];
                p[0] = b;
                p[1] = g;
                p[2] = r;
            };
            switch (depth) {
            case 16:
                // Five bits each of red, green and blue, widened by repeating their bits.
                for (std::int32_t x = width - 1; x >= 0; --x) {
                    // Pixels are little-endian with blue in the low five bits. widen maps 31 to
                    // 248 | 7 = 255 and 16 to 128 | 4 = 132.
                    const unsigned v = unsigned(from[2 * std::size_t(x)]) | unsigned(from[2 * std::size_t(x) + 1]) << 8;
                    const auto widen = [](unsigned c) { return std::uint8_t(c << 3 | c >> 2); };
                    const std::uint8_t pixel[3] = {widen(v & 31), widen(v >> 5 & 31), widen(v >> 10 & 31)};
                    put(x, pixel);
                }
                break;
            case 8:
                for (std::int32_t x = width - 1; x >= 0; --x)
                    put(x, table[from[x]].data());
                break;
            default:
                for (std::int32_t x = width - 1; x >= 0; --x) {
                    const std::size_t bit = std::size_t(x) * std::size_t(depth);
                    // Pixels are packed from the most significant bits. At 4 bits, x = 3 starts at
                    // bit 12, in byte 1, shifted by 8 - 4 - 4 = 0 to give the low nibble; at 1
                    // bit, x = 0 is shifted by 7.
                    put(x, table[unsigned(from[bit / 8]) >> (8 - depth - bit % 8) & ((1u << depth) - 1)].data());
                }
                break;
            }
        }
    }
    // Rows stored from the bottom up are turned over.
    if (layout.Height > 0) {
        std::vector<std::uint8_t> row(out);
        for (std::int32_t y = 0; y < height / 2; ++y) {
            std::uint8_t* top = bits + std::size_t(y) * out;
            std::uint8_t* bottom = bits + std::size_t(height - 1 - y) * out;
            std::memcpy(row.data(), top, out);
            std::memcpy(top, bottom, out);
            std::memcpy(bottom, row.data(), out);
        }
    }
    // The image borrows the block without copying it, and FreeBitsBlock frees the block when the
    // image is released.
    QImage image(bits, width, height, qsizetype(out), QImage::Format_BGR888, &FreeBitsBlock, block);
    if (image.isNull()) {
        // A null image never took the block, so it is freed here.
        SpiLocalFree(block);
        throw EOutOfMemory(QStringLiteral("plug-in picture"));
    }
    return image;
}

// ---------------------------------------------------------------------------------------
// TSPIBitmap

namespace {
// The plug-in picture class is the default class of every plug-in extension from the
// program's start.
const bool DefaultClassSet = [] {
    // Runs during static initialisation, before any loading.
    SetDefaultPluginGraphicClass([] { return std::make_unique<TSPIBitmap>(); });
    return true;
}();
} // namespace

void TSPIBitmap::ForwardProgress(TProgressStage stage, int percent, bool redrawNow, const QRect& rect,
                                 const QString& message) {
    // The ending stage is dropped here, so only LoadByLoaders' finish reports the end, with the
    // final picture's size.
    if (stage != TProgressStage::psEnding && OnProgress)
        OnProgress(this, stage, percent, redrawNow, rect, message);
}

template <class Load>
void TSPIBitmap::LoadByLoaders(const QString& fileName, const Load& load) {
    const auto finish = [this] {
        if (OnProgress)
            OnProgress(this, TProgressStage::psEnding, 100, true, QRect(0, 0, Width(), Height()),
                       QStringLiteral("Loaded Graphic"));
    };
    // A file named .bmp is most likely one the BMP reader knows; any other name is most
    // likely a plug-in's.
    const bool bmpFirst = ExtractFileExt(fileName).toUpper() == QLatin1String(".BMP");
    const std::array<bool, 2> pluginTurns = bmpFirst ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, false};
    try {
        std::unique_ptr<TGraphic> result;
        // Only std::exception failures move on to the next reader; any other exception leaves at
        // once. When both readers fail, result stays null and AssignFromGraphic throws
        // EInvalidGraphic.
        for (const bool plugin : pluginTurns) {
            std::unique_ptr<TGraphic> graphic;
            if (plugin) {
                auto spi = std::make_unique<TSPIGraphic>();
                spi->OnProgress = [this](TGraphic*, TProgressStage stage, int percent, bool redrawNow,
                                         const QRect& rect, const QString& message) {
                    ForwardProgress(stage, percent, redrawNow, rect, message);
                };
                graphic = std::move(spi);
            } else {
                graphic = std::make_unique<TBitmapGraphic>();
            }
            try {
                load(*graphic, plugin);
                result = std::move(graphic);
                break;
            } catch (const std::exception&) {
                // The next reader is tried.
            }
        }
        AssignFromGraphic(std::move(result));
    } catch (...) {
        finish();
        throw;
    }
    // The ending stage is reported once, whether loading succeeds or fails.
    finish();
}

void TSPIBitmap::LoadFromFile(const QString& fileName) {
    LoadByLoaders(fileName, [&](TGraphic& graphic, bool) { graphic.LoadFromFile(fileName); });
}

void TSPIBitmap::LoadFromStreamWithName(const QByteArray& bytes, const QString& fileName) {
    // The plug-in path passes the name as well, because loaders are chosen by it.
    LoadByLoaders(fileName, [&](TGraphic& graphic, bool plugin) {
        if (plugin)
            static_cast<TSPIGraphic&>(graphic).LoadFromStreamWithName(bytes, fileName);
        else
            graphic.LoadFromStream(bytes);
    });
}

void TSPIBitmap::AssignFromGraphic(std::unique_ptr<TGraphic> graphic) {
    if (!graphic)
        throw EInvalidGraphic(CouldNotDecode);
    if (auto* spi = dynamic_cast<TSPIGraphic*>(graphic.get())) {
        // The palette is read before TakeImage empties the plug-in graphic, and it is kept only
        // for 4-bit pictures.
        QList<QRgb> palette = spi->FourBit() ? spi->Palette() : QList<QRgb>();
        TBitmapGraphic::Assign(spi->TakeImage());
        palette_ = std::move(palette);
    } else {
        // Any other graphic is copied through its image, and the kept palette is dropped.
        TBitmapGraphic::Assign(graphic->ToImage());
        palette_.clear();
    }
}

void TSPIBitmap::Assign(const TGraphic& source) {
    if (const auto* spi = dynamic_cast<const TSPIGraphic*>(&source)) {
        // The source is const, so its picture is copied through BMP bytes and a temporary bitmap
        // instead of being taken.
        TBitmapGraphic bitmap;
        bitmap.LoadFromStream(spi->SaveToStream());
        TBitmapGraphic::Assign(bitmap.Image());
        palette_ = spi->FourBit() ? spi->Palette() : QList<QRgb>();
        return;
    }
    TBitmapGraphic::Assign(source.ToImage());
    palette_.clear();
}
