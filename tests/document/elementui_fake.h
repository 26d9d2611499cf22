/*
 * Stands in for the element UI in tests. It answers the document code's questions from public
 * fields and turns its commands into text. Move and resize act on one rectangle, so Image1Bounds
 * and RichEditBounds give back whatever was last set. Commands that matter to a test are appended
 * to calls with their arguments, in the order they arrive. Errors and captions go to lists of
 * their own. The page is a white 800 x 1123 picture handed out by pointer, so drawing through
 * PagePicture changes this object's page.
 */
#pragma once
// A main window for the document's commands in tests: it keeps the view's geometry and
// the page picture, and records every other call in order.

#include "document/elementui.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <functional>

class FakeElementUi : public TElementUi {
public:
    TElementSettings settings;
    QRect image1;
    bool image1Visible = false;
    QImage page;
    QStringList calls;
    QStringList errors;
    QStringList captions;
    // SetBusyCursor(true) raises this by one and SetBusyCursor(false) lowers it by one, so
    // balanced pairs leave it at zero; nothing stops it going negative.
    int busyDepth = 0;
    // Called with each caption text as it is set, where a test looks at what is going on then.
    std::function<void(const QString&)> onCaptionText;

    FakeElementUi() {
        // Lies inside the 800 x 1123 page: from (13, 11), 767 wide and 1081 high, so its right
        // edge is at 779 and its bottom at 1091.
        settings.PrintableArea = QRect(13, 11, 767, 1081);
        page = QImage(800, 1123, QImage::Format_BGR888);
        page.fill(Qt::white);
    }

    TElementSettings Settings() const override { return settings; }
    void ShowError(const QString& message) override { errors << message; }
    void SetBusyCursor(bool busy) override { busyDepth += busy ? 1 : -1; }
    void SetDocumentCaption(const QString& name) override { captions << name; }
    // captions takes text from SetDocumentCaption, SetCaptionText and SetWindowCaption alike, so a
    // test sees all three interleaved in call order.
    void SetCaptionText(const QString& text) override {
        captions << text;
        if (onCaptionText)
            onCaptionText(text);
    }
    void ShowAndProcessEvents() override { add("ShowAndProcessEvents"); }

    // moveTo keeps the size and setSize keeps the top-left corner, so a move and a resize give the
    // same rectangle in either order.
    void MoveImage1(int left, int top) override { image1.moveTo(left, top); }
    void ResizeImage1(int width, int height) override { image1.setSize(QSize(width, height)); }
    void SetImage1Visible(bool visible) override { image1Visible = visible; }
    QRect Image1Bounds() const override { return image1; }
    void RaiseImage1() override {}
    void HideFigureFrame() override {}
    void SetRichEditOptions(std::uint32_t options) override { add(QStringLiteral("SetRichEditOptions %1").arg(options)); }
    void ParkRichEdit() override { add("ParkRichEdit"); }
    void HideRichEdit() override {}
    // The rich-edit reads return fixed values: one line, alignment 2 and a 20-pixel IPAGothic
    // font, whatever was loaded.
    QStringList RichEditLines() const override { return {QStringLiteral("line")}; }
    std::uint8_t RichEditAlignment() const override { return 2; }
    TFontAttrs RichEditFont() const override { return TFontAttrs{QStringLiteral("IPAGothic"), 0, -20, 0}; }
    void SetRichEditFontHeight(std::int32_t height) override { add(QStringLiteral("SetRichEditFontHeight %1").arg(height)); }
    QRect RichEditBounds() const override { return image1; }
    void LoadRichEdit(const TTextAttrs& text, std::int32_t height, const QRect&) override {
        add(QStringLiteral("LoadRichEdit %1 %2").arg(text.TextLines.join('|')).arg(height));
    }
    void RefreshTextBoxAfterRecompose() override { add("RefreshTextBoxAfterRecompose"); }
    // Both renders return a dark green block of the asked size, from the shared helper below.
    QImage RenderTextElement(int, int width, int height) override { return solid(width, height); }
    QImage RenderFigureElement(int, int width, int height) override { return solid(width, height); }
    QImage* PagePicture() override { return &page; }
    void PaintPage() override {}
    void SetRecomposeThreshold(std::int32_t position) override { add(QStringLiteral("Threshold %1").arg(position)); }

    void RefillSizeCombo(std::int32_t, const QString&) override {}
    void SelectSizeText(const QString&) override {}
    void SelectFirstPosition() override {}
    void UpdateSizeCombo() override { add("UpdateSizeCombo"); }
    void InsertSizeText(const QString& text) override { add("InsertSizeText " + text); }
    void SelectFirstSize() override {}
    void ApplyPositionChoice() override {}
    void RenderWorkingElement() override { add("RenderWorkingElement"); }
    void RenderNewWorkingElement() override { add("RenderNewWorkingElement"); }
    void UpdateStatusBar() override { add("UpdateStatusBar"); }
    void ClearStatusPanels() override {}
    void HideUndoMenuItems() override { add("HideUndoMenuItems"); }
    void SetUndoMenusEnabled(bool enabled) override { add(QStringLiteral("SetUndoMenusEnabled %1").arg(enabled)); }
    void ShowUndoMenuItem(int k, const QString& caption, bool checked) override {
        add(QStringLiteral("ShowUndoMenuItem %1 %2 %3").arg(k).arg(caption).arg(checked));
    }
    void CheckOriginalUndoItems(bool checked) override { add(QStringLiteral("CheckOriginalUndoItems %1").arg(checked)); }
    void UpdateHiddenLayerMenus() override {}
    void SetEditModeMenus(int mode) override { add(QStringLiteral("SetEditModeMenus %1").arg(mode)); }
    void DisableMenuItems(const QStringList&) override {}
    void ShowLayerToolbar(bool) override {}
    void ShowProgramTitle() override {}
    bool StartupDone() const override { return true; }
    void RecomposePage() override { add("RecomposePage"); }
    void DrawPreviewWindow() override {}
    void FocusPage() override {}
    // Sets what LoadPendingEditData answers; the call is logged whether it succeeds or fails.
    bool loadsEditData = true;
    bool LoadPendingEditData() override {
        add("LoadPendingEditData");
        return loadsEditData;
    }
    QString WindowCaption() const override { return windowCaption; }
    void SetWindowCaption(const QString& caption) override {
        windowCaption = caption;
        captions << caption;
    }
    void RefreshWorkingElement() override { add("RefreshWorkingElement"); }
    void DeleteWorkingElement() override { add("DeleteWorkingElement"); }

    // WindowCaption returns this starting text until SetWindowCaption replaces it.
    QString windowCaption = QStringLiteral("Tovren Layzel");

private:
    void add(const QString& call) { calls << call; }
    static QImage solid(int width, int height) {
        // A zero or negative width or height still gives a 1-pixel side, so callers always get a
        // non-empty image.
        QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_BGR888);
        image.fill(Qt::darkGreen);
        return image;
    }
};
