#pragma once
// What putting elements down, picking them up and opening files need of the main window
// beyond the delete-all's needs. The document code moves fields and files itself and
// asks the window, through this interface, for controls, menus, painting and messages.
// The main window implements it; tests give a recording fake.

#include "document/documentui.h"
#include "document/layertable.h"
#include "platform/numeric.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

// The settings and the page geometry the commands read, taken when a command starts.
struct TElementSettings {
    QString WorkFolder;          // ends in "/"
    QString UndoFolder;          // ends in "/"
    std::int32_t CgScale = 0;    // print units: 0 percent, 1 dpi
    QString CgDefaultSize = QStringLiteral("100%");
    std::int32_t LoadResize = 0;
    std::int32_t LoadResizeSize = 1024;
    std::int32_t LoadPaperPercent = 100;
    std::int32_t UndoMax = 10;
    std::int32_t CgRecompress = 1; // 1: a changed JPEG is re-encoded when saved
    bool SmoothZoom = true;
    Real ViewScale = 1;
    QRect PrintableArea;         // the frame Shape1, page pixels at ViewScale
    QStringList PluginFilterMasks; // each loaded plug-in's masks, in list order
};

class TElementUi : public TDocumentUi {
public:
    virtual TElementSettings Settings() const = 0;

    // The program's error box.
    virtual void ShowError(const QString& message) = 0;
    // The hourglass while true.
    virtual void SetBusyCursor(bool busy) = 0;
    // The caption for a name (SetDocumentCaption) and a plain caption text.
    virtual void SetDocumentCaption(const QString& name) = 0;
    virtual void SetCaptionText(const QString& text) = 0;
    // The main window shown and pending messages run once.
    virtual void ShowAndProcessEvents() = 0;

    // The working element's view Image1.
    virtual QRect Image1Bounds() const = 0;
    virtual void RaiseImage1() = 0;
    // The figure frame Shape4.
    virtual void HideFigureFrame() = 0;
    // RenderWorkingElement for a new element: the thumbnail Wz0.bmp and the source size
    // are recorded as well.
    virtual void RenderNewWorkingElement() = 0;

    // The text box RichEdit1 of a text working element.
    virtual void HideRichEdit() = 0;
    virtual QStringList RichEditLines() const = 0;
    virtual std::uint8_t RichEditAlignment() const = 0;
    // The box's font with its height at view scale 1.
    virtual TFontAttrs RichEditFont() const = 0;
    virtual void SetRichEditFontHeight(std::int32_t height) = 0;
    virtual QRect RichEditBounds() const = 0;
    // A text layer taken into the box: lines, font (height scaled already), background
    // ($FFF4E8 for 0, $A05020 for 1), vertical writing or the alignment, the bounds,
    // enabled and shown.
    virtual void LoadRichEdit(const TTextAttrs& text, std::int32_t scaledFontHeight, const QRect& bounds) = 0;
    // The next recomposition lets pending messages run and repaints the text box once it
    // is done: a text just picked up would otherwise show over the page it left.
    virtual void RefreshTextBoxAfterRecompose() = 0;

    // A text or figure working element drawn at width x height for its put-down into
    // slot n (text over the page picture, figure as a framed stored layer).
    virtual QImage RenderTextElement(int n, int width, int height) = 0;
    virtual QImage RenderFigureElement(int n, int width, int height) = 0;
    // The page picture (PageImage); null while there is none.
    virtual QImage* PagePicture() = 0;
    // The page box repainted (PaintBox1Paint).
    virtual void PaintPage() = 0;
    // The recomposition starts from this z-position; 0 = from the bottom.
    virtual void SetRecomposeThreshold(std::int32_t position) = 0;

    // The size list: the working image's size text recomputed and selected
    // (UpdateSizeCombo); a text inserted in order (InsertSizeText); the first item shown.
    virtual void UpdateSizeCombo() = 0;
    virtual void InsertSizeText(const QString& text) = 0;
    virtual void SelectFirstSize() = 0;
    // The position list's choice applied to the working element (ComboBox2Change).
    virtual void ApplyPositionChoice() = 0;

    // The colour-undo menus: U1 and U2 enabled or not; item k (1..UndoMax) of both
    // submenus shown with its caption, checked when it is the position; the items of the
    // picture as loaded (UndoFile, UndoFile2) checked.
    virtual void SetUndoMenusEnabled(bool enabled) = 0;
    virtual void ShowUndoMenuItem(int k, const QString& caption, bool checked) = 0;
    virtual void CheckOriginalUndoItems(bool checked) = 0;
    virtual void UpdateHiddenLayerMenus() = 0;

    // An edit-data file loaded without asking (PendingEditDataFile is set); true when
    // the page now holds it.
    virtual bool LoadPendingEditData() = 0;

    // The main window's caption exactly as it stands, and set exactly: an image
    // operation shows its progress there and puts the caption back.
    virtual QString WindowCaption() const = 0;
    virtual void SetWindowCaption(const QString& caption) = 0;
    // The working element rendered again with its thumbnail after its pixels changed and
    // placed again by the position list (RefreshWorkingElement); nothing while an undo
    // step is being restored.
    virtual void RefreshWorkingElement() = 0;
    // The working element deleted (Delete3Click): the topmost layer takes its place, or,
    // with no layer stored, the page is cleared.
    virtual void DeleteWorkingElement() = 0;
};
