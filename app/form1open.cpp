// The main window's part in opening files and in placing and sizing the working
// element: the open commands, the size and position lists, the print units, the status
// bar, and what the document's commands ask of the window.

#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "app/form1.h"
#include "settings/modeflags.h"
#include "app/pageview.h"
#include "app/previewwindow.h"
#include "app/toolicons.h"
#include "document/opening.h"
#include "document/figuredraw.h"
#include "document/textrender.h"
#include "document/workfiles.h"
#include "imaging/spis.h"
#include "platform/canvasrules.h"
#include "platform/graphicformats.h"
#include "platform/nkprinter.h"
#include "printing/paper.h"
#include "settings/sizecombo.h"
#include "printing/statusbar.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QSignalBlocker>
#include <QStatusBar>
#include "platform/richedit.h"

namespace {

// CgScale 1 means dots per inch; any other value means percent.
TSizeUnits Units() { return AppOptions().CgScale == 1 ? TSizeUnits::Dpi : TSizeUnits::Percent; }

} // namespace

// Adds the edit-data mask to the first entry and a filter of its own: "Images (*.bmp)|*.bmp"
// becomes "Images (*.bmp;*.kwd)|*.kwd;*.bmp" plus the appended entry. The insert after ')' comes
// first, so p still points at ')' for the second. Without ')' only the entry is appended.
QString AddEditDataToFilter(const QString& filter) {
    QString text = filter;
    const qsizetype p = text.indexOf(QLatin1Char(')'));
    if (p >= 0 && p + 2 <= text.size()) {
        text.insert(p + 2, QStringLiteral("*.kwd;"));
        text.insert(p, QStringLiteral(";*.kwd"));
    }
    return text + QStringLiteral("|TovrenKW 編集データ (*.kwd)|*.kwd");
}

void TForm1::ConnectOpeningCommands() {
    {
        // The list is filled with its signals blocked, so filling it is no choice.
        const QSignalBlocker blocker(ui->ComboBox2);
        ui->ComboBox2->clear();
        ui->ComboBox2->addItems(PositionListItems());
    }
    connect(ui->Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(ui->O6, &QAction::triggered, this, &TForm1::Open1Click);
    connect(ui->R5, &QAction::triggered, this, &TForm1::R5Click);
    connect(ui->O4, &QAction::triggered, this, &TForm1::R5Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    // Only the user's choices: lists filled from code fire nothing.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);
    // A load applies the file's units through these too; the user's clicks wait for it.
    connect(ui->N29, &QAction::triggered, this, UnlessEditDataBusy(&TForm1::N29Click));
    connect(ui->DPID1, &QAction::triggered, this, UnlessEditDataBusy(&TForm1::DPID1Click));
}

// ---------------------------------------------------------------------------------------
// Open commands

QString TForm1::OpenDialogFilter(bool fromButton) const {
    const QString filter = GraphicFilter();
    return fromButton ? AddEditDataToFilter(filter) : filter;
}

void TForm1::Open1Click() {
    if (EditDataBusy)
        return;
    // The dialog of this toolkit matches the masks without regard to case.
    const QString filter = QtFilterFromGraphicFilter(OpenDialogFilter(openFromButton_));
    // The plug-in preview is turned off before the dialog opens.
    SPIs1->GraphicPreview = false;
    // A set OpenDialogOverride takes the dialog's place; otherwise the toolkit's own dialog is
    // used.
    const QStringList names = OpenDialogOverride
                                  ? OpenDialogOverride(filter)
                                  : QFileDialog::getOpenFileNames(this, QString(), QString(), filter, nullptr,
                                                                  QFileDialog::DontUseNativeDialog);
    if (names.isEmpty())
        return;
    // A single file is passed as both of OpenImageFile's names; several go to OpenImageFiles
    // together.
    if (names.size() == 1)
        ::OpenImageFile(document_, *this, names.front(), names.front());
    else
        ::OpenImageFiles(document_, *this, names);
}

void TForm1::BitBtn4Click() {
    if (!::StartupDone || BringingUpLayers || EditDataBusy)
        return;
    // The button has three roles: it leaves the combined preview, applies resize mode, or opens
    // files.
    if (CombinedPreviewMode) {
        SetBusyCursor(true);
        // The sample file of the page is deleted, and the working element comes back in its editor
        // or as its picture.
        DeleteWorkFile(PageSampleFileName(AppFolders().WorkFolder));
        ui->BitBtn4->setText(QStringLiteral("開く"));
        ui->BitBtn4->setIcon(ToolIcon(QStringLiteral("open")));
        if (document_.Layers[0].LayerType == lkText)
            ui->RichEdit1->show();
        else
            ui->Image1->show();
        BindLayerMenuItem(ui->F1, QStringLiteral("前面に移動(&F)"), &TForm1::F1Click);
        BindLayerMenuItem(ui->Delete2, QStringLiteral("削除(&D)"), &TForm1::Delete2Click);
        ui->N39->setVisible(false);
        EnableMainControls(true);
        CombinedPreviewMode = false;
        RecomposePage();
        // With V3 enabled the working element's caption, status and toolbars come back; otherwise
        // the status message is cleared and D1Click runs.
        if (ui->V3->isEnabled()) {
            SetDocumentCaption(WorkingElementCaptionName(document_.Layers[0]));
            UpdateStatusBar();
            UpdateHiddenLayerMenus();
            ShowLayerToolbar(true);
        } else {
            ui->StatusBar1->clearMessage();
            D1Click();
        }
        SetBusyCursor(false);
        return;
    }
    if (ResizeMode) {
        ApplyResizeMode();
        return;
    }
    // Set only around this call, so the dialog's filter includes edit data only when opened from
    // the button.
    openFromButton_ = true;
    Open1Click();
    openFromButton_ = false;
}

void TForm1::R5Click() {
    if (EditDataBusy)
        return;
    // A file handed over while the question or the open dialog shows would open as the
    // working element that the dialog's choice then replaces without putting it down.
    const auto hold = HoldHandovers();
    if (!AskToSaveChanges())
        return;
    // The current picture counts as not loaded, so the next open does not put it down;
    // when nothing is opened the page stays as it was.
    const QString caption = document_.ElementCaption;
    const QString before = document_.Layers[0].FileName;
    const std::int32_t loaded = document_.DocumentLoaded;
    document_.ElementCaption.clear();
    Open1Click();
    // The caption comes back only when nothing was opened: no new caption, the same file name and
    // the same DocumentLoaded value.
    if (document_.ElementCaption.isEmpty() && document_.Layers[0].FileName == before && document_.DocumentLoaded == loaded)
        document_.ElementCaption = caption;
}

// ---------------------------------------------------------------------------------------
// Size list, position list, units

void TForm1::UpdateSizeCombo() {
    TLayer& working = document_.Layers[0];
    const TWorkingImage& image = document_.WorkingImage;
    // The source size comes from the first that applies: JPEG, metafile, PNG, GIF, otherwise the
    // bitmap.
    QSize source(image.Bmp.Width(), image.Bmp.Height());
    if (working.CgType == fkJpeg)
        source = QSize(image.Jpeg.Width(), image.Jpeg.Height());
    else if (working.MetaData == 1)
        source = QSize(image.Meta.Width(), image.Meta.Height());
    else if (working.HsPng == 1)
        source = QSize(image.Png.Width(), image.Png.Height());
    else if (working.HsGif == 1)
        source = QSize(image.Gif.Width(), image.Gif.Height());
    const QRect view = ui->Image1->geometry();
    // The element's size on the view against its source size, at this ViewScale, written in the
    // current units.
    working.ImgSize = PlacedSizeText(view.width(), view.height(), source.width(), source.height(), page_.ViewScale, Units());
    // A size with no single scale selects the list's first entry, with no signal fired.
    if (working.ImgSize == UnevenSizeText) {
        SelectFirstSize();
        return;
    }
    ::InsertSizeText(ui->ComboBox1, working.ImgSize);
    SelectComboText(ui->ComboBox1, working.ImgSize);
}

void TForm1::ComboBox1Change() {
    if (EditDataBusy)
        return;
    TLayer& working = document_.Layers[0];
    // Only an image working element is sized from this list.
    if (working.LayerType != lkImage || document_.ElementCaption.isEmpty())
        return;
    QString text = ui->ComboBox1->currentText();
    if (text == UnevenSizeText)
        return;
    const TWorkingImage& image = document_.WorkingImage;
    const QSize source = working.CgType == fkJpeg ? QSize(image.Jpeg.Width(), image.Jpeg.Height())
                                                  : QSize(image.Bmp.Width(), image.Bmp.Height());
    if (text == FreeSizeText) {
        // The entry box starts from the current size; an empty default is reported as out of
        // range.
        const QString start = FreeEntryDefault(working.ImgSize);
        if (start.isEmpty()) {
            ShowError(SizeRangeMessage);
            return;
        }
        bool ok = false;
        QString entered = QInputDialog::getText(this, FreeEntryTitle, FreeEntryPrompt(Units()), QLineEdit::Normal,
                                                start, &ok);
        if (!ok)
            entered = start; // the input box gives its default back on Cancel
        // The entered text is checked for range in the current units; a valid size is added to the
        // list and chosen.
        const std::optional<QString> chosen = FreeEntrySizeText(entered, Units());
        if (!chosen) {
            ShowError(SizeRangeMessage);
            return;
        }
        text = *chosen;
        ::InsertSizeText(ui->ComboBox1, text);
        SelectComboText(ui->ComboBox1, text);
    }
    const bool transparent = HasTransparentSource(working);
    // The chosen text turned into a size for this source at this ViewScale; transparency is taken
    // into the check.
    const TSizeChoiceResult choice = SizeChoice(text, source.width(), source.height(), page_.ViewScale, transparent);
    // A size too large goes back to the element's last size text, or to the first entry when that
    // is not listed.
    if (choice.Result == TSizeChoiceResult::TooLarge) {
        ShowError(ImageTooLargeMessage);
        if (!SelectComboText(ui->ComboBox1, working.ImgSize))
            SelectFirstSize();
        return;
    }
    if (choice.Result != TSizeChoiceResult::Apply)
        return;
    ui->Image1->resize(choice.Width, choice.Height);
    RenderWorkingElement();
    // The resized element is placed again by the position list, which also recomposes and fits the
    // preview.
    ComboBox2Change();
    ui->Image1->update();
    working.ImgSize = text;
    FitPreviewToWindow();
    if (::StartupDone)
        FocusPage();
}

void TForm1::ComboBox2Change() {
    TLayer& working = document_.Layers[0];
    // Every caller places or fits the page's elements anew (a position, a size, a paper,
    // a picture changed); the start-up's first placing is no change of the page.
    if (::StartupDone)
        document_.PageChanged = true;
    // Without a working element there is nothing to place; what follows every choice
    // (the page recomposed among it) still runs.
    if (!document_.ElementCaption.isEmpty())
        PlaceWorkingElement();
    // A text editor follows Image1's geometry; other elements are only repainted.
    if (working.LayerType == lkText)
        ui->RichEdit1->setGeometry(ui->Image1->geometry());
    else
        ui->Image1->update();
    ShowLayerToolbar(true);
    UpdateStatusBar();
    RecomposePage();
    FitPreviewToWindow();
    UpdateHiddenLayerMenus();
    if (::StartupDone)
        FocusPage();
}

void TForm1::PlaceWorkingElement() {
    TLayer& working = document_.Layers[0];
    // No choice (-1) counts as the first position, and any index past Fit counts as Fit.
    const int index = std::max(ui->ComboBox2->currentIndex(), 0);
    const auto choice = static_cast<TPositionChoice>(std::min(index, int(TPositionChoice::Fit)));
    // The content is the editor's size for text, the source's pixel size for an image, and
    // Image1's own size otherwise.
    QSize content = ui->Image1->size();
    if (working.LayerType == lkText)
        content = ui->RichEdit1->size();
    else if (working.LayerType == lkImage)
        content = working.CgType == fkJpeg
                      ? QSize(document_.WorkingImage.Jpeg.Width(), document_.WorkingImage.Jpeg.Height())
                      : QSize(document_.WorkingImage.Bmp.Width(), document_.WorkingImage.Bmp.Height());
    const QRect bounds = PositionedBounds(choice, Settings().PrintableArea, ui->Image1->geometry(), content);
    ui->Image1->setGeometry(bounds);
    // Fit needs a content of some size; the element is rendered anew, and an image's size text is
    // worked out from the fitted width.
    if (choice == TPositionChoice::Fit && content.width() > 0 && content.height() > 0) {
        RenderWorkingElement();
        if (working.LayerType == lkImage) {
            working.ImgSize = FitSizeText(bounds.width(), content.width(), page_.ViewScale, Units());
            ::InsertSizeText(ui->ComboBox1, working.ImgSize);
            SelectComboText(ui->ComboBox1, working.ImgSize);
        }
    }
}

namespace {
// The default size's text in the units given, written back to the settings.
void ConvertDefaultSize(TSizeUnits units) {
    QString& text = AppOptions().CgDefaultSize;
    // An empty default size stays empty.
    if (text.isEmpty())
        return;
    const QString converted = ConvertSizeText(text, units);
    // An unchanged text, or one that gives UnevenSizeText in the new units, is not written back.
    if (converted == text || converted == UnevenSizeText)
        return;
    text = converted;
    WriteIniString(SettingsSection, QStringLiteral("CgDefaultSize"), text);
}
} // namespace

// Switches to percent: the option, the size list and the stored setting all follow, and the
// default size is rewritten in percent.
void TForm1::N29Click() {
    ui->N29->setChecked(true);
    AppOptions().CgScale = 0;
    FillSizeCombo(ui->ComboBox1, 0);
    WriteIniInteger(SettingsSection, QStringLiteral("CgScale"), 0);
    ConvertDefaultSize(TSizeUnits::Percent);
    UpdateStatusBar();
}

// Switches to dots per inch, the same way as N29Click does for percent.
void TForm1::DPID1Click() {
    ui->DPID1->setChecked(true);
    AppOptions().CgScale = 1;
    FillSizeCombo(ui->ComboBox1, 1);
    WriteIniInteger(SettingsSection, QStringLiteral("CgScale"), 1);
    ConvertDefaultSize(TSizeUnits::Dpi);
    UpdateStatusBar();
}

// ---------------------------------------------------------------------------------------
// Status bar

void TForm1::UpdateStatusBar() {
    // The panels are cleared first, so an empty first text below leaves them blank.
    ClearStatusPanels();
    const TLayer& working = document_.Layers[0];
    TStatusInput in;
    in.LayerType = working.LayerType;
    in.Image1Visible = !ui->Image1->isHidden();
    in.HasCaption = !document_.ElementCaption.isEmpty();
    in.Image1Width = ui->Image1->width();
    in.Image1Height = ui->Image1->height();
    in.RichEditWidth = ui->RichEdit1->width();
    in.RichEditHeight = ui->RichEdit1->height();
    const TWorkingImage& image = document_.WorkingImage;
    in.SourceWidth = working.CgType == fkJpeg ? image.Jpeg.Width() : image.Bmp.Width();
    in.SourceHeight = working.CgType == fkJpeg ? image.Jpeg.Height() : image.Bmp.Height();
    in.ViewScale = page_.ViewScale;
    in.Units = Units();
    // Everything the texts depend on is gathered here; StatusBarTexts works the four panel texts
    // out of it.
    in.LayerCountText = GetLayerCountText(document_);

    std::optional<TPrinterMetrics> printer;
    try {
        TNkPrinter& p = NkPrinter();
        printer = TPrinterMetrics{p.XDpi(), p.YDpi(), p.Scale()};
    } catch (const std::exception&) {
        printer.reset(); // no printer: 360 dpi at scale 100
    }
    const std::array<QString, 4> texts = StatusBarTexts(in, printer);
    // An empty first text leaves the panels clear and any status message as it is.
    if (texts[0].isEmpty())
        return;
    ui->StatusBar1->clearMessage();
    for (std::size_t i = 0; i < texts.size(); ++i)
        statusPanels_[i]->setText(texts[i]);
}

// ---------------------------------------------------------------------------------------
// What the document's commands ask of the window

TElementSettings TForm1::Settings() const {
    const TAppOptions& options = AppOptions();
    TElementSettings s;
    s.WorkFolder = AppFolders().WorkFolder;
    s.UndoFolder = AppFolders().UndoFolder;
    s.CgScale = options.CgScale;
    s.CgDefaultSize = options.CgDefaultSize;
    s.LoadResize = options.LoadResize;
    s.LoadResizeSize = options.LoadResizeSize;
    s.LoadPaperPercent = options.LoadPaperPercent;
    s.UndoMax = options.UndoMax;
    s.CgRecompress = options.CgRecompress;
    s.SmoothZoom = options.SmoothZoom == 1;
    s.ViewScale = page_.ViewScale;
    // Shape1 holds the printable frame once the page is laid out; before that it is worked out
    // from the paper list, with 210 by 297 for a paper whose size does not parse or is 0.
    s.PrintableArea = page_.Shape1;
    if (s.PrintableArea.isEmpty()) {
        const TPaper paper = ParsePaperEntry(ui->ComboBox3->currentText());
        TPrintableInput in;
        in.PaperWidthMm = paper.Width > 0 ? paper.Width : 210;
        in.PaperHeightMm = paper.Height > 0 ? paper.Height : 297;
        in.NonPrintableW = options.NonPrintableW;
        in.NonPrintableH = options.NonPrintableH;
        in.TopMarginMm = QuickRep1.PageValue(TQuickRep::TopMargin);
        in.LeftMarginMm = QuickRep1.PageValue(TQuickRep::LeftMargin);
        in.ViewScale = page_.ViewScale;
        in.ShowPrinterLine = options.ShowPrinterLine == 1;
        in.CurrentPagePixels = ui->PaintBox1->size();
        s.PrintableArea = PrintableFrame(in);
    }
    s.PluginFilterMasks = SPIs1->AllFilterMasks();
    return s;
}

void TForm1::ShowError(const QString& message) { ::ShowError(message); }

// Override cursors stack, so each true needs a later false to restore the cursor.
void TForm1::SetBusyCursor(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// ReducedModeSuffix is appended to every title set through here.
void TForm1::SetCaptionText(const QString& text) { setWindowTitle(text + ReducedModeSuffix); }

void TForm1::ShowAndProcessEvents() {
    show();
    QCoreApplication::processEvents();
}

QRect TForm1::Image1Bounds() const { return ui->Image1->geometry(); }
void TForm1::RaiseImage1() { ui->Image1->raise(); }
void TForm1::HideFigureFrame() { ui->Shape4->hide(); }
void TForm1::RenderNewWorkingElement() { ::RenderWorkingElement(true); }
void TForm1::HideRichEdit() { ui->RichEdit1->hide(); }

QStringList TForm1::RichEditLines() const { return ui->RichEdit1->Lines(); }

std::uint8_t TForm1::RichEditAlignment() const {
    const Qt::Alignment a = ui->RichEdit1->alignment();
    // Centre is tested first and gives 2, right gives 1, and any other alignment 0.
    return a & Qt::AlignHCenter ? 2 : a & Qt::AlignRight ? 1 : 0;
}

TFontAttrs TForm1::RichEditFont() const {
    const QFont f = ui->RichEdit1->font();
    TFontAttrs attrs;
    attrs.Name = f.family();
    attrs.Style = FontStyleOf(f);
    // The unscaled height is reported, not the editor's pixel size, which follows ViewScale.
    attrs.Height = unscaledFontHeight_;
    attrs.Color = ToColorRef(ui->RichEdit1->textColor());
    return attrs;
}

void TForm1::SetRichEditFontHeight(std::int32_t height) {
    QFont f = ui->RichEdit1->font();
    // Height 0 leaves the size as it is; the sign is dropped, so -16 gives 16 pixels.
    if (height != 0)
        f.setPixelSize(std::abs(height));
    ui->RichEdit1->setFont(f);
}

QRect TForm1::RichEditBounds() const { return ui->RichEdit1->geometry(); }

void TForm1::LoadRichEdit(const TTextAttrs& text, std::int32_t scaledFontHeight, const QRect& bounds) {
    TRichEdit* edit = ui->RichEdit1;
    // Signals are blocked while the editor is filled, so loading is no edit.
    const QSignalBlocker blocker(edit);
    edit->setPlainText(text.TextLines.join(QLatin1Char('\n')));
    edit->setFont(RichEditFontOf(text.Font, scaledFontHeight));
    edit->setTextColor(ToQColor(text.Font.Color));
    // Kept for TextBoxContext and RichEditFont, which work from the unscaled height.
    unscaledFontHeight_ = text.Font.Height;
    SetEditBackColor(text.EditBackColor);
    // Vertical text switches the editor's writing mode; horizontal text takes the stored
    // alignment.
    if (text.Vertical == 1) {
        SwitchToVerticalWriting();
    } else {
        SetTextAlignment(edit, text.Alignment);
    }
    edit->setEnabled(true);
    edit->setGeometry(bounds);
    edit->show();
}

void TForm1::RefreshTextBoxAfterRecompose() { page_.RefreshTextBoxAfterRecompose = true; }

// The first argument is not used: the working element's text is always drawn at the editor's
// geometry.
QImage TForm1::RenderTextElement(int, int width, int height) {
    // The working element's text as the box holds it, drawn over the page beneath it.
    QImage picture;
    try {
        ::RenderTextLayer(document_, TextBoxContext(ui->RichEdit1->geometry()), picture, &page_.Bitmaps.PageImage, width, height, 0, true, trmPage);
    } catch (const Exception&) {
        picture = QImage(); // a box of no size leaves no picture
    }
    return picture;
}

QImage TForm1::RenderFigureElement(int n, int width, int height) {
    // At least 1 by 1 and white, so a failed drawing still gives a picture of the asked size.
    QImage picture(std::max(width, 1), std::max(height, 1), QImage::Format_BGR888);
    picture.fill(Qt::white);
    const TLayer& layer = document_.Layers[n];
    TFigureSources sources;
    sources.PageImage = &page_.Bitmaps.PageImage;
    // Layer n is drawn at its stored place, ImgX and ImgY, over the page image.
    try {
        ::DrawFigure(document_, picture, 0, 0, picture.width(), picture.height(), n, 1.0, double(page_.ViewScale),
                     fkStoredLayer, layer.ImgX, layer.ImgY, sources);
    } catch (const Exception&) {
        // A figure of a kind no one draws stays white.
    }
    return picture;
}

QImage* TForm1::PagePicture() {
    QImage& page = page_.Bitmaps.PageImage;
    // Null while there is no page image yet.
    return page.isNull() ? nullptr : &page;
}

void TForm1::PaintPage() { ui->PaintBox1->update(); }
void TForm1::SetRecomposeThreshold(std::int32_t position) { page_.RecomposeThreshold = position; }
void TForm1::InsertSizeText(const QString& text) { ::InsertSizeText(ui->ComboBox1, text); }

void TForm1::SelectFirstSize() {
    // The first entry is chosen with the list's signals blocked.
    const QSignalBlocker blocker(ui->ComboBox1);
    if (ui->ComboBox1->count() > 0)
        ui->ComboBox1->setCurrentIndex(0);
}

void TForm1::ApplyPositionChoice() { ComboBox2Change(); }

void TForm1::SetUndoMenusEnabled(bool enabled) {
    ui->U1->menuAction()->setEnabled(enabled);
    ui->U2->menuAction()->setEnabled(enabled);
}

void TForm1::ShowUndoMenuItem(int k, const QString& caption, bool checked) {
    // Created in pairs: item k of U1, then item k of U2.
    for (int i : {2 * (k - 1), 2 * (k - 1) + 1}) {
        if (i < 0 || i >= undoItems_.size())
            continue;
        undoItems_[i]->setText(caption);
        undoItems_[i]->setVisible(true);
        undoItems_[i]->setChecked(checked);
    }
}

void TForm1::CheckOriginalUndoItems(bool checked) {
    // The two undo menus keep their file items checked alike.
    ui->UndoFile->setChecked(checked);
    ui->UndoFile2->setChecked(checked);
}

