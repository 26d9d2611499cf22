/* The binary interface between the program and a Susie image plug-in on this platform.
 *
 * A plug-in is a native shared library with the extension ".spi" that exports the
 * entry points of the published Susie plug-in interface under their usual names, as
 * plain C functions (one calling convention here). Types are widened where the
 * interface stores a pointer or a handle in a 32-bit field: handles, the callback's
 * data value and the length of a source are pointer-sized.
 *
 * Memory that crosses the boundary (the BITMAPINFO and bits of a decoded picture, the
 * text information of GetPictureInfo) is a "local memory handle": a block made with
 * SpiLocalAlloc, which remembers its size, so that the receiver can check the block
 * before reading it, and which the receiver frees with SpiLocalFree. The functions are
 * inline here, so a plug-in and the program share no symbol; both allocate from the
 * process's one C heap. Plug-ins written in C include this header as it is.
 */
#ifndef TOVREN_SUSIEPLUGIN_H
#define TOVREN_SUSIEPLUGIN_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPI_EXPORT __attribute__((visibility("default")))

typedef void* SpiHandle;

/* Answers of the entry points. */
enum {
    SPI_SUCCESS = 0,
    SPI_NOT_IMPLEMENTED = -1,
    SPI_ABORTED = 1,
    SPI_UNKNOWN_FORMAT = 2,
    SPI_BROKEN_DATA = 3,
    SPI_NO_MEMORY = 4,
    SPI_MEMORY_ERROR = 5,
    SPI_FILE_READ_ERROR = 6,
    SPI_OTHER_ERROR = 8
};

/* Where the source of GetPictureInfo, GetPicture and GetPreview lies (low bits of flag). */
enum { SPI_SOURCE_FILE = 0, SPI_SOURCE_MEMORY = 1 };

/* The picture-information record, packed as the interface has it; the text handle is
 * pointer-sized and follows the colour depth at offset 22. */
#pragma pack(push, 1)
typedef struct SpiPictureInfo {
    int32_t left, top;
    int32_t width, height;
    uint16_t x_density, y_density;
    int16_t colorDepth;
    SpiHandle hInfo;
} SpiPictureInfo;
#pragma pack(pop)

/* The head of the BITMAPINFO block (Windows' BITMAPINFOHEADER, 40 bytes); the colour
 * table of blue, green, red, reserved quadruples follows it. */
typedef struct SpiBitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
} SpiBitmapInfoHeader;

/* Called by GetPicture and GetPreview while they decode; a non-zero answer asks the
 * plug-in to stop (it then answers SPI_ABORTED). */
typedef int (*SpiProgressCallback)(int num, int denom, intptr_t data);

typedef int (*SpiGetPluginInfoFn)(int infoNo, char* buf, int bufLen);
typedef int (*SpiIsSupportedFn)(const char* fileName, const void* header);
typedef int (*SpiGetPictureInfoFn)(const char* buf, intptr_t len, unsigned int flag, SpiPictureInfo* info);
typedef int (*SpiGetPictureFn)(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo, SpiHandle* hBits,
                               SpiProgressCallback progress, intptr_t data);
typedef int (*SpiConfigurationDlgFn)(intptr_t parent, int function);
typedef int (*SpiGetArchiveInfoFn)(const char* buf, intptr_t len, unsigned int flag, SpiHandle* hInfo);
typedef int (*SpiGetFileInfoFn)(const char* buf, intptr_t len, const char* fileName, unsigned int flag, void* info);
typedef int (*SpiGetFileFn)(const char* src, intptr_t len, char* dest, unsigned int flag,
                            SpiProgressCallback progress, intptr_t data);

/* Local memory handles. The block begins with a tag and the size asked for; the data
 * follows at a 16-byte boundary. */
#define SPI_HANDLE_TAG UINT64_C(0x4B57535049484E44)
#define SPI_HANDLE_HEAD 16

static inline SpiHandle SpiLocalAlloc(size_t bytes) {
    if (bytes > SIZE_MAX - SPI_HANDLE_HEAD)
        return NULL;
    unsigned char* block = (unsigned char*)calloc(1, SPI_HANDLE_HEAD + bytes);
    if (!block)
        return NULL;
    const uint64_t tag = SPI_HANDLE_TAG, size = (uint64_t)bytes;
    memcpy(block, &tag, sizeof tag);
    memcpy(block + 8, &size, sizeof size);
    return block;
}

/* The size the block was made with; 0 for NULL and for anything SpiLocalAlloc did not make. */
static inline size_t SpiLocalSize(SpiHandle handle) {
    if (!handle)
        return 0;
    uint64_t tag, size;
    memcpy(&tag, handle, sizeof tag);
    if (tag != SPI_HANDLE_TAG)
        return 0;
    memcpy(&size, (const unsigned char*)handle + 8, sizeof size);
    return (size_t)size;
}

/* The block's data; NULL for a handle SpiLocalAlloc did not make. */
static inline void* SpiLocalLock(SpiHandle handle) {
    if (!handle)
        return NULL;
    uint64_t tag;
    memcpy(&tag, handle, sizeof tag);
    return tag == SPI_HANDLE_TAG ? (unsigned char*)handle + SPI_HANDLE_HEAD : NULL;
}

/* The block made to hold `bytes`, its data kept as far as both sizes reach, the rest
 * uninitialised; NULL when it cannot be (the block given then stays as it was) or when
 * the handle is not one SpiLocalAlloc made. */
static inline SpiHandle SpiLocalReAlloc(SpiHandle handle, size_t bytes) {
    if (!handle || bytes > SIZE_MAX - SPI_HANDLE_HEAD)
        return NULL;
    uint64_t tag;
    memcpy(&tag, handle, sizeof tag);
    if (tag != SPI_HANDLE_TAG)
        return NULL;
    unsigned char* block = (unsigned char*)realloc(handle, SPI_HANDLE_HEAD + bytes);
    if (!block)
        return NULL;
    const uint64_t size = (uint64_t)bytes;
    memcpy(block + 8, &size, sizeof size);
    return block;
}

static inline int SpiLocalUnlock(SpiHandle handle) {
    (void)handle;
    return 0;
}

/* NULL once freed; the handle itself when it is not one of ours (it is then left alone). */
static inline SpiHandle SpiLocalFree(SpiHandle handle) {
    if (!handle)
        return NULL;
    uint64_t tag;
    memcpy(&tag, handle, sizeof tag);
    if (tag != SPI_HANDLE_TAG)
        return handle;
    memset(handle, 0, SPI_HANDLE_HEAD);
    free(handle);
    return NULL;
}

#ifdef __cplusplus
}
#endif

#endif
