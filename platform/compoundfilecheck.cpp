#include "platform/compoundfilecheck.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFAu;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kDirEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kBadChain = 0xFFFFFFFFu;
constexpr std::uint32_t kUnknown = 0xFFFFFFFEu;
constexpr std::uint32_t kInProgress = 0xFFFFFFFDu;
// libgsf builds each chain it follows afresh; files whose chains share long tails could
// make that quadratic, so the sum of the chains followed is bounded.
constexpr std::uint64_t kMaxChainWork = std::uint64_t(1) << 25;

const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

struct Checker {
    Checker(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    const std::uint8_t* data;
    std::size_t size;
    std::uint32_t sectorSize = 0;
    std::uint32_t sectorCount = 0; // whole sectors after the header
    std::vector<std::uint32_t> fat;
    std::vector<bool> claimed; // the FAT's own sectors and its extension's
    std::vector<std::uint32_t> miniFat;
    std::uint64_t miniSectorCount = 0;
    std::vector<std::uint32_t> dirSectors;
    std::uint32_t dirEntryCount = 0;
    // Length of the chain from each sector to its end, filled as chains are asked for.
    std::vector<std::uint32_t> fatLength, miniLength;
    // Sectors the reader steps through, over all the chains it follows.
    std::uint64_t chainWork = 0;
    // The bytes of every stream reached, which the reader copies out one stream at a time.
    std::uint64_t streamBytes = 0;

    const std::uint8_t* Sector(std::uint32_t s) const {
        return data + (std::size_t(s) + 1) * sectorSize;
    }

    // The number of sectors in the chain from start, or kBadChain when the chain leaves
    // the table or the file, meets a marker other than its end, or loops. Chains may share
    // their tails (some writers end every chain at the file's last sector), so each
    // sector's length is worked out once and kept; the whole table costs linear time.
    static std::uint32_t ChainLength(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                     std::uint64_t limit, std::vector<std::uint32_t>& length) {
        if (start == kEndOfChain)
            return 0;
        if (start >= limit || start >= table.size())
            return kBadChain;
        std::vector<std::uint32_t> path;
        std::uint32_t s = start;
        std::uint32_t tail = 0;
        while (true) {
            if (s == kEndOfChain) {
                tail = 0;
                break;
            }
            if (s >= limit || s >= table.size()) {
                tail = kBadChain;
                break;
            }
            if (length[s] == kInProgress) { // a loop through the path being followed
                tail = kBadChain;
                break;
            }
            if (length[s] != kUnknown) {
                tail = length[s];
                break;
            }
            length[s] = kInProgress;
            path.push_back(s);
            s = table[s];
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            if (tail != kBadChain)
                ++tail;
            length[*it] = tail;
        }
        return length[start];
    }

    std::uint32_t FatChain(std::uint32_t start) {
        const std::uint32_t n = ChainLength(start, fat, sectorCount, fatLength);
        chainWork += n == kBadChain ? 0 : n;
        return n;
    }
    std::uint32_t MiniChain(std::uint32_t start) {
        const std::uint32_t n = ChainLength(start, miniFat, miniSectorCount, miniLength);
        chainWork += n == kBadChain ? 0 : n;
        return n;
    }
    std::vector<std::uint32_t> Collect(std::uint32_t start, std::uint32_t count) const {
        std::vector<std::uint32_t> out;
        out.reserve(count);
        for (std::uint32_t s = start; out.size() < count; s = fat[s])
            out.push_back(s);
        return out;
    }

    const std::uint8_t* Entry(std::uint32_t e) const {
        const std::uint32_t perSector = sectorSize / kDirEntrySize;
        return Sector(dirSectors[e / perSector]) + (e % perSector) * kDirEntrySize;
    }

    static bool TableEntriesSound(const std::vector<std::uint32_t>& table) {
        for (std::uint32_t v : table)
            if (v >= table.size() && v < kDifSect)
                return false;
        return true;
    }

    HRESULT Run();
    HRESULT CheckTree(std::uint32_t rootChild, bool version3);
    bool NameSound(const std::uint8_t* entry) const;
    bool StreamSound(const std::uint8_t* entry, bool version3);
};

bool Checker::NameSound(const std::uint8_t* entry) const {
    const std::uint16_t bytes = Le16(entry + 0x40);
    if (bytes < 4 || bytes > 64 || bytes % 2 != 0)
        return false; // at least one character and the terminator
    const int units = bytes / 2;
    if (Le16(entry + (units - 1) * 2) != 0)
        return false;
    for (int i = 0; i < units - 1; ++i) {
        const std::uint16_t u = Le16(entry + i * 2);
        if (u == 0)
            return false;
        if (u >= 0xD800 && u <= 0xDBFF) { // a high surrogate needs its low half
            if (i + 1 >= units - 1)
                return false;
            const std::uint16_t low = Le16(entry + (i + 1) * 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

bool Checker::StreamSound(const std::uint8_t* entry, bool version3) {
    const std::uint32_t start = Le32(entry + 0x74);
    const std::uint32_t sizeLow = Le32(entry + 0x78);
    const std::uint32_t sizeHigh = Le32(entry + 0x7C);
    // Version 3 writers may leave garbage in the high half; readers ignore it there.
    if (!version3 && sizeHigh != 0)
        return false;
    const std::uint64_t size = sizeLow;
    if (size > this->size)
        return false;
    streamBytes += size;
    if (streamBytes > kMaxStreamBytesPerFileByte * this->size)
        return false;
    if (size < kMiniStreamCutoff) {
        const std::uint32_t n = MiniChain(start);
        return n != kBadChain && std::uint64_t(n) * kMiniSectorSize >= size;
    }
    const std::uint32_t n = FatChain(start);
    return n != kBadChain && std::uint64_t(n) * sectorSize >= size;
}

HRESULT Checker::CheckTree(std::uint32_t rootChild, bool version3) {
    struct Item {
        std::uint32_t entry;
        int nesting; // storages the entry lies in, the root being the first
    };
    std::vector<bool> visited(dirEntryCount, false);
    std::uint32_t reached = 0;
    std::vector<Item> stack;
    stack.push_back({rootChild, 1});
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        if (item.entry == kNoStream)
            continue;
        if (item.entry >= dirEntryCount || item.entry == 0 || visited[item.entry] ||
            ++reached > kMaxDirectoryEntries)
            return STG_E_DOCFILECORRUPT;
        visited[item.entry] = true;
        const std::uint8_t* e = Entry(item.entry);
        const std::uint8_t type = e[0x42];
        if (type != STGTY_STORAGE && type != STGTY_STREAM)
            return STG_E_DOCFILECORRUPT;
        if (!NameSound(e))
            return STG_E_DOCFILECORRUPT;
        const std::uint32_t child = Le32(e + 0x4C);
        if (type == STGTY_STREAM) {
            if (child != kNoStream || !StreamSound(e, version3) || chainWork > kMaxChainWork)
                return STG_E_DOCFILECORRUPT;
        } else {
            if (child != kNoStream && item.nesting >= kMaxStorageDepth)
                return STG_E_DOCFILECORRUPT;
            stack.push_back({child, item.nesting + 1});
        }
        stack.push_back({Le32(e + 0x44), item.nesting});
        stack.push_back({Le32(e + 0x48), item.nesting});
    }
    return S_OK;
}

HRESULT Checker::Run() {
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return STG_E_FILEALREADYEXISTS;
    if (size < 512)
        return STG_E_INVALIDHEADER;
    const std::uint16_t major = Le16(data + 0x1A);
    const std::uint16_t shift = Le16(data + 0x1E);
    if (Le16(data + 0x1C) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) ||
        Le16(data + 0x20) != 6 || Le32(data + 0x38) != kMiniStreamCutoff)
        return STG_E_INVALIDHEADER;
    const bool version3 = major == 3;
    sectorSize = 1u << shift;
    if (size < 2 * std::size_t(sectorSize))
        return STG_E_DOCFILECORRUPT;
    const std::uint64_t whole = size / sectorSize - 1;
    sectorCount = std::uint32_t(whole > kMaxRegSect ? kMaxRegSect : whole);
    claimed.assign(sectorCount, false);

    const std::uint32_t fatCount = Le32(data + 0x2C);
    const std::uint32_t dirStart = Le32(data + 0x30);
    const std::uint32_t miniFatStart = Le32(data + 0x3C);
    const std::uint32_t difStart = Le32(data + 0x44);
    const std::uint32_t difCount = Le32(data + 0x48);
    const std::uint32_t perSector = sectorSize / 4;
    if (fatCount == 0 || fatCount >= sectorCount)
        return STG_E_DOCFILECORRUPT;
    const std::uint32_t difNeeded =
        fatCount > kHeaderDifatEntries
            ? (fatCount - kHeaderDifatEntries + perSector - 2) / (perSector - 1)
            : 0;
    if (difCount != difNeeded)
        return STG_E_DOCFILECORRUPT;

    // The FAT's own sectors: 109 in the header, the rest in the extension chain.
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (std::uint32_t i = 0; i < fatCount && i < kHeaderDifatEntries; ++i)
        fatSectors.push_back(Le32(data + 0x4C + 4 * i));
    std::uint32_t dif = difStart;
    for (std::uint32_t d = 0; d < difCount; ++d) {
        if (dif >= sectorCount || claimed[dif])
            return STG_E_DOCFILECORRUPT;
        claimed[dif] = true;
        const std::uint8_t* p = Sector(dif);
        for (std::uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Le32(p + 4 * i));
        dif = Le32(p + 4 * (perSector - 1));
    }
    if (fatSectors.size() != fatCount)
        return STG_E_DOCFILECORRUPT;
    fat.reserve(std::size_t(fatCount) * perSector);
    for (std::uint32_t s : fatSectors) {
        if (s >= sectorCount || claimed[s])
            return STG_E_DOCFILECORRUPT;
        claimed[s] = true;
        const std::uint8_t* p = Sector(s);
        for (std::uint32_t i = 0; i < perSector; ++i)
            fat.push_back(Le32(p + 4 * i));
    }
    if (!TableEntriesSound(fat))
        return STG_E_DOCFILECORRUPT;
    fatLength.assign(sectorCount, kUnknown);

    const std::uint32_t dirLength = FatChain(dirStart);
    if (dirLength == kBadChain || dirLength == 0)
        return STG_E_DOCFILECORRUPT;
    // The reader takes in the directory's whole chain before it walks the tree; beyond
    // the root and the entries a file may hold, a directory is only length to be read.
    const std::uint32_t entriesPerSector = sectorSize / kDirEntrySize;
    if (dirLength > (kMaxDirectoryEntries + 1 + entriesPerSector - 1) / entriesPerSector)
        return STG_E_DOCFILECORRUPT;
    dirSectors = Collect(dirStart, dirLength);
    dirEntryCount = std::uint32_t(dirSectors.size() * (sectorSize / kDirEntrySize));

    const std::uint32_t miniFatLength = FatChain(miniFatStart);
    if (miniFatLength == kBadChain)
        return STG_E_DOCFILECORRUPT;
    for (std::uint32_t s : Collect(miniFatStart, miniFatLength)) {
        const std::uint8_t* p = Sector(s);
        for (std::uint32_t i = 0; i < perSector; ++i)
            miniFat.push_back(Le32(p + 4 * i));
    }
    if (!TableEntriesSound(miniFat))
        return STG_E_DOCFILECORRUPT;

    const std::uint8_t* root = Entry(0);
    // The root has no siblings; libgsf would still walk any that it named.
    if (root[0x42] != 5 || Le32(root + 0x44) != kNoStream || Le32(root + 0x48) != kNoStream)
        return STG_E_DOCFILECORRUPT;
    const std::uint32_t miniStreamSize = Le32(root + 0x78);
    if (!version3 && Le32(root + 0x7C) != 0)
        return STG_E_DOCFILECORRUPT;
    const std::uint32_t miniStreamLength = FatChain(Le32(root + 0x74));
    if (miniStreamLength == kBadChain ||
        std::uint64_t(miniStreamLength) * sectorSize < miniStreamSize)
        return STG_E_DOCFILECORRUPT;
    miniSectorCount = miniStreamSize / kMiniSectorSize;
    miniLength.assign(miniFat.size(), kUnknown);

    return CheckTree(Le32(root + 0x4C), version3);
}

} // namespace

HRESULT CheckCompoundFile(const std::uint8_t* data, std::size_t size) {
    try {
        Checker checker(data, size);
        return checker.Run();
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}
