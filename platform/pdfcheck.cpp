/*
 * Checks that a PDF's bytes are complete by walking its own structure. PdfBytesWhole requires the
 * "%PDF-" start and a final "%%EOF". It then reads the offset after the last "startxref", finds
 * the "xref" table there and walks its subsections up to "trailer", checking each in-use entry's
 * object with ObjectAt. TCursor does every parse and stops at its view's end. PdfFileWhole maps
 * the file and checks the mapped bytes.
 */
#include "platform/pdfcheck.h"

#include <QFile>

#include <cstdint>
#include <optional>

namespace {

bool IsPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// A cursor over the file's bytes that never leaves them.
class TCursor {
public:
    TCursor(QByteArrayView bytes, qsizetype at) : bytes_(bytes), at_(at) {}

    void SkipSpace() {
        while (at_ < bytes_.size() && IsPdfSpace(bytes_[at_]))
            ++at_;
    }
    bool Take(QByteArrayView word) {
        // std::min keeps sliced() within the view, so Take at or past the end simply fails.
        if (!bytes_.sliced(std::min(at_, bytes_.size())).startsWith(word))
            return false;
        at_ += word.size();
        return true;
    }
    // A decimal number of at most 10 digits.
    std::optional<std::int64_t> Number() {
        std::int64_t value = 0;
        qsizetype digits = 0;
        // Stopping at ten digits keeps value below 10^10, so it cannot overflow; any further digit
        // stays unread and the next step fails on it.
        while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9' && digits < 10) {
            value = value * 10 + (bytes_[at_] - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        return value;
    }
    bool AtEnd() const { return at_ >= bytes_.size(); }

private:
    QByteArrayView bytes_;
    qsizetype at_;
};

// "<number> <generation> obj" at offset.
bool ObjectAt(QByteArrayView bytes, std::int64_t offset, std::int64_t number) {
    if (offset < 0 || offset >= bytes.size())
        return false;
    TCursor at(bytes, qsizetype(offset));
    const auto n = at.Number();
    at.SkipSpace();
    const auto generation = at.Number();
    at.SkipSpace();
    // A missing number is nullopt, which never equals number, so an absent object number fails.
    return n == number && generation.has_value() && at.Take("obj");
}

} // namespace

bool PdfBytesWhole(QByteArrayView bytes) {
    qsizetype end = bytes.size();
    // Trailing whitespace is dropped so a file ending "%%EOF\n" still ends with "%%EOF".
    while (end > 0 && IsPdfSpace(bytes[end - 1]))
        --end;
    if (!bytes.first(end).endsWith("%%EOF") || !bytes.startsWith("%PDF-"))
        return false;
    const qsizetype startxref = bytes.first(end).lastIndexOf(QByteArrayView("startxref"));
    if (startxref < 0)
        return false;
    // 9 is the length of "startxref"; for "startxref\n1234\n%%EOF" the cursor reads xref 1234.
    TCursor tail(bytes.first(end), startxref + 9);
    tail.SkipSpace();
    const auto xref = tail.Number();
    tail.SkipSpace();
    // The table must lie before "startxref", and nothing but whitespace may follow the "%%EOF".
    if (!xref || *xref >= startxref || !tail.Take("%%EOF") || !tail.AtEnd())
        return false;

    // The table is read only from bytes before "startxref", so a cut-off table cannot read past
    // it.
    TCursor table(bytes.first(startxref), qsizetype(*xref));
    if (!table.Take("xref"))
        return false;
    bool anyObject = false;
    while (true) {
        table.SkipSpace();
        if (table.Take("trailer"))
            return anyObject;
        const auto first = table.Number();
        table.SkipSpace();
        const auto count = table.Number();
        if (!first || !count)
            return false;
        for (std::int64_t i = 0; i < *count; ++i) {
            table.SkipSpace();
            const auto offset = table.Number();
            table.SkipSpace();
            const auto generation = table.Number();
            table.SkipSpace();
            if (!offset || !generation)
                return false;
            if (table.Take("n")) {
                // Entry i of a subsection starting at first describes object first+i, which must
                // begin before the table.
                if (!ObjectAt(bytes.first(*xref), *offset, *first + i))
                    return false;
                anyObject = true;
            } else if (!table.Take("f")) {
                return false;
            }
        }
    }
}

bool PdfFileWhole(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file is not whole, and no zero-length mapping is attempted.
    if (size <= 0)
        return false;
    const uchar* mapped = file.map(0, size);
    if (mapped == nullptr)
        return false;
    const bool whole = PdfBytesWhole(QByteArrayView(reinterpret_cast<const char*>(mapped), qsizetype(size)));
    // The view into the mapping is no longer used once the check has returned.
    file.unmap(const_cast<uchar*>(mapped));
    return whole;
}
