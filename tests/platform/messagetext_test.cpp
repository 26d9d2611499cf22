#include "platform/messagetext.h"

#include <gtest/gtest.h>

// Messages keep their text and line breaks; only what no box can show at once is cut,
// keeping each long line's start and end.
TEST(MessageText, LineBreaksAndNothingTooLongForABox) {
    EXPECT_EQ(MessageText("この用紙サイズは\rA4サイズに\r\n設定します。"), "この用紙サイズは\nA4サイズに\n設定します。");
    EXPECT_EQ(ShortenedForMessage(u"short.jpg"), "short.jpg");

    const QString name = "start" + QString(1 << 20, QLatin1Char('x')) + "end.jpg";
    const QString shortened = ShortenedForMessage(name);
    EXPECT_EQ(shortened.size(), MessageNameLength);
    EXPECT_TRUE(shortened.startsWith("startxx"));
    EXPECT_TRUE(shortened.endsWith("xxend.jpg"));

    const QString shown = MessageText(name + "は開けません。\r" + QStringList(1000, "line").join('\r'));
    EXPECT_LT(shown.size(), MessageLineLength * MessageLineCount);
    EXPECT_TRUE(shown.startsWith("startxx"));
    EXPECT_TRUE(shown.endsWith("\nline"));
}
