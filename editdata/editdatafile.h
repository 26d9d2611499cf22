#pragma once
// TEditDataFile: the .kwd edit-data file, one whole page in a compound file. Every
// member is a stream at the root, packed as TPackedStream: "Sample.bmp" (the page as a
// picture, never read back), "Save.ini" (the layer table, one section "Main") and each
// element's source, Img<n>.<ext> or Text<n>.txt. Elements are 0 (the working element)
// and the used layers 1..102; keys carry the number as four digits (ImgX0007), member
// names in plain decimal (Img7.jpg).
//
// This unit knows the format only: the layer table as values (TEditDataTable), its text,
// the member names, and the compound file opened for writing or, read-only, for reading.
// Saving and loading a page are editdata/editdatasave and editdata/editdataload.

#include "document/layertable.h"
#include "editdata/packedstream.h"
#include "editdata/stgmanager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

inline const QString EditDataSection = QStringLiteral("Main");
inline const QString EditDataFilter = QStringLiteral("TovrenKW 編集データ (*.kwd)|*.kwd");
inline const QString EditDataExtension = QStringLiteral(".kwd");
inline const QString PageSampleMember = QStringLiteral("Sample.bmp");
inline const QString LayerTableMember = QStringLiteral("Save.ini");
// SaveVer of the files this program writes; files without the key are version 1.
inline constexpr std::int32_t EditDataVersionWritten = 3;

// What a member may unpack to. The layer table of 103 elements is a few hundred
// kilobytes and a text a few pages; a picture may be as large as a picture can be here.
inline constexpr std::int64_t MaxLayerTableBytes = std::int64_t(16) << 20;
inline constexpr std::int64_t MaxTextBytes = std::int64_t(1) << 20;
inline constexpr std::int64_t MaxSourceBytes = std::int64_t(1) << 30;

// The field name followed by the element number as four digits: ("ImgX", 7) ->
// "ImgX0007". Numbers of five digits and more keep their last four.
QString MakeLayerKey(const QString& field, int n);

// A real as the layer table writes it: general form, up to 15 significant digits, "."
// as the decimal point whatever the locale (0.5 -> "0.5", 1.0 -> "1").
QString FormatStoredReal(double value);
// Reads "." or "," as the decimal point; nullopt for anything that is no finite number.
std::optional<double> ParseStoredReal(const QString& text);

// A colour as stored: COLORREF, or one of the class library's system colours (negative),
// which become their usual colour.
std::uint32_t MapStoredColour(std::int32_t value);

// One element of the layer table; geometry and the font height at view scale 1.
struct TEditDataElement {
    std::int32_t Existence = 0;
    TLayerKind LayerType = lkImage;
    std::int32_t ImgX = 0, ImgY = 0, ImgW = 0, ImgH = 0;
    QString FileNameL;
    // The legacy key FileName: the source's full path, read when FileNameL is missing.
    QString LegacyFileName;
    std::int32_t ImgPosition = 0;
    QString ImgSize = QStringLiteral("100%");
    TFileKind CgType = fkBitmap; // 0 or 1 in a file
    std::int32_t WzPrint = -1;
    std::int32_t MetaData = 0, HsPng = 0, HsGif = 0;
    TTextAttrs Text; // TextLines come from the element's Text<n>.txt
    TFigureAttrs Figure;
};

// The layer table of one file.
struct TEditDataTable {
    std::int32_t SaveVer = 1;
    std::optional<std::int32_t> CgScale; // nullopt: the file has no print unit
    QString PaperSizeName;
    std::int32_t PaperSizeUserWidth = 0, PaperSizeUserHeight = 0;
    QString PaperSizeNumber = QStringLiteral("DMPAPER_A4");
    std::int32_t PaperSizeWidth = -1, PaperSizeHeight = -1;
    std::int32_t WzOkOne = 0;
    TWizardLayout Wizard;
    std::array<TEditDataElement, ElementCount> Elements;
};

// The layer table as text (CR LF lines, the system's code page where it can hold the
// text): the keys of the page, then element 0, then every used layer in slot order.
// Line breaks inside a value would start keys of their own; they are written as blanks.
QByteArray WriteLayerTable(const TEditDataTable& table);

// Reads the layer table with the reader's defaults: every element that is used (and
// element 0, which always is) with the keys of its kind, the legacy keys where the
// current ones are missing. Values are taken as they stand; CheckLayerTable bounds them.
TEditDataTable ReadLayerTable(const QByteArray& bytes);

// Brings what a file may hold within what the program can use: non-zero CgType is 1
// (and an unchanged JPEG carries no other source); of several source flags the one the
// reader picks stays; the small fields (alignment, style, flags, blend, z-order) are
// kept within their ranges; a used layer of a kind no one knows is left out. Returns
// false, and the file is refused, when the working element is of such a kind or when a
// used element holds a value the program cannot work with (settings/layerlimits.h: a
// picture beyond the picture limit, a place whose arithmetic would overflow, a font
// height or outline no dialog gives, a negative corner, a transparency past 100 %).
bool CheckLayerTable(TEditDataTable& table);

// The paper entry a table names: PaperSizeName, or by the legacy PaperSizeNumber.
QString StoredPaperEntry(const TEditDataTable& table);

// The text of a text element's member: each line followed by CR LF; a box holding
// nothing (no lines, or one empty line) gives an empty file.
QByteArray TextMemberBytes(const QStringList& lines);
QStringList TextMemberLines(const QByteArray& bytes);

// The members an element's source is stored in, in writing order: an image by each of
// its flags (Img<n>.jpg for CgType 1, .emf, .png, .gif), Img<n>.bmp when none is set; a
// text Text<n>.txt; a figure none. Element 0 spells two the way the program always has
// ("Img0.Png", "Img0.Gif").
QStringList SourceMemberNames(const TEditDataElement& element, int n);
// The one member a reader takes an element's source from (empty for a figure): the
// JPEG when CgType is not 0, else the last set of .emf, .png, .gif, else .bmp.
QString ReaderMemberName(const TEditDataElement& element, int n);
// The work file of the folder that a member of element n is unpacked to and packed
// from (Img<n>.<ext> in the program's spelling, Text<n>.txt).
QString WorkFileOfMember(const QString& workFolder, const QString& memberName, int n);

// The compound file, opened for one job. Reading never changes the file: it is opened
// read-only, and a member that is not there is never created.
class TEditDataFile {
public:
    TEditDataFile();
    ~TEditDataFile();
    TEditDataFile(const TEditDataFile&) = delete;
    TEditDataFile& operator=(const TEditDataFile&) = delete;

    // A new, empty compound file; any file of the name is replaced.
    bool Create(const QString& fileName);
    // Writes one member from its file's bytes.
    void WriteMember(const QString& memberName, const QByteArray& file);
    // Writes the file and closes it; false when it could not be written, with failure,
    // when given, holding the system's error number where one is known (else 0). The
    // file is not synced: the program writes only Save.dat, a work file, this way.
    bool Close(int* failure = nullptr);

    // An existing file for reading; false when it is no compound file.
    bool OpenForReading(const QString& fileName);
    bool HasMember(const QString& memberName);
    // The length of the file a member unpacks to, read from its header; 0 for a member
    // that is not there. Raises EEditDataError as ReadMember, also for a length beyond
    // the member's MemberLimit or beyond what its bytes can hold.
    std::int64_t DeclaredLength(const QString& memberName);
    // A member unpacked into memory, at most maxLength bytes. Raises EEditDataError
    // when it is missing or broken.
    QByteArray ReadMember(const QString& memberName, std::int64_t maxLength);
    // A member unpacked into a file, which is replaced only once the member unpacked
    // whole. Raises EEditDataError as ReadMember. A picture member (.bmp, .png, .gif,
    // .emf) whose first bytes cannot begin the picture it names, or that declares more
    // than such a picture can take, is not unpacked past them: the file is left empty,
    // for the picture reader to refuse as it refuses any file it cannot read, and the
    // result is false.
    bool ExtractEditDataStream(const QString& memberName, const QString& fileName,
                               std::int64_t maxLength);

private:
    TStrmObject* OpenMember(const QString& memberName);
    std::unique_ptr<TStgManager> StgManager1;
};

// The most one load may unpack, all members together: a source picture for each of the
// 103 elements, each within what a picture may be, and the layer table.
inline constexpr std::int64_t MaxUnpackedTotal = MaxLayerTableBytes + ElementCount * MaxSourceBytes;

// The limit of a member's unpacked size by its kind.
std::int64_t MemberLimit(const QString& memberName);
