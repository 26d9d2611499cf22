/*
 * Asks the kernel to populate for writing only the pages lying wholly inside a buffer, with the
 * start rounded up and the end rounded down.
 */
#include "platform/pagepopulate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23; // Linux's value; older C libraries do not name it
#endif
} // namespace

void PopulatePages(void* p, std::size_t bytes) {
    static const std::uintptr_t page = sysconf(_SC_PAGESIZE) > 0 ? std::uintptr_t(sysconf(_SC_PAGESIZE)) : 4096;
    // Example with 4096-byte pages: p = 0x1010 and bytes = 0x3000 give begin 0x2000 and end
    // 0x4000.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
}
