#include "textcodec.h"

#include <QFile>

#include <cerrno>
#include <functional>
#include <iconv.h>
#include <memory>

namespace {

// "SHIFT_JIS" is not what Windows writes: it lacks the NEC and IBM extensions and maps
// 0x8160 to U+301C instead of U+FF5E. glibc's "CP932" is Windows' own table.
constexpr const char* kCp932 = "CP932";

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle openIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return IconvHandle(cd);
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// The length of the UTF-8 sequence at i, or 0 when none starts there.
qsizetype utf8SequenceAt(const unsigned char* p, qsizetype n, qsizetype i) {
    const unsigned char c = p[i];
    if (c < 0x80)
        return 1;
    int extra;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return extra + 1;
}

} // namespace

qsizetype CountInvalidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype invalid = 0;
    for (qsizetype i = 0; i < n;) {
        const qsizetype length = utf8SequenceAt(p, n, i);
        // Counted byte by byte, as the CP932 reading counts, so the two compare.
        if (length == 0)
            ++invalid;
        i += length > 0 ? length : 1;
    }
    return invalid;
}

bool IsValidUtf8(const QByteArray& bytes) { return CountInvalidUtf8(bytes) == 0; }

QString FromCp932(const QByteArray& bytes, qsizetype* invalid, TInvalidBytes invalidBytes) {
    if (invalid)
        *invalid = 0;
    IconvHandle cd = openIconv("UTF-16LE", kCp932);
    if (!cd)
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char16_t buffer[512];
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        out.append(reinterpret_cast<const QChar*>(buffer),
                   static_cast<qsizetype>((sizeof buffer - outLeft) / sizeof(char16_t)));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ or a lead byte cut off at the end: one replacement, one byte on.
            if (invalidBytes == TInvalidBytes::Replace)
                out.append(QChar(0xFFFD));
            if (invalid)
                ++*invalid;
            ++in;
            --inLeft;
            iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

namespace {

// text in CP932. A character without a CP932 form (or half a surrogate pair) is given
// to unmapped, whose bytes stand for it; when unmapped gives none, neither does this.
std::optional<QByteArray> EncodeCp932(const QString& text,
                                      const std::function<std::optional<QByteArray>(const QString&)>& unmapped) {
    IconvHandle cd = openIconv(kCp932, "UTF-16LE");
    if (!cd)
        return std::nullopt;
    QByteArray out;
    const char* begin = reinterpret_cast<const char*>(text.constData());
    char* in = const_cast<char*>(begin);
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(QChar);
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // One code point stands for itself, and conversion goes on after it.
            const qsizetype at = (in - begin) / qsizetype(sizeof(QChar));
            const qsizetype length =
                text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
            const std::optional<QByteArray> standIn = unmapped(text.mid(at, length));
            if (!standIn)
                return std::nullopt;
            out += *standIn;
            in += length * sizeof(QChar);
            inLeft -= static_cast<size_t>(length) * sizeof(QChar);
            iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace

std::optional<QByteArray> ToCp932(const QString& text) {
    return EncodeCp932(text, [](const QString&) { return std::optional<QByteArray>(); });
}

namespace {

// UTF-8 with its invalid bytes replaced or left out. A continuation byte is never valid
// alone, so leaving bytes out cannot join the rest into sequences that were not there.
QString fromUtf8(const QByteArray& bytes, TInvalidBytes invalid) {
    if (invalid == TInvalidBytes::Replace)
        return QString::fromUtf8(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    QByteArray valid;
    valid.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const qsizetype length = utf8SequenceAt(p, n, i);
        if (length > 0)
            valid.append(bytes.constData() + i, length);
        i += length > 0 ? length : 1;
    }
    return QString::fromUtf8(valid);
}

} // namespace

TDecodedText DecodeTextCounted(const QByteArray& bytes, TInvalidBytes invalid) {
    if (bytes.startsWith(kUtf8Bom)) {
        const QByteArray body = bytes.mid(kUtf8Bom.size());
        return {fromUtf8(body, invalid), CountInvalidUtf8(body)};
    }
    const qsizetype utf8Invalid = CountInvalidUtf8(bytes);
    if (utf8Invalid == 0)
        return {QString::fromUtf8(bytes), 0};
    qsizetype cp932Invalid = 0;
    QString cp932 = FromCp932(bytes, &cp932Invalid, invalid);
    if (cp932Invalid <= utf8Invalid)
        return {std::move(cp932), cp932Invalid};
    return {fromUtf8(bytes, invalid), utf8Invalid};
}

QString DecodeText(const QByteArray& bytes) { return DecodeTextCounted(bytes).Text; }

bool KeepCopyBeforeRewrite(const QString& fileName) {
    const QString copy = fileName + QStringLiteral(".bak");
    if (QFile::exists(copy))
        QFile::remove(copy);
    return QFile::copy(fileName, copy);
}

bool StartsWithUtf8Mark(const QByteArray& bytes) { return bytes.startsWith(kUtf8Bom); }

namespace {

// One character (a code point) that has no CP932 form: its decomposition without the
// combining marks where all of that has a form, else "?".
QByteArray bestFit(const QString& character) {
    QString base;
    for (const QChar c : character.normalized(QString::NormalizationForm_KD))
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            base += c;
    if (!base.isEmpty() && base != character)
        if (const std::optional<QByteArray> mapped = ToCp932(base))
            return *mapped;
    return QByteArrayLiteral("?");
}

} // namespace

QByteArray ToCp932BestFit(const QString& text) {
    if (std::optional<QByteArray> out =
            EncodeCp932(text, [](const QString& character) { return std::optional<QByteArray>(bestFit(character)); }))
        return *std::move(out);
    return text.toLatin1();
}

QByteArray EncodeProfileText(const QString& text, bool wasUtf8WithMark) {
    if (std::optional<QByteArray> cp932 = ToCp932(text))
        return *std::move(cp932);
    return wasUtf8WithMark ? kUtf8Bom + text.toUtf8() : ToCp932BestFit(text);
}

QByteArray EncodeText(const QString& text) {
    if (auto cp932 = ToCp932(text))
        return *cp932;
    return kUtf8Bom + text.toUtf8();
}
