/* Susie plug-ins of our own for the tests, built in several variants from this one
 * source (KW_SPI_VARIANT):
 *   1 kwpic.spi    "00IN", *.kwp, with GetPreview (a picture of half the size)
 *   2 kwmulti.spi  "00IN", *.a;*.b;*.c and *.xyz, no GetPreview; its description claims
 *                  far more characters than the buffer holds and has no NUL
 *   3 kwarc.spi    "00AM", *.kwa; reads nothing
 *   4 kwnopic.spi  "00IN", *.kwn, but no GetPicture
 *
 * The import variants read the "KWPX" format: "KWPX", width and height (16-bit little
 * endian), bits per pixel (4, 8 or 24), a mode byte, two reserved bytes; for 4 and 8
 * bits a palette of 2^bits red, green, blue triples; then the rows from the top, packed
 * (4 bits: the left pixel in the high nibble; 24 bits: red, green, blue), and nothing
 * after them.
 *
 * The mode byte makes the plug-in misbehave on purpose, as broken plug-ins do:
 *   1 absurd sizes in the header       6 more colours than the bits allow
 *   2 a bits block half as long        7 a BITMAPINFO block too short for its table
 *   3 width 0                          8 GetPictureInfo fails with a dangling text handle
 *   4 negative width                   9 a valid top-down DIB (negative height)
 *   5 GetPicture fails after handing out handles it has freed again
 *  10 the bits in a block not made with SpiLocalAlloc
 *  11 a 24-bit picture handed out in 32-bit rows (blue, green, red, 0), as some do
 * and these give sound pictures of other kinds:
 *  12 the file holds fewer rows than the picture: the picture's row y is the file's row
 *     y modulo their count (a large picture from a small file)
 *  13 a 24-bit picture handed out in 16-bit rows (five bits each of red, green, blue)
 *  14 a 4-bit picture handed out in 1-bit rows (the lowest bit of each index, with the
 *     first two colours)
 */
#include "imaging/susieplugin.h"

#include <stdio.h>

#if KW_SPI_VARIANT == 1
static const char* const Info[] = {"00IN", "KW test picture plug-in", "*.kwp", "KW test picture"};
#define KW_PREVIEW 1
#define KW_PICTURE 1
#elif KW_SPI_VARIANT == 2
static const char* const Info[] = {"00IN", "", "*.a;*.b;*.c", "Letters picture", "*.xyz", "XYZ picture"};
#define KW_PICTURE 1
#define KW_LYING_DESCRIPTION 1
#elif KW_SPI_VARIANT == 3
static const char* const Info[] = {"00AM", "KW test archive plug-in", "*.kwa", "KW test archive"};
#define KW_ARCHIVE 1
#elif KW_SPI_VARIANT == 4
static const char* const Info[] = {"00IN", "KW plug-in without GetPicture", "*.kwn", "KW no picture"};
#else
#error "KW_SPI_VARIANT must be 1 to 4"
#endif

enum { InfoCount = sizeof Info / sizeof Info[0] };

SPI_EXPORT int GetPluginInfo(int infoNo, char* buf, int bufLen) {
    if (infoNo < 0 || infoNo >= InfoCount || bufLen <= 0)
        return 0;
#ifdef KW_LYING_DESCRIPTION
    if (infoNo == 1) {
        memset(buf, 'x', (size_t)bufLen);
        return bufLen * 4;
    }
#endif
    size_t n = strlen(Info[infoNo]);
    if (n >= (size_t)bufLen)
        n = (size_t)bufLen - 1;
    memcpy(buf, Info[infoNo], n);
    buf[n] = '\0';
    return (int)n;
}

#ifdef KW_ARCHIVE

SPI_EXPORT int IsSupported(const char* fileName, const void* header) {
    (void)fileName;
    (void)header;
    return 0;
}
SPI_EXPORT int GetArchiveInfo(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo) {
    (void)buf, (void)len, (void)flag, (void)hInfo;
    return SPI_NOT_IMPLEMENTED;
}
SPI_EXPORT int GetFileInfo(const char* buf, intptr_t len, const char* fileName, unsigned int flag, void* info) {
    (void)buf, (void)len, (void)fileName, (void)flag, (void)info;
    return SPI_NOT_IMPLEMENTED;
}
SPI_EXPORT int GetFile(const char* src, intptr_t len, char* dest, unsigned int flag, SpiProgressCallback progress,
                       intptr_t data) {
    (void)src, (void)len, (void)dest, (void)flag, (void)progress, (void)data;
    return SPI_NOT_IMPLEMENTED;
}

#else

typedef struct {
    unsigned char* owned; /* the file's bytes when read here */
    const unsigned char* data;
    size_t size;
} Source;

static int OpenSource(const char* buf, intptr_t len, unsigned int flag, Source* s) {
    s->owned = NULL;
    if ((flag & 7) == SPI_SOURCE_MEMORY) {
        if (len < 0)
            return SPI_BROKEN_DATA;
        s->data = (const unsigned char*)buf;
        s->size = (size_t)len;
        return SPI_SUCCESS;
    }
    FILE* f = fopen(buf, "rb");
    if (!f)
        return SPI_FILE_READ_ERROR;
    long end = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        end = ftell(f);
    if (end < len || fseek(f, (long)len, SEEK_SET) != 0) {
        fclose(f);
        return SPI_FILE_READ_ERROR;
    }
    s->size = (size_t)(end - len);
    s->owned = (unsigned char*)malloc(s->size ? s->size : 1);
    if (!s->owned || fread(s->owned, 1, s->size, f) != s->size) {
        free(s->owned);
        fclose(f);
        return SPI_FILE_READ_ERROR;
    }
    fclose(f);
    s->data = s->owned;
    return SPI_SUCCESS;
}

typedef struct {
    int width, height, bits, mode, colours;
    int storedRows; /* the rows the file holds */
    size_t rowBytes;
    const unsigned char* palette;
    const unsigned char* pixels;
} Picture;

static int Parse(const Source* s, Picture* p) {
    const unsigned char* d = s->data;
    if (s->size < 12 || memcmp(d, "KWPX", 4) != 0)
        return SPI_UNKNOWN_FORMAT;
    p->width = d[4] | d[5] << 8;
    p->height = d[6] | d[7] << 8;
    p->bits = d[8];
    p->mode = d[9];
    if (p->bits != 4 && p->bits != 8 && p->bits != 24)
        return SPI_BROKEN_DATA;
    p->colours = p->bits <= 8 ? 1 << p->bits : 0;
    p->rowBytes = p->bits == 4 ? ((size_t)p->width + 1) / 2 : p->bits == 8 ? (size_t)p->width : 3 * (size_t)p->width;
    p->palette = d + 12;
    p->pixels = p->palette + 3 * p->colours;
    /* Exactly the bytes the picture needs: a source handed over at the wrong offset or
     * with the wrong count is refused. */
    p->storedRows = p->height;
    if (p->mode == 12 && p->rowBytes > 0 && s->size >= 12 + 3 * (size_t)p->colours)
        p->storedRows = (int)((s->size - 12 - 3 * (size_t)p->colours) / p->rowBytes);
    if (p->mode == 12 && (p->storedRows < 1 || p->storedRows > p->height))
        return SPI_BROKEN_DATA;
    if (s->size != 12 + 3 * (size_t)p->colours + p->rowBytes * (size_t)p->storedRows)
        return SPI_BROKEN_DATA;
    return SPI_SUCCESS;
}

/* Opens and parses the source; on success the caller frees s->owned. */
static int ReadPicture(const char* buf, intptr_t len, unsigned int flag, Source* s, Picture* p) {
    int result = OpenSource(buf, len, flag, s);
    if (result != SPI_SUCCESS)
        return result;
    result = Parse(s, p);
    if (result != SPI_SUCCESS)
        free(s->owned);
    return result;
}

SPI_EXPORT int IsSupported(const char* fileName, const void* header) {
    (void)fileName;
    return memcmp(header, "KWPX", 4) == 0;
}

SPI_EXPORT int GetPictureInfo(const char* buf, intptr_t len, unsigned int flag, SpiPictureInfo* info) {
    Source s;
    Picture p;
    const int result = ReadPicture(buf, len, flag, &s, &p);
    if (result != SPI_SUCCESS)
        return result;
    free(s.owned);
    if (p.mode == 8) {
        info->hInfo = (SpiHandle)(uintptr_t)0x10;
        return SPI_BROKEN_DATA;
    }
    info->left = info->top = 0;
    info->width = p.width;
    info->height = p.height;
    info->x_density = info->y_density = 0;
    info->colorDepth = (int16_t)p.bits;
    static const char comment[] = "KW test picture";
    info->hInfo = SpiLocalAlloc(sizeof comment);
    if (info->hInfo)
        memcpy(SpiLocalLock(info->hInfo), comment, sizeof comment);
    return SPI_SUCCESS;
}

#if defined(KW_PICTURE) || defined(KW_PREVIEW)
static int IndexAt(const Picture* p, int x, int y) {
    const unsigned char* row = p->pixels + (size_t)(y % p->storedRows) * p->rowBytes;
    if (p->bits == 4)
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
    return row[x];
}

/* Decodes every step-th pixel of every step-th row into a DIB of the picture's depth. */
static int Decode(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo, SpiHandle* hBits,
                  SpiProgressCallback progress, intptr_t data, int step) {
    Source s;
    Picture p;
    int result = ReadPicture(buf, len, flag, &s, &p);
    if (result != SPI_SUCCESS)
        return result;
    const int w = (p.width + step - 1) / step, h = (p.height + step - 1) / step;
    int dibBits = p.bits;
    if (p.mode == 11 && p.bits == 24)
        dibBits = 32;
    else if (p.mode == 13 && p.bits == 24)
        dibBits = 16;
    else if (p.mode == 14 && p.bits == 4)
        dibBits = 1;
    const size_t dibRow = (((size_t)dibBits * (size_t)w + 31) / 32) * 4;
    const size_t imageSize = dibRow * (size_t)h;
    const int tableEntries = p.mode == 6 ? 300 : dibBits <= 8 ? 1 << dibBits : 0;
    const size_t infoSize = p.mode == 7 ? 40 + 4 * 16 : 40 + 4 * (size_t)tableEntries;
    SpiHandle info = SpiLocalAlloc(infoSize);
    SpiHandle bits = NULL;
    void* foreign = NULL;
    if (p.mode == 10)
        foreign = calloc(1, imageSize + 64);
    else
        bits = SpiLocalAlloc(p.mode == 2 ? imageSize / 2 : imageSize);
    if (!info || (!bits && !foreign)) {
        SpiLocalFree(info);
        SpiLocalFree(bits);
        free(foreign);
        free(s.owned);
        return SPI_NO_MEMORY;
    }

    SpiBitmapInfoHeader* bih = (SpiBitmapInfoHeader*)SpiLocalLock(info);
    bih->biSize = 40;
    bih->biWidth = w;
    bih->biHeight = p.mode == 9 ? -h : h;
    bih->biPlanes = 1;
    bih->biBitCount = (uint16_t)dibBits;
    bih->biClrUsed = p.mode == 6 ? 300 : 0;
    if (p.mode == 1)
        bih->biWidth = bih->biHeight = 0x40000000;
    else if (p.mode == 3)
        bih->biWidth = 0;
    else if (p.mode == 4)
        bih->biWidth = -w;
    unsigned char* table = (unsigned char*)(bih + 1);
    for (int i = 0; i < p.colours && i < tableEntries && p.mode != 7; ++i) {
        table[4 * i + 0] = p.palette[3 * i + 2];
        table[4 * i + 1] = p.palette[3 * i + 1];
        table[4 * i + 2] = p.palette[3 * i + 0];
    }

    unsigned char* out = foreign ? (unsigned char*)foreign : (unsigned char*)SpiLocalLock(bits);
    const size_t outSize = foreign ? imageSize : SpiLocalSize(bits);
    if (progress && progress(0, h, data)) {
        result = SPI_ABORTED;
    } else {
        for (int y = 0; y < h; ++y) {
            const size_t dibY = p.mode == 9 ? (size_t)y : (size_t)(h - 1 - y);
            unsigned char* row = out + dibY * dibRow;
            if ((dibY + 1) * dibRow > outSize)
                continue; /* the short block of mode 2 holds only the first rows */
            memset(row, 0, dibRow);
            for (int x = 0; x < w; ++x) {
                const int sx = x * step, sy = y * step;
                if (p.bits == 24) {
                    const unsigned char* q = p.pixels + (size_t)(sy % p.storedRows) * p.rowBytes + 3 * (size_t)sx;
                    unsigned char* o = row + (size_t)(dibBits / 8) * (size_t)x;
                    if (dibBits == 16) {
                        const unsigned v = (unsigned)(q[0] >> 3) << 10 | (unsigned)(q[1] >> 3) << 5 | (unsigned)(q[2] >> 3);
                        o[0] = (unsigned char)v;
                        o[1] = (unsigned char)(v >> 8);
                    } else {
                        o[0] = q[2];
                        o[1] = q[1];
                        o[2] = q[0];
                    }
                } else if (dibBits == 1) {
                    row[x / 8] |= (unsigned char)((IndexAt(&p, sx, sy) & 1) << (7 - x % 8));
                } else if (p.bits == 8) {
                    row[x] = (unsigned char)IndexAt(&p, sx, sy);
                } else {
                    row[x / 2] |= (unsigned char)(x % 2 == 0 ? IndexAt(&p, sx, sy) << 4 : IndexAt(&p, sx, sy));
                }
            }
            if (progress && progress(y + 1, h, data)) {
                result = SPI_ABORTED;
                break;
            }
        }
    }
    free(s.owned);
    if (result == SPI_SUCCESS && p.mode == 5) {
        *hInfo = info;
        *hBits = bits;
        SpiLocalFree(info);
        SpiLocalFree(bits);
        return SPI_BROKEN_DATA;
    }
    if (result != SPI_SUCCESS) {
        SpiLocalFree(info);
        SpiLocalFree(bits);
        free(foreign);
        return result;
    }
    *hInfo = info;
    *hBits = foreign ? (SpiHandle)foreign : bits;
    return SPI_SUCCESS;
}
#endif

#ifdef KW_PICTURE
SPI_EXPORT int GetPicture(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo, SpiHandle* hBits,
                          SpiProgressCallback progress, intptr_t data) {
    return Decode(buf, len, flag, hInfo, hBits, progress, data, 1);
}
#endif

#ifdef KW_PREVIEW
SPI_EXPORT int GetPreview(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo, SpiHandle* hBits,
                          SpiProgressCallback progress, intptr_t data) {
    return Decode(buf, len, flag, hInfo, hBits, progress, data, 2);
}
#endif

#endif
