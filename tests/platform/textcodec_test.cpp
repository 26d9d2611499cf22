#include "platform/textcodec.h"

#include <gtest/gtest.h>

namespace {
QByteArray bytes(std::initializer_list<unsigned char> b) {
    QByteArray out;
    for (unsigned char c : b)
        out.append(static_cast<char>(c));
    return out;
}
} // namespace

TEST(TextCodec, Cp932RoundTripsWindowsTexts) {
    struct Case { QString text; QByteArray cp932; };
    const Case cases[] = {
        // "ＭＳ Ｐゴシック", the default font face of the system
        {QStringLiteral("ＭＳ Ｐゴシック"),
         bytes({0x82, 0x6C, 0x82, 0x72, 0x20, 0x82, 0x6F, 0x83, 0x53, 0x83, 0x56, 0x83, 0x62, 0x83, 0x4E})},
        // the wave dash as Windows maps it (Shift_JIS proper would give U+301C)
        {QString(QChar(0xFF5E)), bytes({0x81, 0x60})},
        // half-width katakana are single bytes
        {QStringLiteral("ｶﾀｶﾅ"), bytes({0xB6, 0xC0, 0xB6, 0xC5})},
        // NEC special characters exist only in CP932
        {QStringLiteral("①"), bytes({0x87, 0x40})},
        {QStringLiteral("範囲指定.bmp"), bytes({0x94, 0xCD, 0x88, 0xCD, 0x8E, 0x77, 0x92, 0xE8, '.', 'b', 'm', 'p'})},
    };
    for (const Case& c : cases) {
        auto encoded = ToCp932(c.text);
        ASSERT_TRUE(encoded.has_value()) << c.text.toStdString();
        EXPECT_EQ(*encoded, c.cp932) << c.text.toStdString();
        EXPECT_EQ(FromCp932(c.cp932), c.text);
        EXPECT_EQ(EncodeText(c.text), c.cp932);
        EXPECT_EQ(DecodeText(c.cp932), c.text);
    }
}

TEST(TextCodec, TextWithoutCp932FormIsWrittenAsUtf8WithMark) {
    const QString text = QStringLiteral("emoji 😀 and ümlaut ő");
    EXPECT_FALSE(ToCp932(text).has_value());
    const QByteArray written = EncodeText(text);
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(DecodeText(written), text);
}

TEST(TextCodec, ReadingPicksUtf8OnlyWhenTheBytesAreUtf8) {
    EXPECT_EQ(DecodeText(QStringLiteral("用紙").toUtf8()), QStringLiteral("用紙"));
    EXPECT_EQ(DecodeText(QByteArray("plain ascii")), QStringLiteral("plain ascii"));
    EXPECT_TRUE(DecodeText(QByteArray()).isEmpty());
    // Overlong and surrogate forms are not UTF-8.
    EXPECT_FALSE(IsValidUtf8(bytes({0xC0, 0xAF})));
    EXPECT_FALSE(IsValidUtf8(bytes({0xED, 0xA0, 0x80})));
    EXPECT_FALSE(IsValidUtf8(bytes({0xE3, 0x81})));
}

TEST(TextCodec, BrokenCp932NeverStopsTheText) {
    // 0x82 then end of text: a lead byte cut off; 0xFF is no CP932 byte at all
    EXPECT_EQ(FromCp932(bytes({'a', 0x82})), QStringLiteral("a") + QChar(0xFFFD));
    const QString mixed = FromCp932(bytes({'x', 0xFF, 0x82, 0xA0, 'y'}));
    EXPECT_TRUE(mixed.startsWith(QLatin1Char('x')));
    EXPECT_TRUE(mixed.endsWith(QStringLiteral("あy")));
}

// One stray byte must not decide the reading of the whole file: the reading that can
// decode more of the bytes wins, and the stray byte alone becomes a replacement mark.
TEST(TextCodec, AStrayByteKeepsTheReadingThatDecodesTheRest) {
    const QString japanese = QStringLiteral("PaperSizeName=はがき横 148x100mm\r\nDefaultFontName=ＭＳ Ｐゴシック\r\n");
    struct Case { const char* what; QByteArray bytes; QString text; qsizetype invalid; };
    const Case cases[] = {
        {"UTF-8 with a stray byte", japanese.toUtf8() + bytes({0xFF}) + "x",
         japanese + QChar(0xFFFD) + QStringLiteral("x"), 1},
        {"CP932 with a stray byte", *ToCp932(japanese) + bytes({0xFF}) + "x",
         japanese + QChar(0xFFFD) + QStringLiteral("x"), 1},
        {"clean UTF-8", japanese.toUtf8(), japanese, 0},
        {"clean CP932", *ToCp932(japanese), japanese, 0},
    };
    for (const Case& c : cases) {
        const TDecodedText decoded = DecodeTextCounted(c.bytes);
        EXPECT_EQ(decoded.Text, c.text) << c.what;
        EXPECT_EQ(decoded.InvalidSequences, c.invalid) << c.what;
        // For a rewrite the stray byte is left out, and the rest reads the same.
        const TDecodedText dropped = DecodeTextCounted(c.bytes, TInvalidBytes::Drop);
        EXPECT_EQ(dropped.Text, QString(c.text).remove(QChar(0xFFFD))) << c.what;
        EXPECT_EQ(dropped.InvalidSequences, c.invalid) << c.what;
    }
    // Leaving bad bytes out never joins their neighbours into a character: a lead byte
    // whose continuation is missing, and continuation bytes without a lead.
    const QByteArray broken = bytes({0xEF, 0xBB, 0xBF, 'a', 0xE3, 0xFF, 0x81, 0x82, 'b', 0xC3}) +
                              QStringLiteral("é").toUtf8();
    EXPECT_EQ(DecodeTextCounted(broken, TInvalidBytes::Drop).Text, QStringLiteral("abé"));
}

// A character without a CP932 form becomes its letter without accents where that has a
// form, else "?"; one "?" for a character outside the basic plane, not one per half.
TEST(TextCodec, BestFitChangesOnlyTheCharactersWithoutAForm) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Café 100x100mm"), QStringLiteral("Cafe 100x100mm")},
        {QStringLiteral("Åő ñ"), QStringLiteral("Ao n")},
        {QStringLiteral("ﬁle"), QStringLiteral("file")},
        {QStringLiteral("はがき😀①"), QStringLiteral("はがき?①")},
        {QStringLiteral("ԱՆ"), QStringLiteral("??")},
    };
    for (const auto& [text, fit] : cases)
        EXPECT_EQ(ToCp932BestFit(text), *ToCp932(fit)) << text.toStdString();
    // Every file keeps the plain rule: nothing is lost where no profile file is written.
    EXPECT_TRUE(EncodeText(QStringLiteral("Café")).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(EncodeProfileText(QStringLiteral("Café"), false), QByteArray("Cafe"));
    EXPECT_EQ(EncodeProfileText(QStringLiteral("Café"), true), QByteArray("\xEF\xBB\xBF") + QStringLiteral("Café").toUtf8());
    EXPECT_EQ(EncodeProfileText(QStringLiteral("用紙"), true), *ToCp932(QStringLiteral("用紙")));
}
