// Feeds arbitrary bytes to the compound-file reader and walks whatever tree it accepts.
#include "platform/storage.h"

#include <cstddef>
#include <cstdint>

namespace {

// Visits each element the enumerator yields, opening storages and reading each stream to its end;
// the bytes read are thrown away, since only the reader's handling of them is exercised.
void Walk(IStorage& storage, int depth) {
    std::shared_ptr<IEnumSTATSTG> elements;
    if (Failed(storage.EnumElements(elements)))
        return;
    STATSTG stat;
    std::uint32_t fetched = 0;
    while (elements->Next(1, &stat, &fetched) == S_OK) {
        const std::uint32_t mode = STGM_READ | STGM_SHARE_EXCLUSIVE;
        // Storages at depth 64 and below are not opened, which keeps this recursion at most 65
        // calls deep even for a file of storages nested 1000 deep.
        if (stat.type == STGTY_STORAGE && depth < 64) {
            std::shared_ptr<IStorage> child;
            if (Succeeded(storage.OpenStorage(stat.pwcsName, mode, child)))
                Walk(*child, depth + 1);
        } else if (stat.type == STGTY_STREAM) {
            std::shared_ptr<IStream> stream;
            if (Succeeded(storage.OpenStream(stat.pwcsName, mode, stream))) {
                char buffer[4096];
                std::uint32_t got = 0;
                // Stops at the first failed read or the first read that returns no bytes.
                while (Succeeded(stream->Read(buffer, sizeof buffer, &got)) && got > 0) {
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<IStorage> root;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // A file the reader refuses ends the run without a walk.
    if (Succeeded(StgOpenStorageOnMemory(bytes, root)))
        Walk(*root, 0);
    return 0;
}
