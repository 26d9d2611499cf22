#pragma once
// Memory for large pixel buffers. Pictures of page and printer size are tens or
// hundreds of megabytes, written once right after they are allocated; with ordinary
// 4 KiB pages the first touch of every page is a separate fault, which on virtual
// machines costs more than the pixel arithmetic itself. Buffers from here are advised
// for huge pages where the kernel offers them; small ones come from the heap. A few
// buffers let go of lately are kept and handed out again for a buffer of about their
// size, so a series of pictures of one size faults its pages in once.

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

struct TPixelMemoryRelease {
    std::size_t Bytes = 0; // the size of the block as allocated (may exceed what was asked)
    void operator()(std::uint8_t* p) const noexcept;
};
using TPixelMemory = std::unique_ptr<std::uint8_t[], TPixelMemoryRelease>;

// How a large buffer gets its pages. Most are written whole right after they are had,
// and take them all in one call (on a virtual machine that halves their cost); a buffer
// whose writing depends on outside data that may end early (a damaged file declaring
// more rows than it holds) takes each page when first touched.
enum class TPixelPages { AtOnce, OnFirstTouch };

// Uninitialised memory of `bytes` bytes; throws EOutOfMemory when it cannot be had.
TPixelMemory AllocatePixelMemory(std::size_t bytes, TPixelPages pages = TPixelPages::AtOnce);

// A Format_BGR888 image of width x height (rows padded to 4 bytes) on such memory, its
// pixels uninitialised. Throws EOutOfMemory; sizes below 1 give a null image.
QImage NewBgrImage(std::int32_t width, std::int32_t height, TPixelPages pages = TPixelPages::AtOnce);

// Once at start-up, before other threads: the heap keeps the memory of buffers of a few
// megabytes (a photo file's bytes, a picture at the size of the page) for the next ones
// rather than mapping each afresh and handing it back when freed, so a series of photos
// does not pay for the first touch of every page of each once more. What the heap keeps
// free beyond what is in use stays below a few such buffers for each thread's heap.
void KeepHeapForPictures();
