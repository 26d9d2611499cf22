/*
 * Turns an edit-data file's layer table into INI-style text and back, and reads and writes the
 * members of its compound file. WriteLayerTable writes the page keys, then element 0 and each used
 * layer. ReadLayerTable reads them back with defaults that match the keys the writer leaves out.
 * CheckLayerTable must then run to reject values outside the limits and to reduce flags to the
 * forms the program uses. TEditDataFile packs each member as it writes it, unpacks members with a
 * length limit, and works on one current stream at a time, rewinding it to 0 whenever a member is
 * opened.
 */
#include "editdata/editdatafile.h"

#include "document/wizardkeys.h"
#include "document/workfiles.h"
#include "platform/bmpcodec.h"
#include "platform/filereplace.h"
#include "platform/gifimage.h"
#include "platform/metafile.h"
#include "platform/pngimage.h"
#include "platform/inifile.h"
#include "platform/textcodec.h"
#include "printing/paper.h"
#include "settings/layerlimits.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString ImgPrefix = QStringLiteral("Img");

// For n = 4 and ".png" this gives Img4.png.
QString MemberName(int n, const char* suffix) {
    return ImgPrefix + QString::number(n) + QLatin1String(suffix);
}

// The layer table's text, one key a line.
class TKeyWriter {
public:
    void Section(const QString& name) {
        text_ += QLatin1Char('[') + name + QStringLiteral("]\r\n");
    }
    // Characters below 0x20 become spaces, so a value holding CR or LF cannot end its line early
    // or add a key.
    void Write(const QString& key, const QString& value) {
        QString clean = value;
        for (QChar& c : clean)
            if (c.unicode() < 0x20)
                c = QLatin1Char(' ');
        text_ += key + QLatin1Char('=') + clean + QStringLiteral("\r\n");
    }
    void Write(const QString& key, std::int64_t value) { Write(key, QString::number(value)); }
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// Keys that the reader has a default for are left out when they hold that default. ImgPosition is
// skipped for element 0, WzPrint when it is -1, and MetaData, HsPng and HsGif unless they are 1.
void WriteElement(TKeyWriter& out, const TEditDataElement& e, int n) {
    auto key = [n](const char* field) { return MakeLayerKey(QLatin1String(field), n); };
    out.Write(key("Existence"), 1);
    out.Write(key("LayerType"), std::int32_t(e.LayerType));
    out.Write(key("ImgX"), e.ImgX);
    out.Write(key("ImgY"), e.ImgY);
    out.Write(key("ImgW"), e.ImgW);
    out.Write(key("ImgH"), e.ImgH);
    out.Write(key("FileNameL"), e.FileNameL);
    if (n != 0)
        out.Write(key("ImgPosition"), e.ImgPosition);
    out.Write(key("ImgSize"), e.ImgSize);
    switch (e.LayerType) {
    case lkImage:
        out.Write(key("CgType"), std::int32_t(e.CgType));
        if (e.WzPrint != -1)
            out.Write(key("WzPrint"), e.WzPrint);
        if (e.MetaData == 1)
            out.Write(key("MetaData"), 1);
        if (e.HsPng == 1)
            out.Write(key("HsPng"), 1);
        if (e.HsGif == 1)
            out.Write(key("HsGif"), 1);
        break;
    case lkText:
        out.Write(key("Alignment"), e.Text.Alignment);
        out.Write(key("FontStyle"), e.Text.Font.Style);
        out.Write(key("FontName"), e.Text.Font.Name);
        out.Write(key("FontHeight"), e.Text.Font.Height);
        out.Write(key("FontColor"), e.Text.Font.Color);
        out.Write(key("Vertical"), e.Text.Vertical);
        out.Write(key("EditBackColor"), e.Text.EditBackColor);
        break;
    case lkFigure: {
        const TFigureAttrs& f = e.Figure;
        out.Write(key("BoxType"), f.BoxType);
        out.Write(key("BoxLine"), f.BoxLine);
        out.Write(key("BoxPenColor"), f.BoxPenColor);
        out.Write(key("BoxPenWidthMm"), FormatStoredReal(f.BoxPenWidthMm));
        out.Write(key("BoxBrushStyle"), f.BoxBrushStyle);
        out.Write(key("BoxBrushColor"), f.BoxBrushColor);
        out.Write(key("BoxBrushTrans"), f.BoxBrushTrans);
        out.Write(key("BoxRoundRect"), f.BoxRoundRect);
        out.Write(key("BoxPaintOp"), f.BoxPaintOp);
        out.Write(key("BoxRoundDegree"), f.BoxRoundDegree);
        break;
    }
    }
}

// Unreadable or missing integers become 0. A pen width that is missing or not a number becomes 1
// mm. Colours go through MapStoredColour.
TFigureAttrs ReadFigure(const IniSnapshot& ini, int n) {
    auto integer = [&](const char* field, std::int32_t fallback) {
        return ini.ReadInteger(EditDataSection, MakeLayerKey(QLatin1String(field), n), fallback);
    };
    TFigureAttrs f;
    f.BoxType = integer("BoxType", 0);
    f.BoxLine = std::uint8_t(integer("BoxLine", 0));
    f.BoxPenColor = MapStoredColour(integer("BoxPenColor", 0));
    f.BoxPenWidthMm =
        ParseStoredReal(ini.ReadString(EditDataSection,
                                       MakeLayerKey(QStringLiteral("BoxPenWidthMm"), n),
                                       QStringLiteral("1")))
            .value_or(1.0);
    f.BoxBrushStyle = std::uint8_t(integer("BoxBrushStyle", 0));
    f.BoxBrushColor = MapStoredColour(integer("BoxBrushColor", 0));
    f.BoxBrushTrans = integer("BoxBrushTrans", 0);
    f.BoxRoundRect = std::uint8_t(integer("BoxRoundRect", 0));
    f.BoxPaintOp = integer("BoxPaintOp", 0);
    f.BoxRoundDegree = integer("BoxRoundDegree", 0);
    return f;
}

// The element's keys but its figure's: the kind, geometry, names, position and size,
// and the fields of its kind.
void ReadElement(const IniSnapshot& ini, TEditDataElement& e, int n) {
    auto integer = [&](const char* field, std::int32_t fallback) {
        return ini.ReadInteger(EditDataSection, MakeLayerKey(QLatin1String(field), n), fallback);
    };
    auto text = [&](const char* field, const QString& fallback) {
        return ini.ReadString(EditDataSection, MakeLayerKey(QLatin1String(field), n), fallback);
    };
    // The kind is taken as stored; CheckLayerTable rejects kinds that are not image, text or
    // figure.
    e.LayerType = TLayerKind(integer("LayerType", 0));
    e.ImgX = integer("ImgX", 0);
    e.ImgY = integer("ImgY", 0);
    e.ImgW = integer("ImgW", 0);
    e.ImgH = integer("ImgH", 0);
    e.ImgSize = text("ImgSize", QStringLiteral("100%"));
    e.FileNameL = text("FileNameL", QString());
    // The legacy FileName key is only consulted when FileNameL is empty.
    if (e.FileNameL.isEmpty())
        e.LegacyFileName = text("FileName", QString());
    // Element 0 has no position key, so its position is always 0.
    e.ImgPosition = n == 0 ? 0 : integer("ImgPosition", 0);
    if (e.LayerType == lkImage) {
        e.CgType = TFileKind(integer("CgType", 0));
        e.MetaData = integer("MetaData", 0);
        e.HsPng = integer("HsPng", 0);
        e.HsGif = integer("HsGif", 0);
    } else if (e.LayerType == lkText) {
        e.Text.Alignment = std::uint8_t(integer("Alignment", 0));
        e.Text.Font.Style = std::uint8_t(integer("FontStyle", 0));
        e.Text.Font.Name = text("FontName", DefaultFigureFontName);
        e.Text.Font.Height = integer("FontHeight", -16);
        e.Text.Font.Color = MapStoredColour(integer("FontColor", 0));
        e.Text.Vertical = integer("Vertical", 0);
        e.Text.EditBackColor = integer("EditBackColor", 0);
    }
}

template <class T> bool InRange(T value, T low, T high) {
    return value >= low && value <= high;
}

template <class T> T Within(T value, T low, T high, T fallback) {
    return InRange(value, low, high) ? value : fallback;
}

// Whether the program can work with a used element's values: its size and place within
// the limits of settings/layerlimits.h, a font height or outline the dialogs give, a
// corner of 0 or more, a transparency in percent.
bool WithinLimits(const TEditDataElement& e) {
    // Image layers are checked only for place and size; text layers also for font height, figure
    // layers also for pen width, corner degree and brush transparency.
    if (!InRange(e.ImgX, -MaxPlacedPosition, MaxPlacedPosition) ||
        !InRange(e.ImgY, -MaxPlacedPosition, MaxPlacedPosition) || !PlacedSizeWithinLimit(e.ImgW, e.ImgH))
        return false;
    if (e.LayerType == lkText)
        return FontHeightWithinLimit(e.Text.Font.Height);
    if (e.LayerType == lkFigure) {
        const TFigureAttrs& f = e.Figure;
        return InRange(f.BoxPenWidthMm, 0.0, MaxPenWidthMm) && f.BoxRoundDegree >= 0 &&
               InRange(f.BoxBrushTrans, 0, MaxBrushTrans);
    }
    return true;
}

} // namespace

// Appends the element number as four digits. n = 5 gives "00005"; mid(0, 4) keeps "0005". n = 102
// gives "000102"; mid(2, 4) keeps "0102".
QString MakeLayerKey(const QString& field, int n) {
    const QString number = QString::number(n);
    return field + (QStringLiteral("000") + number).mid(number.size() - 1, 4);
}

QString FormatStoredReal(double value) {
    // Fifteen significant digits with the C-style '.' keep a double's value through a write and
    // read.
    return QString::number(value, 'g', 15);
}

std::optional<double> ParseStoredReal(const QString& text) {
    // A comma is read as a decimal point, so "1,5" parses as 1.5. Text that does not parse,
    // infinity and NaN give nullopt.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::uint32_t MapStoredColour(std::int32_t value) {
    // Non-negative values keep only their low 24 bits as an RGB colour. Negative values are system
    // colours, chosen by their low byte.
    if (value >= 0)
        return std::uint32_t(value) & 0x00FFFFFFu;
    // The class library's system colours: $FF000000 (or $80000000) plus the index.
    switch (std::uint32_t(value) & 0xFFu) {
    case 5:  // window
    case 14: // highlighted text
        return 0x00FFFFFFu;
    case 4:  // menu
    case 15: // button face
        return 0x00F0F0F0u;
    case 13: // highlight
        return 0x00D77800u;
    default: // window text, button text and every other text colour
        return 0;
    }
}

QByteArray WriteLayerTable(const TEditDataTable& table) {
    TKeyWriter out;
    out.Section(EditDataSection);
    out.Write(QStringLiteral("SaveVer"), table.SaveVer);
    // An unset scale is written as 0.
    out.Write(QStringLiteral("CgScale"), table.CgScale.value_or(0));
    out.Write(QStringLiteral("PaperSizeName"), table.PaperSizeName);
    // The user width and height are written only when the paper is the user entry.
    if (table.PaperSizeName == UserPaperEntry) {
        out.Write(QStringLiteral("PaperSizeUserWidth"), table.PaperSizeUserWidth);
        out.Write(QStringLiteral("PaperSizeUserHeight"), table.PaperSizeUserHeight);
    }
    out.Write(QStringLiteral("PaperSizeNumber"), table.PaperSizeNumber);
    out.Write(QStringLiteral("PaperSizeWidth"), table.PaperSizeWidth);
    out.Write(QStringLiteral("PaperSizeHeight"), table.PaperSizeHeight);
    out.Write(QStringLiteral("WzOkOne"), table.WzOkOne);
    if (table.WzOkOne == 1)
        WriteWizardLayout(
            table.Wizard, FormatStoredReal(table.Wizard.WzStretch),
            [&out](const QString& key, const QString& text) { out.Write(key, text); });
    // Element 0 is always written; the other layers only when Existence is 1.
    WriteElement(out, table.Elements[0], 0);
    for (int n = 1; n <= LastLayer; ++n)
        if (table.Elements[size_t(n)].Existence == 1)
            WriteElement(out, table.Elements[size_t(n)], n);
    return EncodeText(out.Text());
}

namespace {

// A key without its element number (the last four digits of an element's key); a page
// key as it is.
QStringView FieldOfKey(QStringView key) {
    // A key counts as numbered only when it is longer than four characters and ends in four
    // digits. "ImgX0012" gives "ImgX", while "SaveVer" stays whole.
    const bool numbered =
        key.size() > 4 && std::all_of(key.end() - 4, key.end(), [](QChar c) { return c.isDigit(); });
    return numbered ? key.chopped(4) : key;
}

// The field names the reader looks up, case-folded, an element's without its number:
// every key the writer writes for a page with a user paper and a wizard layout and an
// element of each kind with every optional key, and the legacy FileName.
const QSet<QString>& ReadFields() {
    // The set is built once, by writing a sample table that sets every optional key, so it follows
    // whatever WriteLayerTable writes. The sample's element 1 is text and element 2 is a figure,
    // so every element field appears once numbered.
    static const QSet<QString> fields = [] {
        TEditDataTable t;
        t.PaperSizeName = UserPaperEntry;
        t.WzOkOne = 1;
        TEditDataElement& image = t.Elements[0];
        image.LayerType = lkImage;
        image.WzPrint = 0;
        image.MetaData = image.HsPng = image.HsGif = 1;
        t.Elements[1].Existence = t.Elements[2].Existence = 1;
        t.Elements[1].LayerType = lkText;
        t.Elements[2].LayerType = lkFigure;
        QSet<QString> names{QStringLiteral("filename")};
        for (const QByteArray& line : WriteLayerTable(t).split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                names.insert(QString::fromLatin1(line.left(eq)).toCaseFolded());
        }
        QSet<QString> result;
        for (const QString& name : names)
            result.insert(FieldOfKey(name).toString());
        return result;
    }();
    return fields;
}

// Whether the reader looks the key up: a page key, or an element's field with its number.
bool IsReadKey(QStringView key) {
    // Case-folding the key makes the lookup case-insensitive, to match the folded set.
    return ReadFields().contains(FieldOfKey(key).toString().toCaseFolded());
}

} // namespace

TEditDataTable ReadLayerTable(const QByteArray& bytes) {
    // Only keys that IsReadKey accepts are taken into the snapshot.
    const IniSnapshot ini(bytes, EditDataSection, IsReadKey);
    const QString& s = EditDataSection;
    TEditDataTable table;
    table.SaveVer = ini.ReadInteger(s, QStringLiteral("SaveVer"), 1);
    if (ini.ValueExists(s, QStringLiteral("CgScale"))) {
        // The lowest int32 marks a value that could not be read, so CgScale stays unset instead of
        // taking a number.
        const std::int32_t unset = std::numeric_limits<std::int32_t>::min();
        const std::int32_t scale = ini.ReadInteger(s, QStringLiteral("CgScale"), unset);
        if (scale != unset)
            table.CgScale = scale;
    }
    table.PaperSizeName = ini.ReadString(s, QStringLiteral("PaperSizeName"), QString());
    table.PaperSizeUserWidth = ini.ReadInteger(s, QStringLiteral("PaperSizeUserWidth"), 0);
    table.PaperSizeUserHeight = ini.ReadInteger(s, QStringLiteral("PaperSizeUserHeight"), 0);
    table.PaperSizeNumber =
        ini.ReadString(s, QStringLiteral("PaperSizeNumber"), QStringLiteral("DMPAPER_A4"));
    table.WzOkOne = ini.ReadInteger(s, QStringLiteral("WzOkOne"), 0);
    if (table.WzOkOne == 1) {
        // A stretch that is not a number reads as its default; the other values stand.
        table.Wizard = *ReadWizardLayout(ini, s, [](const QString& text) {
            return std::optional<double>(ParseStoredReal(text).value_or(0.5));
        });
    }
    // Element 0 always exists. The other elements are read only when their Existence is 1.
    for (int n = 0; n <= LastLayer; ++n) {
        TEditDataElement& e = table.Elements[size_t(n)];
        e.Existence =
            n == 0 ? 1 : ini.ReadInteger(s, MakeLayerKey(QStringLiteral("Existence"), n), 0);
        if (e.Existence == 1) {
            ReadElement(ini, e, n);
            if (e.LayerType == lkFigure)
                e.Figure = ReadFigure(ini, n);
        }
        // WzPrint is read for every element, used or not, defaulting to -1.
        e.WzPrint = ini.ReadInteger(s, MakeLayerKey(QStringLiteral("WzPrint"), n), -1);
    }
    return table;
}

// Returns false only when element 0 has an unknown kind or a used element fails WithinLimits.
// Otherwise it rewrites the table in place. A layer of unknown kind is switched off rather than
// failing the check.
bool CheckLayerTable(TEditDataTable& table) {
    for (int n = 0; n <= LastLayer; ++n) {
        TEditDataElement& e = table.Elements[size_t(n)];
        if (n != 0 && e.Existence != 1) {
            e.Existence = 0;
            continue;
        }
        if (e.LayerType != lkImage && e.LayerType != lkText && e.LayerType != lkFigure) {
            if (n == 0)
                return false;
            e.Existence = 0;
            continue;
        }
        if (!WithinLimits(e))
            return false;
        // A position or WzPrint outside its range is replaced, not rejected: an ImgPosition of 200
        // becomes 0.
        e.ImgPosition = Within(e.ImgPosition, 0, LastLayer, 0);
        e.WzPrint = Within(e.WzPrint, -1, LastLayer, -1);

        if (e.LayerType == lkImage) {
            // Any CgType other than fkBitmap becomes fkJpeg.
            e.CgType = e.CgType != fkBitmap ? fkJpeg : fkBitmap;
            // One source file per element, the one the reader takes.
            const bool gif = e.HsGif == 1, png = !gif && e.HsPng == 1,
                       emf = !gif && !png && e.MetaData == 1;
            const bool jpeg = e.CgType == fkJpeg;
            // A JPEG clears all three flags. Otherwise at most one stays set, in the precedence
            // GIF, PNG, EMF. HsGif = 1 with HsPng = 1 keeps only HsGif.
            e.HsGif = !jpeg && gif ? 1 : 0;
            e.HsPng = !jpeg && png ? 1 : 0;
            e.MetaData = !jpeg && emf ? 1 : 0;
        } else if (e.LayerType == lkText) {
            TTextAttrs& t = e.Text;
            t.Alignment = Within<std::uint8_t>(t.Alignment, 0, 2, 0);
            // Style bits other than bold, italic, underline and strike-out are cleared.
            t.Font.Style &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
            t.Vertical = t.Vertical == 1 ? 1 : 0;
            t.EditBackColor = t.EditBackColor != 0 ? 1 : 0;
        } else {
            TFigureAttrs& f = e.Figure;
            f.BoxLine = f.BoxLine != 0 ? 1 : 0;
            f.BoxBrushStyle = f.BoxBrushStyle != 0 ? 1 : 0;
            f.BoxRoundRect = f.BoxRoundRect != 0 ? 1 : 0;
            // A paint operation outside 0..4 becomes 0.
            f.BoxPaintOp = Within(f.BoxPaintOp, 0, 4, 0);
        }
    }
    return true;
}

QString StoredPaperEntry(const TEditDataTable& table) {
    // A stored name wins. Otherwise the old paper number is mapped, with A4 as the last fallback.
    if (!table.PaperSizeName.isEmpty())
        return table.PaperSizeName;
    const QString entry = PaperEntryForOldNumber(table.PaperSizeNumber);
    return entry.isEmpty() ? A4PaperEntry : entry;
}

QByteArray TextMemberBytes(const QStringList& lines) {
    // An empty list and a single empty line both give no bytes, so both are stored as an empty
    // member.
    if (lines.isEmpty() || (lines.size() == 1 && lines.front().isEmpty()))
        return {};
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return EncodeText(text);
}

QStringList TextMemberLines(const QByteArray& bytes) {
    const QString text = DecodeText(bytes);
    if (text.isEmpty())
        return {};
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // Any of CRLF, CR or LF ends a line. "a\r\nb\r\n" splits to "a", "b", "" and then loses the
    // trailing "".
    QStringList lines = text.split(breaks);
    // A break ends its line; it does not start another.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Every flagged member is listed, so an image may name several. Element 0 spells its PNG and GIF
// members with a capital.
QStringList SourceMemberNames(const TEditDataElement& element, int n) {
    if (element.LayerType == lkText)
        return {QStringLiteral("Text") + QString::number(n) + QStringLiteral(".txt")};
    if (element.LayerType != lkImage)
        return {};
    QStringList names;
    if (element.CgType == fkJpeg)
        names << MemberName(n, ".jpg");
    if (element.MetaData == 1)
        names << MemberName(n, ".emf");
    if (element.HsPng == 1)
        names << MemberName(n, n == 0 ? ".Png" : ".png");
    if (element.HsGif == 1)
        names << MemberName(n, n == 0 ? ".Gif" : ".gif");
    // An image with no JPEG type and no flag falls back to its BMP member.
    if (names.isEmpty())
        names << MemberName(n, ".bmp");
    return names;
}

// Returns the single member the reader opens, picked in the same precedence that CheckLayerTable
// and FlaggedSourceExt use.
QString ReaderMemberName(const TEditDataElement& element, int n) {
    if (element.LayerType == lkText)
        return QStringLiteral("Text") + QString::number(n) + QStringLiteral(".txt");
    if (element.LayerType != lkImage)
        return {};
    if (element.CgType != fkBitmap)
        return MemberName(n, ".jpg");
    if (element.HsGif == 1)
        return MemberName(n, ".gif");
    if (element.HsPng == 1)
        return MemberName(n, ".png");
    if (element.MetaData == 1)
        return MemberName(n, ".emf");
    return MemberName(n, ".bmp");
}

QString WorkFileOfMember(const QString& workFolder, const QString& memberName, int n) {
    // The extension is compared in upper case, so ".Png" and ".png" map to the same work file. An
    // extension that is not known maps to Img<n>.bmp.
    const QString ext = memberName.mid(memberName.lastIndexOf(QLatin1Char('.'))).toUpper();
    if (ext == QLatin1String(".TXT"))
        return TextFileName(workFolder, n);
    if (ext == QLatin1String(".JPG"))
        return SourceFileName(workFolder, n, TSourceExt::Jpg);
    if (ext == QLatin1String(".EMF"))
        return SourceFileName(workFolder, n, TSourceExt::Emf);
    if (ext == QLatin1String(".PNG"))
        return SourceFileName(workFolder, n, TSourceExt::Png);
    if (ext == QLatin1String(".GIF"))
        return SourceFileName(workFolder, n, TSourceExt::Gif);
    return SourceFileName(workFolder, n, TSourceExt::Bmp);
}

std::int64_t MemberLimit(const QString& memberName) {
    // The layer-table member is matched without regard to case and gets its own size limit.
    if (memberName.compare(LayerTableMember, Qt::CaseInsensitive) == 0)
        return MaxLayerTableBytes;
    return TPackedStream::IsTextMember(memberName) ? MaxTextBytes : MaxSourceBytes;
}

// ---------------------------------------------------------------------------------------

TEditDataFile::TEditDataFile() : StgManager1(std::make_unique<TStgManager>()) {}

TEditDataFile::~TEditDataFile() {
    // The root is closed when the object is destroyed, whether or not Close ran first.
    StgManager1->CloseRoot();
}

bool TEditDataFile::Create(const QString& fileName) {
    // A file left from an earlier attempt would be opened with all it held.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        return false;
    return StgManager1->OpenRoot(fileName);
}

void TEditDataFile::WriteMember(const QString& memberName, const QByteArray& file) {
    const QByteArray content = TPackedStream::Pack(memberName, file);
    // The same message is thrown when the stream cannot be opened and when it takes fewer bytes
    // than the packed content holds.
    const QString notWritten = QStringLiteral("%1 を編集データに書き込めません。").arg(memberName);
    if (!StgManager1->OpenStream(memberName))
        throw EEditDataError(notWritten);
    TStrmObject* stream = StgManager1->CurrentStream;
    // Writing starts at offset 0 whether the stream is new or already held bytes.
    stream->SetPosition(0);
    if (stream->WriteBytes(content) != content.size())
        throw EEditDataError(notWritten);
}

bool TEditDataFile::Close(int* failure) {
    // The file is written to the page cache only: it is a work file, and the save that
    // puts it in place syncs it there.
    HRESULT result = S_OK;
    const bool written = StgManager1->CloseRoot(STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE, &result);
    // failure receives 0 on success, or the error number mapped from the storage result.
    if (failure)
        *failure = written ? 0 : ErrnoOfResult(result);
    return written;
}

bool TEditDataFile::OpenForReading(const QString& fileName) {
    return StgManager1->OpenRootReadOnly(fileName);
}

TStrmObject* TEditDataFile::OpenMember(const QString& memberName) {
    // Opening a member makes it the manager's current stream and rewinds it. A pointer returned
    // earlier refers to whatever that stream is later repositioned to.
    if (!StgManager1->OpenExistingStream(memberName))
        return nullptr;
    TStrmObject* stream = StgManager1->CurrentStream;
    stream->SetPosition(0);
    return stream;
}

bool TEditDataFile::HasMember(const QString& memberName) {
    // Leaves the member open and rewound as the current stream.
    return OpenMember(memberName) != nullptr;
}

namespace {

// What the first bytes of a picture member must be for its reader to take it. The
// members packed here are the pictures the program keeps as their own files; a JPEG
// member is stored as it is and never inflates.
TPackedStream::THeadCheck PictureHeadCheck(const QString& memberName) {
    // Only BMP, PNG, GIF and EMF members get a head check; any other extension, JPEG among them,
    // gets an empty check.
    const QString ext = memberName.mid(memberName.lastIndexOf(QLatin1Char('.'))).toUpper();
    if (ext == QLatin1String(".BMP"))
        return BmpHeadFits;
    if (ext == QLatin1String(".PNG"))
        return [](const QByteArray& head, std::int64_t) { return PngHeadFits(head); };
    if (ext == QLatin1String(".GIF"))
        return [](const QByteArray& head, std::int64_t) { return GifHeadFits(head); };
    if (ext == QLatin1String(".EMF")) // a WMF is kept under this name too
        return [](const QByteArray& head, std::int64_t) { return MetafileHeadFits(head); };
    return {};
}

TPackedStream::TMemberReader ReaderOf(TStrmObject* stream) {
    // Each read is capped at 1 << 30 bytes, so the count fits the stream's 32-bit read size.
    return [stream](char* buffer, std::int64_t count) {
        return std::int64_t(
            stream->Read(buffer, std::int32_t(std::min<std::int64_t>(count, 1 << 30))));
    };
}

} // namespace

std::int64_t TEditDataFile::DeclaredLength(const QString& memberName) {
    TStrmObject* stream = OpenMember(memberName);
    // A missing member reports a length of 0 rather than throwing.
    return stream == nullptr ? 0
                             : TPackedStream::DeclaredLength(memberName, stream->Size(), ReaderOf(stream),
                                                             MemberLimit(memberName));
}

QByteArray TEditDataFile::ReadMember(const QString& memberName, std::int64_t maxLength) {
    TStrmObject* stream = OpenMember(memberName);
    if (stream == nullptr)
        throw EEditDataError(QStringLiteral("The member %1 is missing.").arg(memberName));
    QByteArray file;
    // Each unpacked chunk is appended and always accepted. maxLength bounds the result.
    TPackedStream::Unpack(
        memberName, stream->Size(), ReaderOf(stream),
        [&file](const char* bytes, std::int64_t count) {
            file.append(bytes, qsizetype(count));
            return true;
        },
        maxLength);
    return file;
}

bool TEditDataFile::ExtractEditDataStream(const QString& memberName, const QString& fileName,
                                          std::int64_t maxLength) {
    TStrmObject* stream = OpenMember(memberName);
    if (stream == nullptr)
        throw EEditDataError(QStringLiteral("The member %1 is missing.").arg(memberName));
    TScratchFile file(fileName);
    if (!file.Open())
        throw EEditDataError(QStringLiteral("%1 cannot be written.").arg(fileName));
    bool whole = true;
    try {
        // A write that stores fewer bytes than the chunk holds returns false to Unpack.
        TPackedStream::Unpack(
            memberName, stream->Size(), ReaderOf(stream),
            [&file](const char* bytes, std::int64_t count) {
                return file.write(bytes, count) == count;
            },
            maxLength, PictureHeadCheck(memberName));
    } catch (const EEditDataNotPicture&) {
        whole = false; // nothing was written
    }
    // The scratch file is committed even when the member was not a picture. Only a failed commit
    // throws.
    if (!file.Commit())
        throw EEditDataError(QStringLiteral("%1 cannot be written.").arg(fileName));
    return whole;
}
