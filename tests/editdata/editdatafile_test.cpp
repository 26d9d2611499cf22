// The .kwd format: packed members, the layer table's text and keys, member names.
#include "editdata/editdatafile.h"
#include "hostilepictures.h"
#include "platform/bmpcodec.h"
#include "platform/textcodec.h"
#include "printing/paper.h"
#include "settings/layerlimits.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <tuple>

namespace {

// Builds a member by hand: a four-byte length in host byte order, then the given stream. A test
// can thus declare a length that the stream does not match.
QByteArray LengthPrefixed(std::int32_t length, const QByteArray& zlibData) {
    QByteArray bytes(4, '\0');
    std::memcpy(bytes.data(), &length, 4);
    return bytes + zlibData;
}

// Compresses at level 9 into a buffer of compressBound size, then cuts the buffer to the size that
// compress2 reports.
QByteArray Zlib(const QByteArray& data) {
    QByteArray out(qsizetype(compressBound(uLong(data.size()))), '\0');
    uLongf size = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9);
    out.truncate(qsizetype(size));
    return out;
}

// An empty text still packs to four zero length bytes and a short stream, 12 bytes in all. Any
// content makes the member longer, which is why a text member of 12 bytes or fewer can be read as
// empty.
TEST(PackedStream, EmptyTextIsTwelveBytesAndEveryOtherTextIsLonger) {
    const QByteArray empty = TPackedStream::Pack("Text3.txt", QByteArray());
    ASSERT_EQ(empty.size(), 12);
    EXPECT_EQ(empty.left(6), QByteArray::fromHex("000000007801"));
    EXPECT_EQ(TPackedStream::Unpack("Text3.txt", empty, MaxTextBytes), QByteArray());
    EXPECT_GT(TPackedStream::Pack("Text3.txt", "a").size(), 12);
}

TEST(PackedStream, RoundTripsAndKeepsJpegsAsTheyAre) {
    QByteArray data;
    // 300000 bytes that repeat every 251, because i mod 251 alone decides each byte, so they
    // compress yet are not all alike.
    for (int i = 0; i < 300000; ++i)
        data.append(char((unsigned(i) * 7919u) % 251u));
    const QByteArray packed = TPackedStream::Pack("Img4.bmp", data);
    // The packed stream follows the four length bytes and begins with the same two bytes as the
    // empty text's.
    EXPECT_EQ(packed.mid(4, 2), QByteArray::fromHex("7801"));
    EXPECT_EQ(TPackedStream::Unpack("Img4.bmp", packed, MaxSourceBytes), data);
    // JPEG members, whatever the case of the extension, are stored as they are: Pack and Unpack
    // both return the bytes unchanged.
    for (const char* name : {"Img1.jpg", "Img1.JPEG", "x.Jpe"}) {
        EXPECT_EQ(TPackedStream::Pack(name, data), data) << name;
        EXPECT_EQ(TPackedStream::Unpack(name, data, MaxSourceBytes), data) << name;
    }
}

// Whatever the member holds, it unpacks to exactly what it declares or not at all.
TEST(PackedStream, BrokenOrHostileMembersAreRefused) {
    const QByteArray text("some text\r\n");
    const QByteArray good = TPackedStream::PackBytes(text);
    // 8 MiB of zeros compress to very little, so a small member can declare a very large output.
    const QByteArray zeros(8 << 20, '\0');
    struct Case {
        const char* what;
        QByteArray member;
        std::int64_t limit;
    };
    // Each case must be refused: too short to hold a length, a length below zero, a length above
    // the caller's limit, a length far past what the compressed bytes hold, a stream that ends
    // before the declared length, a stream cut short and bytes that are not zlib at all. The bomb
    // declares its true 8 MiB but is read against the text limit.
    const Case cases[] = {
        {"empty member", QByteArray(), MaxSourceBytes},
        {"no whole length", good.left(3), MaxSourceBytes},
        {"negative length", LengthPrefixed(-5, Zlib(text)), MaxSourceBytes},
        {"longer than the limit", LengthPrefixed(100, Zlib(QByteArray(100, 'x'))), 99},
        {"far more than the bytes can hold", LengthPrefixed(1 << 30, Zlib(text)), MaxSourceBytes},
        {"a bomb declaring its size", LengthPrefixed(std::int32_t(zeros.size()), Zlib(zeros)),
         MaxTextBytes},
        {"stream shorter than declared", LengthPrefixed(std::int32_t(text.size()) + 1, Zlib(text)),
         MaxSourceBytes},
        {"stream cut short", good.left(good.size() - 6), MaxSourceBytes},
        {"not zlib at all", LengthPrefixed(10, QByteArray("0123456789abcdef")), MaxSourceBytes},
    };
    // The name Img9.bmp sends every case down the packed path, not the raw path that JPEG members
    // take.
    for (const Case& c : cases)
        EXPECT_THROW(TPackedStream::Unpack("Img9.bmp", c.member, c.limit), EEditDataError)
            << c.what;

    // A declared length below what the stream holds reads that many bytes: the length
    // is what the member holds, and no more is ever produced.
    EXPECT_EQ(TPackedStream::Unpack("Img9.bmp", LengthPrefixed(4, Zlib(zeros)), MaxSourceBytes),
              QByteArray(4, '\0'));
    // A text member of 12 bytes or fewer is an empty text, whatever it holds.
    EXPECT_EQ(TPackedStream::Unpack("Text1.TXT", QByteArray(12, 'z'), MaxTextBytes), QByteArray());
    // A raw member larger than its kind may be.
    EXPECT_THROW(TPackedStream::Unpack("Img1.jpg", QByteArray(10, 'j'), 9), EEditDataError);
}

// A key is the prefix followed by the element number in four digits. A number past 9999 keeps only
// its last four digits, so 12345 gives the same key as 2345.
TEST(LayerTableKeys, MakeLayerKey) {
    const std::pair<int, const char*> cases[] = {{0, "ImgX0000"},    {7, "ImgX0007"},
                                                 {12, "ImgX0012"},   {102, "ImgX0102"},
                                                 {9999, "ImgX9999"}, {12345, "ImgX2345"}};
    for (const auto& [n, key] : cases)
        EXPECT_EQ(MakeLayerKey("ImgX", n), key) << n;
}

TEST(LayerTableKeys, RealsAreWrittenWithAPointAndReadWithEitherSeparator) {
    // The default locale is switched to German, which writes a comma as the decimal separator, to
    // show that the writer always uses a point. The locale is put back before the reads so that
    // later tests see the old default.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatStoredReal(0.5), "0.5");
    EXPECT_EQ(FormatStoredReal(1.0), "1");
    EXPECT_EQ(FormatStoredReal(1.25), "1.25");
    QLocale::setDefault(before);

    // Reading takes a point or a comma and ignores surrounding spaces. Empty, non-numeric,
    // infinite and NaN text give no value, and so does 1e999, which overflows a double.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0.5", 0.5},          {"0,5", 0.5},           {" 1 ", 1.0},          {"1,5", 1.5},
        {"2e-1", 0.2},         {"", std::nullopt},     {"abc", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e999", std::nullopt}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseStoredReal(text), value) << text;
}

// An ordinary colour passes through unchanged. The two values with a high byte set are replaced by
// fixed colours.
TEST(LayerTableKeys, SystemColoursBecomeTheirUsualColours) {
    EXPECT_EQ(MapStoredColour(16744255), 16744255u);
    EXPECT_EQ(MapStoredColour(std::int32_t(0xFF000008)), 0u);        // window text
    EXPECT_EQ(MapStoredColour(std::int32_t(0x80000005)), 0xFFFFFFu); // window
}

// A page of each kind of element, written key by key in the order the format gives
// them.
TEST(LayerTable, WrittenTextOfAPage) {
    // Layer 0 is a figure, layer 3 a JPEG photo and layer 102 a text. All other layers are unused
    // and are left out of the written text, while layer 0 is written as existing although its
    // Existence was never set.
    TEditDataTable t;
    t.SaveVer = 3;
    t.CgScale = 1;
    t.PaperSizeName = UserPaperEntry;
    t.PaperSizeUserWidth = 105;
    t.PaperSizeUserHeight = 148;
    t.PaperSizeNumber = "DMPAPER_USER";
    t.PaperSizeWidth = 105;
    t.PaperSizeHeight = 148;
    t.WzOkOne = 1;
    // The ten values are written in order as WzRow, WzStretch, WzHeader, WzHeaderLeft,
    // WzDownSpace, WzRightSpace, WzCenter, WzCenterColumn, WzBaseSpace and WzRowCollect.
    t.Wizard = TWizardLayout{2, 0.5, 0, 0, 1, 2, 1, 0, 4, 1};

    TEditDataElement& figure = t.Elements[0];
    figure.LayerType = lkFigure;
    figure.ImgX = 202;
    figure.ImgY = 10;
    figure.ImgW = 100;
    figure.ImgH = 50;
    figure.Figure.BoxPenWidthMm = 0.5;
    figure.Figure.BoxBrushColor = 16744255;

    TEditDataElement& photo = t.Elements[3];
    photo.Existence = 1;
    photo.ImgW = 640;
    photo.ImgH = 480;
    // The name carries a line break and a key of its own. The writer turns CR and LF into spaces,
    // so the name stays on one line and cannot add Existence0009 to the table.
    photo.FileNameL = "写真\r\nExistence0009=1.jpg";
    photo.ImgPosition = 2;
    photo.ImgSize = "96dpi";
    photo.CgType = fkJpeg;
    photo.WzPrint = 0;

    TEditDataElement& text = t.Elements[102];
    text.Existence = 1;
    text.LayerType = lkText;
    text.ImgPosition = 1;
    text.Text.Alignment = 2;
    text.Text.Font = TFontAttrs{DefaultFigureFontName, 3, -24, 255};
    text.Text.Vertical = 1;

    // Which keys follow the common ones depends on the kind. A figure writes its Box keys,
    // including ones it was not given such as BoxRoundDegree 48. A picture writes ImgPosition,
    // CgType and WzPrint. A text writes ImgPosition, alignment, font, Vertical and EditBackColor.
    const QString expected = QStringLiteral(
        "[Main]\r\nSaveVer=3\r\nCgScale=1\r\nPaperSizeName=ユーザー定義\r\nPaperSizeUserWidth="
        "105\r\n"
        "PaperSizeUserHeight=148\r\nPaperSizeNumber=DMPAPER_USER\r\nPaperSizeWidth="
        "105\r\nPaperSizeHeight=148\r\n"
        "WzOkOne=1\r\nWzRow=2\r\nWzStretch=0.5\r\nWzHeader=0\r\nWzHeaderLeft=0\r\nWzDownSpace=1\r\n"
        "WzRightSpace=2\r\nWzCenter=1\r\nWzCenterColumn=0\r\nWzBaseSpace=4\r\nWzRowCollect=1\r\n"
        "Existence0000=1\r\nLayerType0000=2\r\nImgX0000=202\r\nImgY0000=10\r\nImgW0000="
        "100\r\nImgH0000=50\r\n"
        "FileNameL0000=\r\nImgSize0000=100%\r\nBoxType0000=0\r\nBoxLine0000=0\r\nBoxPenColor0000="
        "0\r\n"
        "BoxPenWidthMm0000=0.5\r\nBoxBrushStyle0000=0\r\nBoxBrushColor0000="
        "16744255\r\nBoxBrushTrans0000=0\r\n"
        "BoxRoundRect0000=0\r\nBoxPaintOp0000=0\r\nBoxRoundDegree0000=48\r\n"
        "Existence0003=1\r\nLayerType0003=0\r\nImgX0003=0\r\nImgY0003=0\r\nImgW0003="
        "640\r\nImgH0003=480\r\n"
        "FileNameL0003=写真  "
        "Existence0009=1.jpg\r\nImgPosition0003=2\r\nImgSize0003=96dpi\r\nCgType0003=1\r\n"
        "WzPrint0003=0\r\n"
        "Existence0102=1\r\nLayerType0102=1\r\nImgX0102=0\r\nImgY0102=0\r\nImgW0102=0\r\nImgH0102="
        "0\r\n"
        "FileNameL0102=\r\nImgPosition0102=1\r\nImgSize0102=100%\r\nAlignment0102="
        "2\r\nFontStyle0102=3\r\n"
        "FontName0102=ＭＳ "
        "Ｐゴシック\r\nFontHeight0102=-24\r\nFontColor0102=255\r\nVertical0102=1\r\n"
        "EditBackColor0102=0\r\n");
    const QByteArray bytes = WriteLayerTable(t);
    // CP932, which every reader of the format expects: the file moves between them unchanged.
    EXPECT_EQ(bytes, *ToCp932(expected));

    // Reading the bytes back must give the values that were set, so the writer and the reader
    // agree on every key.
    const TEditDataTable back = ReadLayerTable(bytes);
    EXPECT_EQ(back.Wizard, t.Wizard);
    EXPECT_EQ(back.Elements[0].Figure, figure.Figure);
    EXPECT_EQ(back.Elements[102].Text.Font, text.Text.Font);
    EXPECT_EQ(back.Elements[9].Existence, 0) << "a name cannot bring keys of its own";
    EXPECT_EQ(back.SaveVer, 3);
    EXPECT_EQ(back.CgScale, 1);
    EXPECT_EQ(std::tuple(back.PaperSizeName, back.PaperSizeUserWidth, back.PaperSizeUserHeight, back.PaperSizeNumber),
              std::tuple(t.PaperSizeName, t.PaperSizeUserWidth, t.PaperSizeUserHeight, t.PaperSizeNumber));
    const TEditDataElement& p = back.Elements[3];
    EXPECT_EQ(std::tuple(p.ImgW, p.ImgH, p.ImgPosition, p.ImgSize, p.CgType, p.WzPrint),
              std::tuple(640, 480, 2, QStringLiteral("96dpi"), fkJpeg, 0));
    EXPECT_EQ(back.Elements[102].Text.Vertical, 1);

}

// Sections and keys the reader has no use for, however many, are passed over.
TEST(LayerTable, WhatTheReaderDoesNotUseIsPassedOver) {
    // Each table is padded with sections and keys the reader ignores and sets layer 0's ImgX to 1.
    // Reading that 1 back shows the padding was skipped and did not stop the read.
    for (const auto& [name, bytes] : hostile::LayerTablesOfNoUse())
        EXPECT_EQ(ReadLayerTable(bytes).Elements[0].ImgX, 1) << name.toStdString();
}

TEST(LayerTable, ReaderDefaultsAndLegacyKeys) {
    // Section and key names match without regard to case, as [main] and EXISTENCE0003 show. The
    // old key FileName fills LegacyFileName, not FileNameL.
    const QByteArray ini =
        ToCp932(QStringLiteral("[main]\r\nEXISTENCE0003=1\r\nFileName0003=C:\\写真\\古い.jpg\r\n"
                               "LayerType0004=2\r\nExistence0004=1\r\nWzOkOne=1\r\n"
                               "Existence0000=0\r\nLayerType0000=1\r\n"))
            .value();
    const TEditDataTable t = ReadLayerTable(ini);
    // A table with no SaveVer is read as version 1. A table with no CgScale has none at all rather
    // than a default.
    EXPECT_EQ(t.SaveVer, 1);
    EXPECT_FALSE(t.CgScale.has_value());
    EXPECT_EQ(StoredPaperEntry(t), A4PaperEntry);
    EXPECT_EQ(t.Elements[0].Existence, 1) << "the working element is there whatever the file says";
    EXPECT_EQ(t.Elements[0].Text.Font.Name, DefaultFigureFontName);
    EXPECT_EQ(t.Elements[0].Text.Font.Height, -16);
    EXPECT_EQ(t.Elements[3].FileNameL, QString());
    EXPECT_EQ(t.Elements[3].LegacyFileName, QStringLiteral("C:\\写真\\古い.jpg"));
    EXPECT_EQ(t.Elements[3].ImgSize, "100%");
    // A picture with no WzPrint key gets -1, and a figure with no Box keys gets pen width 1, black
    // brush and round degree 0.
    EXPECT_EQ(t.Elements[3].WzPrint, -1);
    const TFigureAttrs& f = t.Elements[4].Figure;
    EXPECT_EQ(f.BoxPenWidthMm, 1.0);
    EXPECT_EQ(f.BoxBrushColor, 0u);
    EXPECT_EQ(f.BoxRoundDegree, 0);
    // WzOkOne without wizard keys gives a layout of 2, 0.5, six zeros, 4 and 1.
    EXPECT_EQ(t.Wizard, (TWizardLayout{2, 0.5, 0, 0, 0, 0, 0, 0, 4, 1}));

    // Old PaperSizeNumber names map onto entries of the paper list. An empty or unknown name falls
    // back to A4.
    const std::pair<const char*, const char*> papers[] = {
        {"DMPAPER_A4", "A4 210x297mm"},
        {"DMPAPER_A5", "A5 148x210mm"},
        {"DMPAPER_A5_ROTATED", "A5横 210x148mm"},
        {"DMPAPER_B5", "B5 182x257mm"},
        {"DMPAPER_JAPANESE_POSTCARD", "はがき 100x148mm"},
        {"DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED", "はがき横 148x100mm"},
        {"DMPAPER_USER", "ユーザー定義"},
        {"", "A4 210x297mm"},
        {"DMPAPER_LETTER", "A4 210x297mm"}};
    for (const auto& [number, entry] : papers) {
        TEditDataTable legacy =
            ReadLayerTable(QByteArray("[Main]\r\nPaperSizeNumber=") + number + "\r\n");
        EXPECT_EQ(StoredPaperEntry(legacy), QString::fromUtf8(entry)) << number;
    }
}

// Unlike a setting set, a page is not refused for its wizard stretch: the stretch falls
// back to 0.5 and the other nine values are kept.
TEST(LayerTable, AStretchThatIsNoNumberTakesItsDefaultAlone) {
    for (const char* stretch : {"abc", "inf", ""}) {
        const TEditDataTable t = ReadLayerTable(QByteArray("[Main]\r\nWzOkOne=1\r\nWzRow=3\r\n") +
                                                "WzStretch=" + stretch + "\r\nWzBaseSpace=6\r\n");
        // WzRow 3 and WzBaseSpace 6 survive whatever the stretch holds.
        EXPECT_EQ(t.Wizard, (TWizardLayout{3, 0.5, 0, 0, 0, 0, 0, 0, 6, 1})) << stretch;
    }
}

// What a file may hold is brought within what the program can use.
TEST(LayerTable, CheckKeepsValuesWithinTheirRanges) {
    // Layer 0 claims CgType 5 with a PNG source. Layer 1 names three sources and gives position
    // 500 and print number 7777. Layers 2 and 3 give text and figure values out of range. Layer 4
    // is of kind 7, and layer 5 has Existence 2.
    TEditDataTable t = ReadLayerTable(
        "[Main]\r\nLayerType0000=0\r\nCgType0000=5\r\nHsPng0000=1\r\n"
        "Existence0001=1\r\nLayerType0001=0\r\nMetaData0001=1\r\nHsGif0001=1\r\nImgPosition0001="
        "500\r\n"
        "WzPrint0001=7777\r\n"
        "Existence0002=1\r\nLayerType0002=1\r\nAlignment0002="
        "9\r\nVertical0002=3\r\n"
        "FontStyle0002=255\r\n"
        "Existence0003=1\r\nLayerType0003=2\r\nBoxPaintOp0003=9\r\nBoxLine0003=5\r\n"
        "Existence0004=1\r\nLayerType0004=7\r\n"
        "Existence0005=2\r\nLayerType0005=0\r\n");
    // The check brings each value into range rather than refusing the file: CgType 5 becomes a
    // JPEG, position 500 becomes 0 and print number 7777 becomes -1.
    ASSERT_TRUE(CheckLayerTable(t));
    const TEditDataElement& e0 = t.Elements[0];
    EXPECT_EQ(e0.CgType, fkJpeg);
    EXPECT_EQ(e0.HsPng, 0) << "an unchanged JPEG has no other source";
    EXPECT_EQ(t.Elements[1].HsGif, 1);
    EXPECT_EQ(t.Elements[1].MetaData, 0) << "only the source the reader takes stays";
    EXPECT_EQ(t.Elements[1].ImgPosition, 0);
    EXPECT_EQ(t.Elements[1].WzPrint, -1);
    const TTextAttrs& text = t.Elements[2].Text;
    EXPECT_EQ(text.Alignment, 0);
    EXPECT_EQ(text.Vertical, 0);
    // Font style 255 is brought down to 15, while alignment 9 and Vertical 3 fall to 0.
    EXPECT_EQ(text.Font.Style, 15);
    const TFigureAttrs& f = t.Elements[3].Figure;
    // BoxLine 5 becomes 1 and BoxPaintOp 9 becomes 0.
    EXPECT_EQ(f.BoxLine, 1);
    EXPECT_EQ(f.BoxPaintOp, 0);
    EXPECT_EQ(t.Elements[4].Existence, 0) << "a layer of an unknown kind is left out";
    EXPECT_EQ(t.Elements[5].Existence, 0);

    // An unknown kind on the working element refuses the whole table, because the working element
    // is always present and cannot simply be left out.
    TEditDataTable unknownWorking = ReadLayerTable("[Main]\r\nLayerType0000=3\r\n");
    EXPECT_FALSE(CheckLayerTable(unknownWorking));
}

// What any road of the program can write reads back unchanged, up to the largest value
// its arithmetic can take; one step beyond refuses the file (nothing is replaced by a
// default).
TEST(LayerTable, ValuesWithinTheLimitsReadBackAndBeyondRefuseTheFile) {
    // Each key is set on layer 1, a figure, or layer 2, a text, over a figure as the working
    // element. The value within the limit must pass the check and be written back unchanged, and
    // the value beyond it must fail.
    struct Case {
        const char* key; // of layer 1, a figure, or of layer 2, a text
        QString within, beyond;
    };
    const QString length = QString::number(MaxPlacedLength), position = QString::number(MaxPlacedPosition);
    const Case cases[] = {
        {"ImgW0001", "9000", "-1"},
        {"ImgW0001", length, QString::number(MaxPlacedLength + 1)},
        {"ImgH0002", "0", "-1"},
        {"ImgX0001", "40000", QString::number(MaxPlacedPosition + 1)},
        {"ImgX0001", position, "2147483647"},
        {"ImgY0002", "-" + position, QString::number(-MaxPlacedPosition - 1)},
        {"FontHeight0002", "-5000", QString::number(-MaxFontHeight - 1)},
        {"FontHeight0002", "7560", QString::number(MaxFontHeight + 1)},
        {"BoxPenWidthMm0001", "250", "9999.5"},
        {"BoxPenWidthMm0001", "9999", "-0.1"},
        {"BoxRoundDegree0001", "20000", "-3"},
        {"BoxRoundDegree0001", "2147483647", "-1"},
        {"BoxBrushTrans0001", "100", "101"},
    };
    const auto table = [](const char* key, const QString& value) {
        return ReadLayerTable("[Main]\r\nLayerType0000=2\r\n"
                              "Existence0001=1\r\nLayerType0001=2\r\n"
                              "Existence0002=1\r\nLayerType0002=1\r\n" +
                              QByteArray(key) + "=" + value.toLatin1() + "\r\n");
    };
    // Takes the first written line that contains the key and returns what follows its "=".
    const auto written = [](const TEditDataTable& t, const char* key) {
        const QString line = QString::fromLatin1(WriteLayerTable(t)).split("\r\n").filter(key).value(0);
        return line.mid(line.indexOf('=') + 1);
    };
    for (const Case& c : cases) {
        TEditDataTable within = table(c.key, c.within);
        EXPECT_TRUE(CheckLayerTable(within)) << c.key << "=" << c.within.toStdString();
        EXPECT_EQ(written(within, c.key), c.within) << c.key;
        TEditDataTable beyond = table(c.key, c.beyond);
        EXPECT_FALSE(CheckLayerTable(beyond)) << c.key << "=" << c.beyond.toStdString();
    }
    // A picture beyond the picture limit, though each side alone is within.
    const auto sized = [](const QByteArray& w, const QByteArray& h) {
        TEditDataTable t = ReadLayerTable("[Main]\r\nLayerType0000=2\r\nImgW0000=" + w + "\r\nImgH0000=" + h + "\r\n");
        return CheckLayerTable(t);
    };
    EXPECT_TRUE(sized("9000", "9000"));
    EXPECT_FALSE(sized("20000", "20000"));
    // A layer that is not used is never looked at.
    TEditDataTable unused = ReadLayerTable("[Main]\r\nImgW0003=99999999\r\n");
    EXPECT_TRUE(CheckLayerTable(unused));
}

// Each line ends in CR LF, so an empty last line gives CR LF twice. No lines and a single empty
// line both give no bytes, and no bytes read back as no lines.
TEST(LayerTable, TextMembers) {
    const std::pair<QStringList, QByteArray> cases[] = {{{}, ""},
                                                        {{""}, ""},
                                                        {{"a"}, "a\r\n"},
                                                        {{"a", "", "b"}, "a\r\n\r\nb\r\n"},
                                                        {{"a", ""}, "a\r\n\r\n"}};
    for (const auto& [lines, bytes] : cases) {
        EXPECT_EQ(TextMemberBytes(lines), bytes) << lines.join('|').toStdString();
        EXPECT_EQ(TextMemberLines(bytes),
                  lines.size() == 1 && lines[0].isEmpty() ? QStringList() : lines);
    }
    // Reading also splits on a lone LF or a lone CR.
    EXPECT_EQ(TextMemberLines("x\ny\rz"), QStringList({"x", "y", "z"}));
    // Text members are stored in CP932.
    EXPECT_EQ(TextMemberBytes({QStringLiteral("縦書き")}), *ToCp932(QStringLiteral("縦書き\r\n")));
}

// Picture member names follow the source flags. For element 0 the extension keeps a capital
// (Img0.Png, Img0.Gif), while other elements get lower case, which matters only because names are
// matched without regard to case. Figures have no member.
TEST(Members, NamesByKindAndElement) {
    TEditDataElement e;
    EXPECT_EQ(SourceMemberNames(e, 0), QStringList{"Img0.bmp"});
    e.HsPng = 1;
    EXPECT_EQ(SourceMemberNames(e, 0), QStringList{"Img0.Png"});
    EXPECT_EQ(SourceMemberNames(e, 7), QStringList{"Img7.png"});
    e.HsPng = 0;
    e.HsGif = 1;
    EXPECT_EQ(SourceMemberNames(e, 0), QStringList{"Img0.Gif"});
    e.HsGif = 0;
    e.CgType = fkJpeg;
    EXPECT_EQ(SourceMemberNames(e, 102), QStringList{"Img102.jpg"});
    e.LayerType = lkText;
    EXPECT_EQ(SourceMemberNames(e, 12), QStringList{"Text12.txt"});
    EXPECT_EQ(ReaderMemberName(e, 0), "Text0.txt");
    e.LayerType = lkFigure;
    EXPECT_TRUE(SourceMemberNames(e, 3).isEmpty());
    EXPECT_TRUE(ReaderMemberName(e, 3).isEmpty());

    // With several flags set, the reader takes the GIF over the PNG and the metafile, and a JPEG
    // over all of them.
    TEditDataElement several;
    several.MetaData = several.HsPng = several.HsGif = 1;
    EXPECT_EQ(ReaderMemberName(several, 4), "Img4.gif");
    several.CgType = fkJpeg;
    EXPECT_EQ(ReaderMemberName(several, 4), "Img4.jpg");
    // A work file gets a fixed spelling whatever the member's case: Img0.Png becomes Img0.png and
    // TEXT5.TXT becomes Text5.txt.
    EXPECT_EQ(WorkFileOfMember("/w/", "Img0.Png", 0), "/w/Img0.png");
    EXPECT_EQ(WorkFileOfMember("/w/", "TEXT5.TXT", 5), "/w/Text5.txt");
}

// Writes a PNG and an empty text, keeps the file's raw bytes, then reads the members under other
// spellings. The file must be byte for byte the same afterwards.
TEST(EditDataFile, MembersAreFoundWithoutRegardToCaseAndReadingChangesNothing) {
    const QByteArray png = hostile::PngFile(1, 1, 8, 0, {128});
    QTemporaryDir dir;
    const QString path = dir.filePath("page.kwd");
    {
        TEditDataFile file;
        ASSERT_TRUE(file.Create(path));
        file.WriteMember("Img0.Png", png);
        file.WriteMember("Text1.txt", "");
        ASSERT_TRUE(file.Close());
    }
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray before = raw.readAll();
    raw.close();
    {
        TEditDataFile file;
        ASSERT_TRUE(file.OpenForReading(path));
        EXPECT_TRUE(file.HasMember("Img0.png"));
        EXPECT_EQ(file.ReadMember("IMG0.PNG", MaxSourceBytes), png);
        EXPECT_EQ(file.ReadMember("Text1.txt", MaxTextBytes), "");
        EXPECT_FALSE(file.HasMember("Img0.bmp"));
        // A missing member throws on ReadMember, while HasMember only answers false.
        EXPECT_THROW(file.ReadMember("Img0.bmp", MaxSourceBytes), EEditDataError);
        const QString target = dir.filePath("out.png");
        EXPECT_TRUE(file.ExtractEditDataStream("img0.png", target, MaxSourceBytes));
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), png);
    }
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), before);

    // A file left from an earlier attempt does not lend its members to a new one.
    {
        TEditDataFile file;
        ASSERT_TRUE(file.Create(path));
        file.WriteMember("Save.ini", "x");
        ASSERT_TRUE(file.Close());
    }
    TEditDataFile file;
    ASSERT_TRUE(file.OpenForReading(path));
    EXPECT_FALSE(file.HasMember("Img0.Png"));
}

// A picture member is judged by its first bytes: one that cannot begin the picture its
// name says, or that declares more than that picture can take, is not unpacked past them
// and leaves an empty file for the picture reader to refuse; a sound picture unpacks whole.
TEST(EditDataFile, PictureMembersThatCannotBeTheirPictureAreNotUnpacked) {
    // A 3 by 2 24-bit bitmap whose every row byte is 0x40, written into memory.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QByteArray row(3 * 3, '\x40');
    ASSERT_TRUE(WriteBmp24(buffer, 3, 2, [&row](std::int32_t) { return reinterpret_cast<const std::uint8_t*>(row.data()); }));
    const QByteArray bmp = buffer.data();
    QByteArray beyondLimit = bmp;
    // The width and height fields at offsets 18 and 22 both become 40000, and 240000 bytes of rows
    // for 40000 by 2 are appended. The data would fit the width alone but not the declared area.
    qToLittleEndian<std::int32_t>(40000, beyondLimit.data() + 18); // 40000 x 2 is within, 40000 x 40000 not
    qToLittleEndian<std::int32_t>(40000, beyondLimit.data() + 22);
    beyondLimit += QByteArray(40000 * 3 * 2, '\0');
    // 16 MiB of zeros, placed after headers so that only checks past the signature can reject
    // them.
    const QByteArray zeros(16 << 20, '\0');
    // Good headers followed by nothing but zeros: the signature alone would pass them.
    const QByteArray pngHead = hostile::PngFile(2, 2, 8, 2, {}).left(8 + 25); // signature, IHDR
    const QByteArray wmf = hostile::WmfFile({}), emf = hostile::EmfFile({}, {});
    const QByteArray wmfHead = wmf.left(wmf.size() - 6); // less its end record
    // The EMF's header length is read from bytes 4 to 7, so emfHead is the header record alone.
    const QByteArray emfHead = emf.left(qFromLittleEndian<std::uint32_t>(emf.constData() + 4));
    struct Case {
        const char* what;
        const char* member;
        QByteArray file;
        bool whole;
    };
    const Case cases[] = {
        {"zeros as a bitmap", "Img1.bmp", zeros, false},
        {"zeros as a PNG", "Img1.png", zeros, false},
        {"zeros as a GIF", "Img1.gif", zeros, false},
        {"zeros as a metafile", "Img1.emf", zeros, false},
        {"a PNG's header and then zeros", "Img1.png", pngHead + zeros, false},
        {"a WMF's header and then zeros", "Img1.emf", wmfHead + zeros, false},
        {"an EMF's header and then zeros", "Img1.emf", emfHead + zeros, false},
        {"a bitmap beyond the picture limit", "Img1.bmp", beyondLimit, false},
        {"a bitmap followed by more than its rows can take", "Img1.bmp",
         bmp + QByteArray(MaxBmpTrailingBytes + 1, '\0'), false},
        {"a bitmap", "Img1.bmp", bmp, true},
        {"a bitmap with a few bytes after its rows", "Img1.bmp", bmp + QByteArray(100, '\0'), true},
        {"a PNG", "Img1.png", hostile::PngFile(2, 2, 8, 2, {}), true},
        {"a GIF's screen and then zeros", "Img1.gif", hostile::GifFile(2, 2, 2, 2).left(13 + 6) + zeros, false},
        {"a GIF", "Img1.gif", hostile::GifFile(2, 2, 2, 2), true},
        {"a WMF", "Img1.emf", hostile::WmfFile({}), true},
        {"an EMF", "Img1.emf", hostile::EmfFile({}, {}), true},
        {"a text of zeros, which is no picture", "Text1.txt", zeros.left(MaxTextBytes), true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("page.kwd"), target = dir.filePath("work.file");
    // Each case writes a fresh file holding the one member, then extracts it to the same target. A
    // refused member must leave the target empty, and a sound one must leave exactly its bytes.
    for (const Case& c : cases) {
        {
            TEditDataFile out;
            ASSERT_TRUE(out.Create(path));
            out.WriteMember(c.member, c.file);
            ASSERT_TRUE(out.Close());
        }
        TEditDataFile in;
        ASSERT_TRUE(in.OpenForReading(path));
        EXPECT_EQ(in.ExtractEditDataStream(c.member, target, MaxSourceBytes), c.whole) << c.what;
        EXPECT_EQ(QFileInfo(target).size(), c.whole ? c.file.size() : 0) << c.what;
    }
}

} // namespace
