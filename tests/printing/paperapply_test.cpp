/*
 * Tests ApplyPaperSize, which parses an entry, resizes the TQuickRep model, stores the entry under
 * PaperSizeName and returns the frame and the paper, reporting problems through a TPaperUi.
 * FakePaperUi logs each UI call as a string, so tests compare the exact order of errors, dialogs
 * and selections.
 */
#include "settings/appfolders.h"
#include "settings/appsettings.h"
#include "printing/pagebackground.h"
#include "printing/paperapply.h"
#include "settings/settingsfile_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FakePaperUi : public TPaperUi {
public:
    QStringList calls;
    // The default of 1 leads to the A4 fallback after the dialog, while 0 makes the size be read
    // from the settings again.
    std::int32_t setUserSizeResult = 1;
    // Lets a test write the user size while the dialog is open, the way a user entering values
    // would.
    std::function<void()> onSetUserSize;

    void ShowError(const QString& message) override { calls << QStringLiteral("error ") + message; }
    std::int32_t SetUserSize() override {
        calls << QStringLiteral("SetUserSize");
        if (onSetUserSize)
            onSetUserSize();
        return setUserSizeResult;
    }
    void SelectPaperEntry(const QString& entry) override { calls << QStringLiteral("select ") + entry; }
};

class PaperApplyTest : public SettingsFileTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SettingsFileTest::SetUp();
        // These are the margins of the PrintableFrame test, so A4 yields the same frame, 13, 11,
        // 767, 1081.
        settings.TopMarginMm = 3.033888888888889L;
        settings.LeftMarginMm = 3.457222222222222L;
    }

    std::optional<TAppliedPaper> apply(const QString& entry) { return ApplyPaperSize(entry, ui, model, settings); }
    // The default "-" tells a missing key apart from a stored empty name.
    QString storedName() const { return ini.ReadString(SettingsSection, "PaperSizeName", "-"); }
    void setUserSize(int w, int h) {
        ini.WriteInteger(SettingsSection, "PaperSizeUserWidth", w);
        ini.WriteInteger(SettingsSection, "PaperSizeUserHeight", h);
    }

    FakePaperUi ui;
    TQuickRep model;
    TPaperFrameSettings settings;
};

TEST_F(PaperApplyTest, A4GivesThePrintableFrameAndThePageSize) {
    const auto a = apply(A4PaperEntry);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Frame, QRect(13, 11, 767, 1081));
    EXPECT_EQ(model.PixelWidth(), 794);
    EXPECT_EQ(model.PixelHeight(), 1123);
    EXPECT_EQ(storedName(), A4PaperEntry);
    EXPECT_TRUE(ui.calls.isEmpty());
    // An empty entry gives no result.
    EXPECT_FALSE(apply(QString()));
}

TEST_F(PaperApplyTest, WithoutPrinterLineTheFrameIsThePageBeforeTheChange) {
    settings.ShowPrinterLine = false;
    apply(A4PaperEntry);
    const auto a = apply(QStringLiteral("はがき 100x148mm"));
    // The frame is the page as it was before this call: the first postcard still gets A4's
    // 794x1123, and only the second gets the postcard's 378x559.
    EXPECT_EQ(a->Frame, QRect(0, 0, 794, 1123));
    EXPECT_EQ(model.PixelWidth(), 378);
    EXPECT_EQ(apply(QStringLiteral("はがき 100x148mm"))->Frame, QRect(0, 0, 378, 559));
}

TEST_F(PaperApplyTest, MissingUserSizeAsksOnceThenFallsBackToA4) {
    const auto a = apply(UserPaperEntry);
    EXPECT_EQ(ui.calls, (QStringList{"error " + UserSizeMissingMessage, "SetUserSize",
                                     "error " + UserSizeFallbackMessage, "select " + A4PaperEntry}));
    EXPECT_EQ(a->Entry, A4PaperEntry);
    EXPECT_EQ(storedName(), A4PaperEntry);
}

TEST_F(PaperApplyTest, UserSizeEnteredInTheDialogIsReadAgain) {
    ui.setUserSizeResult = 0;
    ui.onSetUserSize = [this] { setUserSize(120, 80); };
    const auto a = apply(UserPaperEntry);
    EXPECT_EQ(ui.calls, (QStringList{"error " + UserSizeMissingMessage, "SetUserSize"}));
    EXPECT_EQ(a->Entry, UserPaperEntry);
    EXPECT_EQ(a->Paper.Width, 120);
    EXPECT_EQ(storedName(), UserPaperEntry);
    EXPECT_EQ(model.PageValue(TQuickRep::Length), 80);
}

TEST_F(PaperApplyTest, SizesBeyondTheSaneRangeAreRefused) {
    setUserSize(2001, 2001);
    for (const QString& entry : {QStringLiteral("Sheet 3000x3000mm"), UserPaperEntry}) {
        ui.calls.clear();
        const auto a = apply(entry);
        // Both the too-large entry and the too-large user size lead to the same refusal, followed
        // by A4 being selected and applied.
        EXPECT_EQ(ui.calls, (QStringList{"error " + PageSizeRefusedMessage, "select " + A4PaperEntry})) << entry.toStdString();
        EXPECT_EQ(a->Entry, A4PaperEntry);
        EXPECT_EQ(model.PixelWidth(), 794);
    }
    ui.calls.clear();
    apply(QStringLiteral("Roll 2000x1mm")); // both ends of the range are usable
    EXPECT_TRUE(ui.calls.isEmpty());
    apply(QStringLiteral("Banner 2500x300mm")); // a long sheet of no more area than the largest
    EXPECT_TRUE(ui.calls.isEmpty());
}

} // namespace
