#include "platform/jpegimage.h"
#include "platform/errors.h"
#include "platform/pixelmemory.h"

#include <QPainter>
#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// libjpeg reports errors by calling error_exit, which must not return; we jump back
// to the caller's setjmp and raise there, outside libjpeg's frames.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
    // A file that ends early would decode with a grey remainder; it is refused as
    // truncated. The other warnings (stray bytes between markers and the like) are
    // the kind every viewer tolerates.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        ErrorExit(cinfo);
}

void SilentOutput(j_common_ptr) {}

// A progressive file may hold any number of scans, each a pass over the coefficients of
// its components however little it carries; hostile files repeat empty scans by the
// hundred to make decoding take minutes. Encoders pass over every coefficient block a
// few times (libjpeg's own progression about five and a half), so the scans may visit
// at most kScanPassesMax times the picture's blocks, or kScanBlocksFloor blocks for a
// small picture, and there are at most kMaxScans of them.
constexpr int kMaxScans = 500;
constexpr std::int64_t kScanPassesMax = 12;
constexpr std::int64_t kScanBlocksFloor = std::int64_t(1) << 22;

struct ScanBudget {
    jpeg_progress_mgr pub; // first, so that the library's pointer is this object's
    int scan = 0;          // the scan last counted
    std::int64_t visited = 0;
    std::int64_t allowed = 0;
};

// The coefficient blocks of every component: a full pass over the picture.
std::int64_t PictureBlocks(j_decompress_ptr cinfo) {
    std::int64_t blocks = 0;
    for (int c = 0; c < cinfo->num_components; ++c)
        blocks += std::int64_t(cinfo->comp_info[c].width_in_blocks) * cinfo->comp_info[c].height_in_blocks;
    return blocks;
}

[[noreturn]] void RefuseScans(j_common_ptr cinfo, const char* why) {
    cinfo->err->msg_code = JERR_UNKNOWN_MARKER;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", why);
    std::longjmp(err->jump, 1);
}

// Called before each step of input; a new scan is counted before its data is decoded.
void ProgressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* budget = reinterpret_cast<ScanBudget*>(cinfo->progress);
    if (d->input_scan_number == budget->scan)
        return;
    budget->scan = d->input_scan_number;
    if (budget->scan > kMaxScans)
        RefuseScans(cinfo, "too many scans");
    for (int i = 0; i < d->comps_in_scan; ++i)
        budget->visited += std::int64_t(d->cur_comp_info[i]->width_in_blocks) * d->cur_comp_info[i]->height_in_blocks;
    if (budget->visited > budget->allowed)
        RefuseScans(cinfo, "too many scans for the picture's size");
}

// A file of several scans (progressive, or sequential with the components in scans of
// their own) is decoded through a buffer of every coefficient of the picture, two bytes
// each; a single-scan file needs a few rows of them. Known once the header and the
// first scan's header are read.
std::int64_t CoefficientBufferBytes(j_decompress_ptr cinfo) {
    const bool multiScan = cinfo->progressive_mode || cinfo->comps_in_scan < cinfo->num_components;
    return multiScan ? PictureBlocks(cinfo) * DCTSIZE2 * std::int64_t(sizeof(JCOEF)) : 0;
}

// A picture the file could not fill takes its pages as they are written: a damaged file
// may declare a huge picture and end long before it. One that the file's bytes can
// plausibly fill (JPEG seldom packs more than about fifty to one) takes them at once.
TPixelPages PagesForDeclaredPicture(std::int64_t pictureBytes, std::int64_t fileBytes) {
    return pictureBytes <= (std::int64_t(8) << 20) || pictureBytes <= fileBytes * 50 ? TPixelPages::AtOnce
                                                                                  : TPixelPages::OnFirstTouch;
}

void InstallErrorManager(jpeg_error_mgr* pub) {
    jpeg_std_error(pub);
    pub->error_exit = ErrorExit;
    pub->emit_message = EmitMessage;
    pub->output_message = SilentOutput;
}

struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    ScanBudget budget;
    QImage image;
    std::vector<JSAMPLE> cmykRow;
    bool sizeRefused = false;
};

// Everything C++ lives in *s, made before setjmp, so the jump skips no destructor.
bool DecodeInto(DecodeState* s, const QByteArray& bytes, int denominator, bool bestSpeed) {
    j_decompress_ptr cinfo = &s->cinfo;
    cinfo->err = &s->err.pub;
    InstallErrorManager(&s->err.pub);
    s->err.message[0] = 0;
    if (setjmp(s->err.jump))
        return false;
    jpeg_create_decompress(cinfo);
    s->budget.pub.progress_monitor = ProgressMonitor;
    cinfo->progress = &s->budget.pub;
    // What the library keeps of the whole picture (the coefficient buffer of a file of
    // several scans) is refused below beyond the picture limit; this caps it once more
    // where the library allocates it.
    cinfo->mem->max_memory_to_use = static_cast<long>(MaxGraphicPixelBytes + (std::int64_t(64) << 20));
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(cinfo, TRUE);
    if (CoefficientBufferBytes(cinfo) > MaxGraphicPixelBytes) {
        s->sizeRefused = true;
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    s->budget.allowed = std::max(kScanPassesMax * PictureBlocks(cinfo), kScanBlocksFloor);
    cinfo->scale_num = 1;
    cinfo->scale_denom = static_cast<unsigned>(denominator);
    cinfo->dct_method = bestSpeed ? JDCT_IFAST : JDCT_ISLOW;
    cinfo->do_fancy_upsampling = bestSpeed ? FALSE : TRUE;
    cinfo->do_block_smoothing = bestSpeed ? FALSE : TRUE;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(cinfo);
    if (!GraphicSizeAllowed(cinfo->output_width, cinfo->output_height, 3)) {
        s->sizeRefused = true;
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    try {
        // A damaged file may end long before the rows its header declares.
        s->image = NewBgrImage(static_cast<std::int32_t>(cinfo->output_width),
                               static_cast<std::int32_t>(cinfo->output_height),
                               PagesForDeclaredPicture(std::int64_t(cinfo->output_width) * cinfo->output_height * 3,
                                                       bytes.size()));
    } catch (const EOutOfMemory&) {
        s->image = QImage();
    }
    if (s->image.isNull()) {
        s->sizeRefused = true;
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    if (cmyk)
        s->cmykRow.resize(std::size_t(cinfo->output_width) * 4);
    jpeg_start_decompress(cinfo);
    // Adobe's writers store CMYK inverted (0 = full ink); the others store it plain.
    const bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        uchar* line = s->image.scanLine(static_cast<int>(cinfo->output_scanline));
        if (!cmyk) {
            JSAMPROW row = line;
            jpeg_read_scanlines(cinfo, &row, 1);
            continue;
        }
        JSAMPROW row = s->cmykRow.data();
        jpeg_read_scanlines(cinfo, &row, 1);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x) {
            const JSAMPLE* p = row + x * 4;
            int c = p[0], m = p[1], y = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
            }
            line[x * 3 + 0] = static_cast<uchar>(y * k / 255);
            line[x * 3 + 1] = static_cast<uchar>(m * k / 255);
            line[x * 3 + 2] = static_cast<uchar>(c * k / 255);
        }
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

struct HeaderState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    int width = 0;
    int height = 0;
    std::int64_t coefficientBytes = 0;
};

bool ReadHeader(HeaderState* s, const QByteArray& bytes) {
    j_decompress_ptr cinfo = &s->cinfo;
    cinfo->err = &s->err.pub;
    InstallErrorManager(&s->err.pub);
    s->err.message[0] = 0;
    if (setjmp(s->err.jump))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(cinfo, TRUE);
    s->width = static_cast<int>(cinfo->image_width);
    s->height = static_cast<int>(cinfo->image_height);
    s->coefficientBytes = CoefficientBufferBytes(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

struct EncodeState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool EncodeInto(EncodeState* s, const QImage* image, int quality, bool progressive) {
    j_compress_ptr cinfo = &s->cinfo;
    cinfo->err = &s->err.pub;
    InstallErrorManager(&s->err.pub);
    s->err.message[0] = 0;
    if (setjmp(s->err.jump))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &s->buffer, &s->size);
    cinfo->image_width = static_cast<JDIMENSION>(image->width());
    cinfo->image_height = static_cast<JDIMENSION>(image->height());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(cinfo);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image->constScanLine(static_cast<int>(cinfo->next_scanline)));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

} // namespace

int JpegScaleDenominator(TJPEGScale scale) {
    switch (scale) {
    case TJPEGScale::jsHalf: return 2;
    case TJPEGScale::jsQuarter: return 4;
    case TJPEGScale::jsEighth: return 8;
    default: return 1;
    }
}

int JpegScaledSize(int fullSize, TJPEGScale scale) {
    const int d = JpegScaleDenominator(scale);
    return fullSize <= 0 ? 0 : (fullSize + d - 1) / d;
}

namespace {
std::atomic<std::int64_t> decodesMade{0};
} // namespace

std::int64_t JpegDecodesMade() { return decodesMade.load(); }

QImage DecodeJpeg(const QByteArray& bytes, int denominator, bool bestSpeed) {
    ++decodesMade;
    auto state = std::make_unique<DecodeState>();
    if (!DecodeInto(state.get(), bytes, denominator, bestSpeed)) {
        if (!state->sizeRefused)
            jpeg_destroy_decompress(&state->cinfo);
        throw EInvalidGraphic(state->sizeRefused
                                  ? QStringLiteral("JPEG: picture too large")
                                  : QStringLiteral("JPEG error #%1: %2")
                                        .arg(state->err.pub.msg_code)
                                        .arg(QString::fromLatin1(state->err.message)));
    }
    return std::move(state->image);
}

QByteArray EncodeJpeg(const QImage& source, int quality, bool progressive) {
    const QImage image = source.format() == QImage::Format_BGR888 ? source
                                                                  : source.convertToFormat(QImage::Format_BGR888);
    if (image.isNull() || image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION)
        throw EInvalidGraphic(QStringLiteral("JPEG: cannot compress a picture of this size"));
    auto state = std::make_unique<EncodeState>();
    const bool ok = EncodeInto(state.get(), &image, std::clamp(quality, 1, 100), progressive);
    if (!ok)
        jpeg_destroy_compress(&state->cinfo);
    QByteArray out;
    if (ok)
        out = QByteArray(reinterpret_cast<const char*>(state->buffer), static_cast<qsizetype>(state->size));
    std::free(state->buffer);
    if (!ok)
        throw EInvalidGraphic(QStringLiteral("JPEG error #%1: %2")
                                  .arg(state->err.pub.msg_code)
                                  .arg(QString::fromLatin1(state->err.message)));
    return out;
}

void TJPEGImage::LoadFromStream(const QByteArray& bytes) {
    auto state = std::make_unique<HeaderState>();
    if (!ReadHeader(state.get(), bytes)) {
        jpeg_destroy_decompress(&state->cinfo);
        throw EInvalidGraphic(QStringLiteral("JPEG error #%1: %2")
                                  .arg(state->err.pub.msg_code)
                                  .arg(QString::fromLatin1(state->err.message)));
    }
    // Every caller needs the full picture sooner or later (image operations, copies
    // out), so one that could never be held is refused now rather than then.
    CheckGraphicSize(state->width, state->height, 3, "JPEG");
    if (state->coefficientBytes > MaxGraphicPixelBytes)
        throw EInvalidGraphic(QStringLiteral("JPEG: picture too large"));
    data_ = bytes;
    fullWidth_ = state->width;
    fullHeight_ = state->height;
    bitmap_ = QImage();
    bitmapIsSource_ = false;
    decoded_ = {};
}

std::optional<QSize> JpegHeaderSize(const QByteArray& head) {
    auto state = std::make_unique<HeaderState>();
    if (!ReadHeader(state.get(), head)) {
        jpeg_destroy_decompress(&state->cinfo);
        return std::nullopt;
    }
    return QSize(state->width, state->height);
}

std::optional<QSize> JpegHeaderSize(QIODevice& file) {
    const auto readExactly = [&file](qint64 count, QByteArray& into) {
        const QByteArray bytes = file.read(count);
        into += bytes;
        return bytes.size() == count;
    };
    QByteArray kept;
    if (!readExactly(2, kept) || kept != QByteArray("\xFF\xD8", 2))
        return std::nullopt;
    // What the header reading needs of the segments kept: the tables, the frame and the
    // scan header are small, but nothing keeps a writer from repeating tables.
    constexpr qsizetype KeptMax = 1 << 20;
    for (int markers = 0; markers < JpegHeaderMarkersMax && kept.size() <= KeptMax; ++markers) {
        QByteArray head;
        if (!readExactly(2, head) || uchar(head[0]) != 0xFF)
            return std::nullopt;
        // Fill bytes (0xFF) may stand before a marker's code.
        while (uchar(head[1]) == 0xFF) {
            if (++markers >= JpegHeaderMarkersMax || !readExactly(1, head))
                return std::nullopt;
            head.remove(1, 1);
        }
        const uchar code = uchar(head[1]);
        // Markers without a segment: restart markers and TEM stand alone; the start or
        // end of an image, or a stuffed zero, cannot stand before the first scan.
        if ((code >= 0xD0 && code <= 0xD7) || code == 0x01) {
            kept += head;
            continue;
        }
        if (code == 0xD8 || code == 0xD9 || code == 0x00)
            return std::nullopt;
        if (!readExactly(2, head))
            return std::nullopt;
        const int length = (uchar(head[2]) << 8) | uchar(head[3]);
        if (length < 2)
            return std::nullopt;
        const bool passedOver = (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
        if (passedOver) {
            if (file.pos() + length - 2 > file.size() || !file.seek(file.pos() + length - 2))
                return std::nullopt;
            continue;
        }
        kept += head;
        if (!readExactly(length - 2, kept))
            return std::nullopt;
        if (code == 0xDA)
            return JpegHeaderSize(kept);
    }
    return std::nullopt;
}

QByteArray TJPEGImage::SaveToStream() const {
    if (!data_.isEmpty())
        return data_;
    if (bitmapIsSource_ && !bitmap_.isNull())
        return EncodeJpeg(bitmap_, quality_, progressive_);
    throw EInvalidGraphic(QStringLiteral("JPEG: no picture to save"));
}

int TJPEGImage::Width() const {
    return bitmapIsSource_ ? bitmap_.width() : JpegScaledSize(fullWidth_, scale_);
}

int TJPEGImage::Height() const {
    return bitmapIsSource_ ? bitmap_.height() : JpegScaledSize(fullHeight_, scale_);
}

bool TJPEGImage::Empty() const { return data_.isEmpty() && (!bitmapIsSource_ || bitmap_.isNull()); }

const QImage& TJPEGImage::Bitmap() const {
    if (bitmapIsSource_)
        return bitmap_;
    QImage& decoded = decoded_[static_cast<std::size_t>(scale_)];
    if (decoded.isNull() && !data_.isEmpty())
        decoded = DecodeJpeg(data_, JpegScaleDenominator(scale_), performance_ == TJPEGPerformance::jpBestSpeed);
    return decoded;
}

void TJPEGImage::Draw(QPainter& painter, const QRect& rect) const {
    if (Empty())
        return;
    painter.drawImage(rect, Bitmap());
}

void TJPEGImage::Assign(const QImage& image) {
    data_.clear();
    decoded_ = {};
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        bitmap_ = QImage();
        bitmapIsSource_ = false;
        fullWidth_ = fullHeight_ = 0;
        return;
    }
    bitmap_ = image.format() == QImage::Format_BGR888 ? image : image.convertToFormat(QImage::Format_BGR888);
    bitmapIsSource_ = true;
    fullWidth_ = bitmap_.width();
    fullHeight_ = bitmap_.height();
}

void TJPEGImage::Compress() {
    if (!bitmapIsSource_ || bitmap_.isNull())
        return;
    data_ = EncodeJpeg(bitmap_, quality_, progressive_);
    bitmapIsSource_ = false;
    // What the decoder gives back differs from what was assigned; decode anew.
    bitmap_ = QImage();
    decoded_ = {};
}

void TJPEGImage::SetScale(TJPEGScale scale) { scale_ = scale; }

void TJPEGImage::SetPerformance(TJPEGPerformance performance) {
    if (performance == performance_)
        return;
    performance_ = performance;
    decoded_ = {};
}

void TJPEGImage::SetCompressionQuality(int quality) { quality_ = std::clamp(quality, 1, 100); }
