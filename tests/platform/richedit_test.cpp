/*
 * Tests the plain-text editing model and the TRichEdit box built on it, in horizontal and vertical
 * writing. The model tests cover how outside text is normalised, how positions step over whole
 * characters and how undo groups typing. The box tests drive a shown, focused 200×160 box with a
 * 20-pixel font through input method events, key clicks, mouse events and the clipboard. They then
 * compare caret rectangles and selections with positions worked out from that em size and from the
 * text-output functions the page drawing uses.
 */
#include "platform/richedit.h"
#include "platform/richeditmodel.h"
#include "platform/textout.h"
#include "testapp.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------------------
// The editing model

TEST(RichEditModel, TextFromOutsideIsPlainWithOneKindOfLineBreak) {
    // CR LF, a lone CR and the Unicode paragraph and line separators each become one LF. NUL, BEL
    // and DEL are dropped while a tab is kept.
    const struct {
        QString in, out;
    } cases[] = {
        {"a\r\nb\rc\nd", "a\nb\nc\nd"},
        {QStringLiteral("一\u2029二\u2028三"), QStringLiteral("一\n二\n三")},
        {QString("x\ty") + QChar(0) + QChar(7) + QChar(0x7F) + "z", "x\tyz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRichEditModel::PlainText(c.in), c.out) << c.in.toStdString();
}

TEST(RichEditModel, EditsReplaceTheSelectionAndMoveByWholeCharacters) {
    TRichEditModel m;
    const QString pair = QString::fromUcs4(U"\U00020B9F");  // 𠮟, two UTF-16 units
    m.SetText(QStringLiteral("あ") + pair + QStringLiteral("e\u0301x"));  // é as e + combining accent
    // Positions are UTF-16 indexes: あ 0, the pair 1 and 2, e 3, the accent 4, x 5. So stepping
    // from 1 skips the whole pair.
    EXPECT_EQ(m.NextPosition(1), 3);
    EXPECT_EQ(m.NextPosition(3), 5);  // e and its accent are one character
    m.SetCaret(2);                    // inside the pair: snapped back to its start
    EXPECT_EQ(m.Caret(), 1);
    m.SetCaret(5);
    // Backspace from 5 removes the whole e-plus-accent character at 3 and 4.
    ASSERT_TRUE(m.Backspace());
    EXPECT_EQ(m.Text(), QStringLiteral("あ") + pair + QStringLiteral("x"));
    m.Select(1, 3);
    // Replacing the pair at 1 to 3 with the normalised い, LF, う leaves the caret after those three
    // units, at 1 + 3 = 4.
    ASSERT_TRUE(m.Insert(QStringLiteral("い\r\nう")));
    EXPECT_EQ(m.Text(), QStringLiteral("あい\nうx"));
    EXPECT_EQ(m.Caret(), 4);
    EXPECT_EQ(m.LineCount(), 2);
    EXPECT_EQ(m.LineText(1), QStringLiteral("うx"));
    EXPECT_EQ(m.LineOf(2), 0);  // the line break belongs to the line it ends
    EXPECT_EQ(m.LineOf(3), 1);
}

TEST(RichEditModel, UndoTakesBackARunOfTypingAtOnce) {
    TRichEditModel m;
    m.SetText(QStringLiteral("ab"));
    m.SetCaret(2);
    for (const char* c : {"c", "d", "e"})
        m.Insert(QString::fromLatin1(c));
    // The line break ends the typing run, so it is undone on its own before c, d and e go back
    // together.
    m.Insert(QStringLiteral("\n"));
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(m.Text(), QStringLiteral("abcde"));
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(m.Text(), QStringLiteral("ab"));
    EXPECT_EQ(m.Caret(), 2);
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(m.Text(), QStringLiteral("abcde"));
    // Setting the whole text clears the undo history.
    m.SetText(QStringLiteral("new"));
    EXPECT_FALSE(m.CanUndo());
}

// ---------------------------------------------------------------------------------------
// The box, in both writing directions

class RichEditTest : public ::testing::Test {
protected:
    // Widgets need one application object, made once for the suite.
    static void SetUpTestSuite() { EnsureApplication<QApplication>(); }

    // The 20-pixel font makes each character one 20-pixel step down a vertical column. Showing,
    // activating and focusing the box lets key and input method events reach it.
    void SetUp() override {
        QFont font(QStringLiteral("IPAGothic"));
        font.setPixelSize(20);
        box.setFont(font);
        box.setGeometry(0, 0, 200, 160);
        box.show();
        box.activateWindow();
        box.setFocus();
    }
    // Adds the vertical flag to whatever options the box already has.
    void vertical() { box.SetOptions(box.Options() | ECO_VERTICAL); }
    // An input method event carrying only a commit string inserts finished text with no preedit
    // left behind.
    void commit(const QString& text) {
        QInputMethodEvent e(QString(), {});
        e.setCommitString(text);
        QApplication::sendEvent(&box, &e);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(&box, k, m); }
    // The caret's rectangle after moving it to a position.
    QRect caretAt(int position) {
        box.SetCaretPosition(position);
        return box.CaretRect();
    }
    // Width of one vertical column, from the same text-height function the canvas drawing uses.
    int column() const { return CanvasTextHeight(box.font()); }
    // Asks through QWidget's interface, as an input method would.
    QVariant query(Qt::InputMethodQuery q) const { return static_cast<const QWidget&>(box).inputMethodQuery(q); }

    TRichEdit box;
};

TEST_F(RichEditTest, VerticalTypingRunsDownTheRightHandColumn) {
    vertical();
    commit(QStringLiteral("縦書きテスト"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("縦書きテスト"));
    // Positions 0 through 6 run from before the first character to after the sixth. right() is the
    // last pixel inside the caret, so right() + 1 is its edge.
    for (int i = 0; i <= 6; ++i) {
        const QRect caret = caretAt(i);
        EXPECT_EQ(caret.right() + 1, 200) << i;  // the column's right edge is the box's
        EXPECT_EQ(caret.width(), column()) << i;
        EXPECT_EQ(caret.top(), 20 * i) << i;     // one em down per character
    }
}

TEST_F(RichEditTest, ReturnStartsAColumnToTheLeftAndLeftMovesToIt) {
    vertical();
    commit(QStringLiteral("あいう"));
    key(Qt::Key_Return);
    commit(QStringLiteral("かきく"));
    EXPECT_EQ(box.Lines(), (QStringList{QStringLiteral("あいう"), QStringLiteral("かきく")}));
    // か sits at 4 after the break at 3, so position 5 is one em down the second column. That
    // column's right edge lies one column width left of the box's edge.
    const QRect second = caretAt(5);
    EXPECT_EQ(second.right() + 1, 200 - column());
    EXPECT_EQ(second.top(), 20);

    box.SetCaretPosition(2);  // after い in the first column
    // Position 2 is two ems down the first column, and Left must keep that height.
    key(Qt::Key_Left);
    EXPECT_EQ(box.Model().Caret(), 6);  // after き: the next column, same height
    key(Qt::Key_Right);
    EXPECT_EQ(box.Model().Caret(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(box.Model().Caret(), 3);  // down the column is forward
    // Shift+Up from 3 extends the selection back one character to 2, over う.
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(box.Model().SelectedText(), QStringLiteral("う"));
}

TEST_F(RichEditTest, MouseDragSelectsTheCharactersUnderThePointer) {
    for (bool isVertical : {false, true}) {
        SCOPED_TRACE(isVertical);
        box.SetOptions(isVertical ? ECO_VERTICAL : 0);
        box.setPlainText(QStringLiteral("一二三四五"));
        const QRect from = caretAt(1), to = caretAt(4);
        // A little inside each character boundary: the nearest stop is that boundary.
        const QPoint press = isVertical ? QPoint(from.center().x(), from.top() + 3) : QPoint(from.left() + 3, 10);
        const QPoint release = isVertical ? QPoint(to.center().x(), to.top() - 3) : QPoint(to.left() - 3, 10);
        QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, press);
        // A move with the left button held turns the press into a drag before the release.
        QMouseEvent move(QEvent::MouseMove, release, box.mapToGlobal(release), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&box, &move);
        QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, release);
        // The nearest stops are boundaries 1 and 4, which enclose the second to fourth characters
        // in both directions.
        EXPECT_EQ(box.Model().SelectedText(), QStringLiteral("二三四"));
    }
}

TEST_F(RichEditTest, ThePreeditShowsInTheColumnUntilItIsCommitted) {
    vertical();
    commit(QStringLiteral("文"));
    // The preedit しょう has its cursor after its third unit. The caret is drawn below it, while the
    // committed text stays 文 alone.
    QInputMethodEvent composing(QStringLiteral("しょう"), {{QInputMethodEvent::Cursor, 3, 1, QVariant()}});
    QApplication::sendEvent(&box, &composing);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("文"));
    const QRect caret = box.CaretRect();
    EXPECT_EQ(caret.right() + 1, 200);
    EXPECT_EQ(caret.top(), 80);  // below 文 and the three kana being composed
    // The input method is told the same rectangle the box draws.
    EXPECT_EQ(query(Qt::ImCursorRectangle).toRect(), caret);
    commit(QStringLiteral("章"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("文章"));
    // After the commit no preedit is left: two characters, so the caret top is 2 × 20 = 40.
    EXPECT_EQ(box.CaretRect().top(), 40);
    EXPECT_TRUE(query(Qt::ImEnabled).toBool());
    EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QStringLiteral("文章"));
    EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 2);
}

TEST_F(RichEditTest, HorizontalLinesFollowTheAlignmentAsThePageDrawsThem) {
    box.setPlainText(QStringLiteral("あいう\nか"));
    for (auto [alignment, expected] : {std::pair{Qt::AlignLeft, TTextAlignment::Left},
                                       std::pair{Qt::AlignRight, TTextAlignment::Right},
                                       std::pair{Qt::AlignHCenter, TTextAlignment::Center}}) {
        box.setAlignment(alignment);
        // For each alignment, the caret x on the second line must equal where HorizontalLineX puts
        // that line on the page.
        EXPECT_EQ(caretAt(4).left(), HorizontalLineX(box.font(), QStringLiteral("か"), 200, expected));
        EXPECT_EQ(caretAt(4).top(), 20);  // lines one character height apart
    }
}

TEST_F(RichEditTest, PastingKeepsOnlyThePlainTextAndTheBoxKeepsItsShortcuts) {
    // The clipboard takes ownership of the mime data. Only its text part arrives, with CR LF
    // turned into LF.
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>太字</b>"));
    mime->setText(QStringLiteral("太字\r\n二行目"));
    QApplication::clipboard()->setMimeData(mime);
    box.paste();
    EXPECT_EQ(box.toPlainText(), QStringLiteral("太字\n二行目"));

    // Ctrl+C and Delete stay with the box, not a menu item's shortcut of the window.
    for (auto [k, m] : {std::pair{Qt::Key_C, Qt::ControlModifier}, std::pair{Qt::Key_Delete, Qt::NoModifier},
                        std::pair{Qt::Key_A, Qt::NoModifier}}) {
        // Accepting ShortcutOverride sends the key to the box as a key press instead of to a
        // window shortcut. A plain a is accepted as typing.
        QKeyEvent e(QEvent::ShortcutOverride, k, m, k == Qt::Key_A ? QStringLiteral("a") : QString());
        QApplication::sendEvent(&box, &e);
        EXPECT_TRUE(e.isAccepted()) << k;
    }
    QKeyEvent save(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(&box, &save);
    // Ctrl+S is left for the window.
    EXPECT_FALSE(save.isAccepted());
}

TEST_F(RichEditTest, TheCaretStaysInSightInALongColumn) {
    vertical();
    // Forty 20-pixel characters make an 800-pixel column in a 160-pixel box.
    box.setPlainText(QString(40, QChar(0x3042)));  // forty あ, twice the box's height
    box.SetCaretPosition(40);
    const QRect caret = box.CaretRect();
    // The box must scroll so the caret at the end lies inside it, and back to the top for position
    // 0.
    EXPECT_GE(caret.top(), 0);
    EXPECT_LE(caret.bottom(), box.height());
    box.SetCaretPosition(0);
    EXPECT_EQ(box.CaretRect().top(), 0);
}

} // namespace
