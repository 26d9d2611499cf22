#include "app/handover.h"
#include "platform/textcodec.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TFileExists filesAre(QSet<QString> files) {
    return [files = std::move(files)](const QString& name) { return files.contains(name); };
}

} // namespace

// The receiver's splitting rule against the ways a second start's names arrive.
TEST(Handover, SplitsTheTextAsTheRunningInstanceReadsIt) {
    const QString spaced = QStringLiteral("/p/a b c/x y.jpg");
    const auto exists = filesAre({spaced, QStringLiteral("/p/A.jpg"), QStringLiteral("/p/B.jpg")});
    struct Case {
        QString text;
        bool several;
        QStringList items; // or the one name
    };
    const Case cases[] = {
        // A path with blanks given as several words: the first word is no file, the whole is.
        {JoinHandoverArguments({"/p/a", "b", "c/x", "y.jpg"}), false, {spaced}},
        {JoinHandoverArguments({"/p/A.jpg", "/p/B.jpg"}), true, {"/p/A.jpg", "/p/B.jpg"}},
        {QStringLiteral("/p/A.jpg"), false, {"/p/A.jpg"}},
        // Neither reading names a file: the words stay a list for the opener to report.
        {QStringLiteral("/q/one two"), true, {"/q/one", "two"}},
        // Two blanks in a row give an empty item.
        {QStringLiteral("/p/A.jpg  /p/B.jpg"), true, {"/p/A.jpg", "", "/p/B.jpg"}},
        // A first word that is a file keeps the list even when the whole is a file too.
        {QStringLiteral("/p/A.jpg /p/B.jpg"), true, {"/p/A.jpg", "/p/B.jpg"}},
    };
    for (const Case& c : cases) {
        const THandoverOpen open = SplitHandoverText(c.text, exists);
        EXPECT_EQ(open.Several, c.several) << c.text.toStdString();
        if (c.several)
            EXPECT_EQ(open.Items, c.items) << c.text.toStdString();
        else
            EXPECT_EQ(open.Name, c.items.first()) << c.text.toStdString();
    }
}

TEST(Handover, FirstStartOpensTheLastArgumentAsTheWorkingElement) {
    const auto exists = filesAre({"/p/A.jpg", "/p/B.jpg", "/p/a b.jpg"});
    THandoverOpen open = CommandLineOpenList({"/p/A.jpg", "/p/B.jpg"}, exists);
    EXPECT_TRUE(open.Several);
    EXPECT_EQ(open.Items, (QStringList{"/p/B.jpg", "/p/A.jpg"}));

    open = CommandLineOpenList({"/p/a", "b.jpg"}, exists);
    EXPECT_FALSE(open.Several);
    EXPECT_EQ(open.Name, "/p/a b.jpg");

    open = CommandLineOpenList({"/p/A.jpg"}, exists);
    EXPECT_FALSE(open.Several);
    EXPECT_EQ(open.Name, "/p/A.jpg");
}

// What waited when the window closed opens in a new start as it would have opened here:
// the last opening's first name as the working element, the names after it in their
// order, then those of earlier openings; a name with blanks stays whole.
TEST(Handover, ANewStartOpensWhatWaited) {
    const auto exists = filesAre({"/p/A.jpg", "/p/B.jpg", "/p/c d.jpg", "/p/E.jpg"});
    const THandoverOpen list{true, {}, {"/p/A.jpg", "/p/B.jpg"}};
    const THandoverOpen spaced{false, "/p/c d.jpg", {}};
    const THandoverOpen sent{false, "/p/E.jpg", {}};
    struct Case {
        QList<THandoverOpen> waiting;
        QStringList opened; // the working element first
    };
    const Case cases[] = {
        {{list}, {"/p/A.jpg", "/p/B.jpg"}},
        {{spaced}, {"/p/c d.jpg"}},
        {{list, spaced, sent}, {"/p/E.jpg", "/p/c d.jpg", "/p/A.jpg", "/p/B.jpg"}},
        {{sent, list}, {"/p/A.jpg", "/p/B.jpg", "/p/E.jpg"}},
    };
    for (const Case& c : cases) {
        const THandoverOpen open = CommandLineOpenList(NewStartArguments(c.waiting), exists);
        EXPECT_EQ(open.Several ? open.Items : QStringList{open.Name}, c.opened) << c.opened.join(',').toStdString();
    }
    // A WM_USER whose SendFile was empty adds nothing; nothing waiting, no new start.
    EXPECT_EQ(NewStartArguments({sent, THandoverOpen{false, "", {}}}), QStringList{"/p/E.jpg"});
    EXPECT_TRUE(NewStartArguments({}).isEmpty());
}

// Names holding blanks arrive whole in the list form; a sender of the joined text alone
// (or of a list that does not match its text) is read by the splitting rule.
TEST(Handover, NamesArriveWholeAndTheJoinedFormStillCounts) {
    const QStringList names{"/p/a b.jpg", "/p/c.jpg", "/p/日本 語.png"};
    const auto exists = filesAre({"/p/a b.jpg", "/p/c.jpg", "/p/日本 語.png", "/p/one two.jpg"});
    THandoverOpen open = ReadHandoverData(HandoverData(names), 3, exists);
    EXPECT_TRUE(open.Several);
    EXPECT_EQ(open.Items, names);

    open = ReadHandoverData(HandoverData({"/p/one two.jpg"}), 1, exists);
    EXPECT_FALSE(open.Several);
    EXPECT_EQ(open.Name, "/p/one two.jpg");
    // The same path given unquoted, as two words.
    open = ReadHandoverData(HandoverData({"/p/one", "two.jpg"}), 2, exists);
    EXPECT_FALSE(open.Several);
    EXPECT_EQ(open.Name, "/p/one two.jpg");

    // The joined text alone, as a sender that appends no names sends it: split at blanks.
    const QByteArray joined = EncodeText(JoinHandoverArguments({"/p/c.jpg", "/p/x.jpg"})) + '\0';
    open = ReadHandoverData(joined, 2, exists);
    EXPECT_TRUE(open.Several);
    EXPECT_EQ(open.Items, (QStringList{"/p/c.jpg", "/p/x.jpg"}));
    // A count that does not match: the joined text decides.
    open = ReadHandoverData(HandoverData({"/p/c.jpg", "/p/c.jpg"}), 5, exists);
    EXPECT_EQ(open.Items, (QStringList{"/p/c.jpg", "/p/c.jpg"}));
    open = ReadHandoverData(HandoverData({"/p/a b.jpg", "/p/c.jpg"}), 3, exists);
    EXPECT_EQ(open.Items, (QStringList{"/p/a", "b.jpg", "/p/c.jpg"}));
}

// A second start hands over whole names, read as the running instance reads them, so
// that the running instance, whose working folder is another, opens the same files.
TEST(Handover, RelativeNamesAreMadeWholeAgainstTheSecondStartsFolder) {
    // Relative names exist relative to the second start's folder (as its own
    // FileExists sees them).
    const auto exists = filesAre({"p.jpg", "d e.jpg", "sub/q.png", "/abs/r.jpg"});
    struct Case {
        QStringList arguments;
        QStringList names;
    };
    const Case cases[] = {
        {{"p.jpg"}, {"/B/p.jpg"}},
        {{"p.jpg", "sub/q.png", "/abs/r.jpg"}, {"/B/p.jpg", "/B/sub/q.png", "/abs/r.jpg"}},
        // An unquoted relative path with a blank: one name, made whole as one.
        {{"d", "e.jpg"}, {"/B/d e.jpg"}},
        // Names that are no files are made whole all the same, for the message.
        {{"missing.jpg", "p.jpg"}, {"/B/missing.jpg", "/B/p.jpg"}},
        {{""}, {""}},
    };
    for (const Case& c : cases) {
        const QStringList names = AbsoluteHandoverNames(c.arguments, "/B", exists);
        EXPECT_EQ(names, c.names) << c.arguments.join('|').toStdString();
        // And the running instance reads them back as they were sent.
        const auto whole = [&](const QString& n) { return c.names.contains(n) && n != "/B/missing.jpg"; };
        const THandoverOpen open = ReadHandoverData(HandoverData(names), std::uint32_t(names.size()), whole);
        EXPECT_EQ(open.Several ? open.Items : QStringList{open.Name}, c.names);
    }
}

// What waits for the window is bounded in bytes and in count; taking a message out makes
// room again.
TEST(Handover, TheQueueIsBounded) {
    THandoverQueue queue;
    const TPendingHandover largest{{WM_COPYDATA, 1, QByteArray(qsizetype(MaxChannelData), 'x')}, {}};
    int taken = 0;
    while (queue.Push(largest))
        ++taken;
    EXPECT_EQ(taken, 3);
    EXPECT_LE(queue.Bytes(), THandoverQueue::MaxBytes);
    // Smaller messages still fit into what is left, until the count runs out.
    while (queue.Push({{WM_USER, 0, {}}, QStringLiteral("/p/a.jpg")}))
        ;
    EXPECT_EQ(queue.Size(), THandoverQueue::MaxCount);
    EXPECT_EQ(queue.TakeAt(0).Message.Data.size(), qsizetype(MaxChannelData));
    EXPECT_TRUE(queue.Push(largest)) << "room again";
    EXPECT_FALSE(queue.Push({{WM_SHOWWINDOW, 0, {}}, {}}));
}
