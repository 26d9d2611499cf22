#include "editdata/editdataload.h"

#include "document/figuredraw.h"
#include "document/putdown.h"
#include "document/sourceprefetch.h"
#include "document/reload.h"
#include "document/textrender.h"
#include "document/busycursor.h"
#include "document/workfiles.h"
#include "editdata/editdatafile.h"
#include "imaging/imagefiles.h"
#include "imaging/prefetch.h"
#include "platform/messagetext.h"
#include "platform/numeric.h"
#include "platform/systemerror.h"
#include "printing/paper.h"
#include "settings/sizetext.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace {

const QString OpeningCaption = QStringLiteral("ファイルを開いています・・");
const QString ReadingCaption = QStringLiteral("データの読み込み中・・");

bool IsUsed(const TEditDataTable& table, int n) {
    return n == 0 || table.Elements[size_t(n)].Existence == 1;
}

// A legacy FileName key holds a path of the system that wrote it.
QString FilePartOf(const QString& path) {
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

int AtViewScale(int v, Real viewScale) {
    return Trunc(v * viewScale);
}

// Every element's member unpacked into the work folder. A missing JPEG leaves an empty
// file (its reader fails, and the load names the image) and a missing text an empty
// text; any other member that is missing or broken ends the load.
void UnpackMembers(TEditDataFile& file, const TEditDataTable& table, const QString& folder) {
    for (int n = 0; n <= LastLayer; ++n) {
        if (!IsUsed(table, n))
            continue;
        const QString member = ReaderMemberName(table.Elements[size_t(n)], n);
        if (member.isEmpty())
            continue;
        const QString work = WorkFileOfMember(folder, member, n);
        if (!file.HasMember(member) &&
            (TPackedStream::IsRawMember(member) || TPackedStream::IsTextMember(member))) {
            if (!WriteWorkFile(work, QByteArray()))
                throw EEditDataError(QStringLiteral("%1 cannot be written.").arg(work));
            continue;
        }
        file.ExtractEditDataStream(member, work, MemberLimit(member));
    }
}

// A 24-bit BMP file of w x h pixels, rows padded to four bytes.
std::int64_t BmpFileBytes(std::int64_t w, std::int64_t h) {
    if (w <= 0 || h <= 0)
        return 0;
    return 54 + (w * 3 + 3) / 4 * 4 * h;
}

// Packed members a load cannot do without, looked for before the page is touched.
bool HasRequiredMembers(TEditDataFile& file, const TEditDataTable& table) {
    for (int n = 0; n <= LastLayer; ++n) {
        if (!IsUsed(table, n))
            continue;
        const QString member = ReaderMemberName(table.Elements[size_t(n)], n);
        if (!member.isEmpty() && !TPackedStream::IsRawMember(member) &&
            !TPackedStream::IsTextMember(member) && !file.HasMember(member))
            return false;
    }
    return true;
}

// The print unit the file asks for, and the default size converted to it in memory.
std::int32_t ChoosePrintUnit(const TEditDataTable& table) {
    TAppOptions& options = AppOptions();
    std::int32_t unit = options.CgScale;
    if (options.LoadFileSetScale == 1 && table.CgScale &&
        (*table.CgScale == 0 || *table.CgScale == 1))
        unit = *table.CgScale;
    const QString converted =
        ConvertSizeText(options.CgDefaultSize, unit == 1 ? TSizeUnits::Dpi : TSizeUnits::Percent);
    if (converted != UnevenSizeText)
        options.CgDefaultSize = converted;
    return unit;
}

bool HasControlCharacters(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

void ApplyPaper(const TEditDataTable& table, TEditDataUi& edit) {
    QString entry = StoredPaperEntry(table);
    // The entry goes into the settings file; a line break there would start a key.
    if (HasControlCharacters(entry))
        entry = A4PaperEntry;
    if (entry == UserPaperEntry) {
        if (IsUsablePaperSize(table.PaperSizeUserWidth, table.PaperSizeUserHeight)) {
            WriteIniInteger(SettingsSection, QStringLiteral("PaperSizeUserWidth"),
                            table.PaperSizeUserWidth);
            WriteIniInteger(SettingsSection, QStringLiteral("PaperSizeUserHeight"),
                            table.PaperSizeUserHeight);
        } else {
            entry = A4PaperEntry;
        }
    }
    TPaper paper = ParsePaperEntry(entry);
    if (paper.Width == -1 || !IsUsablePaperSize(paper.Width, paper.Height)) {
        entry = A4PaperEntry;
        paper = ParsePaperEntry(entry);
    }
    if (!edit.SelectPaperEntry(entry)) {
        if (AppOptions().AddListUnknown == 0 || !edit.InsertPaperEntry(entry)) {
            edit.SelectPaperEntry(UserPaperEntry);
            WriteIniInteger(SettingsSection, QStringLiteral("PaperSizeUserWidth"), paper.Width);
            WriteIniInteger(SettingsSection, QStringLiteral("PaperSizeUserHeight"), paper.Height);
        }
    }
    edit.ApplyPaperSize();
}

// The fields of the element's kind and its names, geometry at the view scale.
void TakeElement(TLayer& layer, const TEditDataElement& e, Real viewScale, const QString& folder,
                 int n) {
    layer.LayerType = e.LayerType;
    layer.ImgX = AtViewScale(e.ImgX, viewScale);
    layer.ImgY = AtViewScale(e.ImgY, viewScale);
    layer.ImgW = AtViewScale(e.ImgW, viewScale);
    layer.ImgH = AtViewScale(e.ImgH, viewScale);
    layer.LoadedImgW = e.ImgW;
    layer.LoadedImgH = e.ImgH;
    layer.ImgSize = e.ImgSize;
    // The path a source came from belongs to the page it came from; only an old file
    // that names it gives one.
    layer.FileName = e.FileNameL.isEmpty() ? e.LegacyFileName : QString();
    layer.FileNameL = e.FileNameL.isEmpty() ? FilePartOf(e.LegacyFileName) : e.FileNameL;
    layer.EditDataMember = e.LayerType == lkImage ? n : -1;
    layer.ImgPosition = e.ImgPosition;
    layer.CgType = fkBitmap;
    layer.MetaData = layer.HsPng = layer.HsGif = 0;
    layer.PreviewValid = 0;
    layer.ReusePixels = 0;
    if (e.LayerType == lkImage) {
        layer.CgType = e.CgType;
        layer.MetaData = e.MetaData;
        layer.HsPng = e.HsPng;
        layer.HsGif = e.HsGif;
    } else if (e.LayerType == lkText) {
        layer.Text = e.Text;
        QFile text(TextFileName(folder, n));
        layer.Text.TextLines =
            text.open(QIODevice::ReadOnly) ? TextMemberLines(text.readAll()) : QStringList();
    } else if (e.LayerType == lkFigure) {
        layer.Figure = e.Figure;
    }
}

// What an image layer is drawn from and at, taken before any layer is drawn, so that
// reading and drawing it may go ahead on a worker thread.
struct TStoredImage {
    QString File;
    bool FromJpeg = false;
    bool Transparent = false;
    int Width = 0, Height = 0;
};

TStoredImage StoredImageOf(const TLayer& layer, const QString& folder, int n) {
    return {ReopenSourceFileName(folder, n, layer), layer.CgType == fkJpeg, HasTransparentSource(layer), layer.ImgW,
            layer.ImgH};
}

// A stored layer's picture is first drawn at its placed size at view scale 1.
TJpegDrawingScale StoredDrawingScale(const TElementSettings& settings, const TStoredImage& image) {
    const QSize size = PlacedSourceSize(settings, image.Width, image.Height);
    return DrawingScaleAt(size.width(), size.height());
}

// What a stored layer's pictures hold while they wait for their turn: the placed
// picture and, where the view is of another scale, the framed one beside it. A layer
// placed far larger than its source is drawn ahead only when nothing else is held.
std::int64_t StoredPicturesCost(const TElementSettings& settings, const TStoredImage& image) {
    if (image.Transparent)
        return 0; // drawn over the page at its turn
    const QSize placed = PlacedSourceSize(settings, image.Width, image.Height);
    std::int64_t bytes = BmpFileBytes(placed.width(), placed.height());
    if (placed != QSize(image.Width, image.Height))
        bytes += BmpFileBytes(image.Width, image.Height);
    return bytes;
}

TPreparedSource PrepareStoredImage(const TElementSettings& settings, const TStoredImage& image) {
    TPreparedSource source = PrepareSource(image.File, StoredDrawingScale(settings, image));
    PrepareLayerPictures(source, settings, image.FromJpeg, image.Transparent, image.Width, image.Height);
    return source;
}

// An image the user knows by its shown name; one without a name (an old file's) by its
// number.
QString ShownImageName(const TLayer& layer, int n) {
    return layer.FileNameL.isEmpty() ? QStringLiteral("レイヤー%1").arg(n) : layer.FileNameL;
}

// Layer n drawn onto the page picture and its work files written; an image layer from
// its source as read (ahead or now). An image its reader cannot read keeps its place with
// what was read, and its name goes to unread.
void RecreateLayer(TDocument& doc, TElementUi& ui, const QString& folder, int n, TPreparedSource* source,
                   QStringList& unread) {
    TLayer& layer = doc.Layers[n];
    const TElementSettings settings = ui.Settings();
    const int w = layer.ImgW, h = layer.ImgH;
    TBigBitmap bmp;
    if (layer.LayerType == lkImage && source) {
        TWorkingImage& image = *source->Image;
        const TStoredImage stored = StoredImageOf(layer, folder, n);
        // The reader's message names the work file, which the user never saw.
        if (!ReadSourceAtItsTurn(*source, stored.File, [](const QString&) {}, StoredDrawingScale(settings, stored)))
            unread << ShownImageName(layer, n);
        StoreLayerImage(doc, ui, &image.Bmp, &image.Jpeg, &image.Meta, &image.Png, &image.Gif, n, w, h, lkImage,
                        true, TStoreMode::Rebuild, &source->Pictures);
        doc.DocumentLoaded = 1;
        return;
    }
    QImage* page = ui.PagePicture();
    // A text or figure with an empty side (stored so, or a thin rule loaded in reduced
    // mode) draws nothing and has no picture to write.
    const bool drawn = w > 0 && h > 0;
    if (drawn) {
        QImage picture;
        if (layer.LayerType == lkText) {
            TTextRenderContext context;
            context.ViewScale = settings.ViewScale;
            context.PagePixels = page != nullptr ? page->size() : QSize();
            RenderTextLayer(doc, context, picture, page, w, h, n, true, trmPage);
        } else {
            picture = QImage(w, h, QImage::Format_BGR888);
            picture.fill(Qt::white);
            TFigureSources sources;
            sources.PageImage = page;
            DrawFigure(doc, picture, 0, 0, w, h, n, 1.0, double(settings.ViewScale), fkStoredLayer,
                       layer.ImgX, layer.ImgY, sources);
        }
        bmp.Assign(picture);
    }
    StoreLayerImage(doc, ui, drawn ? &bmp : nullptr, nullptr, nullptr, nullptr, nullptr, n, w, h, layer.LayerType,
                    true, TStoreMode::Rebuild);
}

void RecreateLayers(TDocument& doc, TElementUi& ui, TEditDataUi& edit, const QString& folder,
                    QStringList& unread) {
    std::vector<int> order; // bottom to top, up to the first gap in the z-order
    for (int p = 1; p <= LastLayer; ++p) {
        int slot = 0;
        for (int n = 1; n <= LastLayer && slot == 0; ++n)
            if (doc.Layers[n].Existence == 1 && doc.Layers[n].ImgPosition == p)
                slot = n;
        if (slot == 0)
            break;
        order.push_back(slot);
    }
    // The image layers are read and drawn ahead in that order; texts and figures, drawn
    // over the page beneath them, at their turn.
    std::vector<TStoredImage> images;
    for (const int n : order)
        if (doc.Layers[n].LayerType == lkImage)
            images.push_back(StoredImageOf(doc.Layers[n], folder, n));
    const TElementSettings settings = ui.Settings();
    TPrefetch<TPreparedSource> ahead(
        int(images.size()),
        [&images, settings](int k) { return PrepareStoredImage(settings, images[std::size_t(k)]); },
        [&images, &settings](int k) {
            const TStoredImage& image = images[std::size_t(k)];
            return PreparedSourceCost(image.File, StoredDrawingScale(settings, image)) +
                   StoredPicturesCost(settings, image);
        });
    int k = 0;
    int done = 0;
    for (const int n : order) {
        // A page of large layers takes a while: the caption counts them.
        ui.SetWindowCaption(ReadingCaption + QStringLiteral("(%1/%2)").arg(++done).arg(order.size()));
        std::optional<TPreparedSource> source;
        if (doc.Layers[n].LayerType == lkImage)
            source = ahead.Take(k++).value_or(TPreparedSource{});
        const int failures = WorkFileWriteFailures();
        RecreateLayer(doc, ui, folder, n, source ? &*source : nullptr, unread);
        // A picture that could not be written (the disk full) ends the load: the page
        // would show what its work files no longer hold.
        if (WorkFileWriteFailures() != failures)
            throw EEditDataError(QStringLiteral("The pictures of layer %1 could not be written.").arg(n));
        ui.PaintPage();
        edit.ProcessEvents();
    }
}

void RestoreWorkingElement(TDocument& doc, TElementUi& ui, TEditDataUi& edit,
                           const TEditDataElement& e, const QString& folder, QStringList& unread) {
    const TElementSettings settings = ui.Settings();
    TLayer& working = doc.Layers[0];
    StartNewElement(working);
    TakeElement(working, e, settings.ViewScale, folder, 0);
    if (!working.FileName.isEmpty())
        doc.CurrentFileName = working.FileName;
    const QRect bounds(working.ImgX, working.ImgY, working.ImgW, working.ImgH);
    ui.MoveImage1(bounds.x(), bounds.y());
    ui.ResizeImage1(bounds.width(), bounds.height());

    switch (working.LayerType) {
    case lkText:
        doc.ElementCaption = QStringLiteral("文字レイヤー");
        ui.SetImage1Visible(false);
        doc.PickingUp = 1;
        ui.LoadRichEdit(working.Text, Trunc(working.Text.Font.Height * settings.ViewScale), bounds);
        doc.PickingUp = 0;
        ui.SetDocumentCaption(QStringLiteral("文字入力中"));
        if (working.Text.Vertical == 1)
            edit.SwitchTextToVertical();
        break;
    case lkFigure:
        doc.ElementCaption = QStringLiteral("図形レイヤー");
        ui.RenderWorkingElement();
        ui.SetImage1Visible(true);
        ui.SetDocumentCaption(QStringLiteral("図形編集中"));
        ui.RaiseImage1();
        break;
    default: {
        doc.ElementCaption = QStringLiteral("CGレイヤー");
        TWorkingImage& image = doc.WorkingImage;
        if (!LoadImageFile(&image.Bmp, &image.Jpeg, &image.Meta, &image.Png, &image.Gif,
                           ReopenSourceFileName(folder, 0, working), [](const QString&) {},
                           DrawingScaleAt(bounds.width(), bounds.height())))
            unread << ShownImageName(working, 0);
        doc.ImageModified = 0;
        ui.UpdateSizeCombo();
        ui.RenderNewWorkingElement();
        ui.SetImage1Visible(true);
        ui.RaiseImage1();
        ui.SetDocumentCaption(working.FileNameL);
        doc.DocumentLoaded = 1;
        break;
    }
    }
}

} // namespace

TLoadWrites LoadWrites(TEditDataFile& file, const TEditDataTable& table, Real viewScale) {
    TLoadWrites writes;
    for (int n = 0; n <= LastLayer; ++n) {
        if (!IsUsed(table, n))
            continue;
        const TEditDataElement& e = table.Elements[size_t(n)];
        if (const QString member = ReaderMemberName(e, n); !member.isEmpty())
            writes.Members += file.DeclaredLength(member);
        const int w = AtViewScale(e.ImgW, viewScale), h = AtViewScale(e.ImgH, viewScale);
        // Hs<n>.bmp, or Image1.bmp for the working element.
        writes.Pictures += BmpFileBytes(w, h);
        if (e.LayerType == lkImage && e.MetaData == 0 && e.HsPng == 0 && e.HsGif == 0)
            writes.Pictures += BmpFileBytes(e.ImgW, e.ImgH); // <n>.bmp at view scale 1
        else if (e.LayerType != lkImage && n != 0)
            writes.Pictures += BmpFileBytes(w, h); // Img<n>.bmp
    }
    return writes;
}

std::optional<TDiskRoom> DiskRoomOf(const QString& folder) {
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0 || storage.bytesTotal() < 0)
        return std::nullopt;
    return TDiskRoom{storage.bytesAvailable(), storage.bytesTotal()};
}

std::int64_t LoadRoomNeeded(const TLoadWrites& writes) {
    const std::int64_t written = writes.Members + writes.Pictures;
    return std::max(written + WorkFolderMargin, 2 * written);
}

bool LoadFitsWorkFolder(const TLoadWrites& writes, std::optional<TDiskRoom> room) {
    if (writes.Members > MaxUnpackedTotal)
        return false;
    return !room || LoadRoomNeeded(writes) <= room->Free;
}

namespace {

// Bytes for the user: whole megabytes below 10 GB, else gigabytes to a tenth, rounded up
// or down so that a need beyond what is free never reads as the same figure.
QString readableBytes(std::int64_t bytes, bool up) {
    const std::int64_t mb = std::int64_t(1) << 20;
    const std::int64_t unit = bytes < 10 * 1024 * mb ? mb : (std::int64_t(1) << 30) / 10;
    const std::int64_t units = std::max<std::int64_t>(bytes, 0) / unit +
                               (up && bytes > 0 && bytes % unit != 0 ? 1 : 0);
    if (unit == mb)
        return QLocale(QLocale::Japanese).toString(qlonglong(units)) + QStringLiteral(" MB");
    return QLocale(QLocale::Japanese).toString(qlonglong(units / 10)) + QLatin1Char('.') +
           QString::number(units % 10) + QStringLiteral(" GB");
}

} // namespace

QString LoadRoomMessage(std::int64_t needed, std::int64_t free) {
    return LoadFailedMessage + QLatin1Char('\r') + SystemErrorText(ENOSPC) + QLatin1Char('\r') +
           QStringLiteral("このページの読み込みには %1 の空き容量が必要です（空き容量 %2）。")
               .arg(readableBytes(needed, true), readableBytes(free, false));
}

bool LoadEditData(TDocument& doc, TElementUi& ui, TEditDataUi& edit, const QString& fileName) {
    if (EditDataBusy)
        return false;
    TEditDataBusyFlag busy;
    ui.ShowAndProcessEvents();

    // The file is checked whole before the page is touched.
    const QString caption = ui.WindowCaption();
    ui.SetWindowCaption(OpeningCaption);
    TBusyCursor cursor(ui);
    auto refuse = [&](const QString& message) {
        cursor.End();
        ui.SetWindowCaption(caption);
        ui.ShowError(message);
        return false;
    };
    TEditDataFile file;
    if (!QFileInfo(fileName).isFile())
        return refuse(LoadFailedMessage);
    if (!file.OpenForReading(fileName))
        return refuse(LoadOpenFailedMessage);
    TEditDataTable table;
    try {
        table = ReadLayerTable(file.ReadMember(LayerTableMember, MaxLayerTableBytes));
    } catch (const Exception&) {
        return refuse(LoadFailedMessage);
    }
    if (!CheckLayerTable(table) || !HasRequiredMembers(file, table))
        return refuse(LoadFailedMessage);
    // What the load would write must fit, or the page would go for nothing and the disk
    // fill on the way.
    try {
        const TElementSettings before = ui.Settings();
        const TLoadWrites writes = LoadWrites(file, table, before.ViewScale);
        const std::optional<TDiskRoom> room = DiskRoomOf(before.WorkFolder);
        if (!LoadFitsWorkFolder(writes, room))
            return refuse(writes.Members > MaxUnpackedTotal ? LoadFailedMessage
                                                            : LoadRoomMessage(LoadRoomNeeded(writes), room->Free));
    } catch (const Exception&) {
        return refuse(LoadFailedMessage);
    }

    edit.ClearDocument();
    edit.ProcessEvents();
    const TElementSettings settings = ui.Settings();
    const QString& folder = settings.WorkFolder;
    QStringList unread;
    try {
        ui.SetWindowCaption(ReadingCaption);
        UnpackMembers(file, table, folder);
        file.Close();

        doc.EditDataFileName = QFileInfo(fileName).absoluteFilePath();
        doc.EditDataVersion = table.SaveVer;
        const std::int32_t unit = ChoosePrintUnit(table);
        ApplyPaper(table, edit);
        doc.WzOkOne = table.WzOkOne == 1 ? 1 : 0;
        if (doc.WzOkOne == 1) {
            doc.Wizard = table.Wizard;
            doc.WzStretchText.clear();
        }

        for (int n = 1; n <= LastLayer; ++n) {
            TLayer& layer = doc.Layers[n];
            const TEditDataElement& e = table.Elements[size_t(n)];
            layer.Existence = e.Existence;
            layer.ImgPosition = 0;
            StartNewElement(layer);
            if (e.Existence == 1)
                TakeElement(layer, e, settings.ViewScale, folder, n);
        }
        edit.BuildPageBackground();
        RecreateLayers(doc, ui, edit, folder, unread);
        const int failures = WorkFileWriteFailures();
        RestoreWorkingElement(doc, ui, edit, table.Elements[0], folder, unread);
        if (WorkFileWriteFailures() != failures)
            throw EEditDataError(QStringLiteral("The working element's pictures could not be written."));

        for (int n = 0; n <= LastLayer; ++n) {
            TLayer& layer = doc.Layers[n];
            layer.WzPrint = table.Elements[size_t(n)].WzPrint;
            // Stored as a bitmap but of JPEG origin: the next save makes it a JPEG again.
            if (AppOptions().CgRecompress == 1 && IsUsed(table, n) && layer.LayerType == lkImage &&
                layer.CgType == fkBitmap && IsJpegFileName(layer.FileNameL))
                layer.CgType = fkJpegChanged;
        }

        edit.FitPreviewToWindow();
        ui.UpdateStatusBar();
        edit.EnableMainControls(true);
        edit.ApplyPrintUnit(unit);
        if (doc.Layers[0].LayerType != lkImage)
            ui.SelectFirstSize();
        ui.UpdateHiddenLayerMenus();
        ui.ShowLayerToolbar(true);
    } catch (const std::exception&) {
        // The page holds part of the file: it goes, with the file's name, so that no
        // save can write the part over the whole.
        cursor.End();
        ui.ShowError(LoadFailedMessage);
        edit.ClearDocument();
        return false;
    }
    cursor.End();
    edit.BringMainWindowToFront();
    // The page is there, with what each of them read: one box tells of them all.
    if (!unread.isEmpty())
        ui.ShowError(UnreadImagesMessage(fileName, unread));
    ui.FocusPage();
    return true;
}

QString UnreadImagesMessage(const QString& editDataFile, const QStringList& names) {
    const QString file = ShortenedForMessage(QFileInfo(editDataFile).fileName());
    if (names.size() == 1)
        return file + QStringLiteral(" の ") + ShortenedForMessage(names.first()) + QStringLiteral("は開けません。");
    QString message = file + QStringLiteral(" の次の画像は開けません。");
    for (qsizetype i = 0; i < std::min(names.size(), UnreadImagesNamed); ++i)
        message += QLatin1Char('\r') + ShortenedForMessage(names[i]);
    if (names.size() > UnreadImagesNamed)
        message += QStringLiteral("\rほか %1 枚").arg(names.size() - UnreadImagesNamed);
    return message;
}

bool ExtractEditDataImage(TDocument& doc, const QString& workFolder, const QString& editDataFile, int member,
                          const QString& displayName, QString* written) {
    if (member < 0 || member > LastLayer)
        return false;
    if (!QFileInfo(editDataFile).isFile())
        return false;
    TEditDataFile file;
    if (!file.OpenForReading(editDataFile))
        return false;
    try {
        TEditDataTable table =
            ReadLayerTable(file.ReadMember(LayerTableMember, MaxLayerTableBytes));
        // The element stored under the number; its name must still be the one shown, or
        // the file was changed since the page came from it.
        const TEditDataElement& e = table.Elements[size_t(member)];
        if (!IsUsed(table, member) || e.LayerType != lkImage || e.FileNameL != displayName)
            return false;
        // Only the JPEG or the bitmap will do: a picture reopened from the file starts
        // from its pixels, and an EMF, PNG or GIF element has no bitmap.
        const bool jpeg = e.CgType != fkBitmap;
        TEditDataElement stored;
        stored.CgType = e.CgType;
        const QString target = ReloadImageFileName(workFolder, jpeg);
        file.ExtractEditDataStream(ReaderMemberName(stored, member), target, MaxSourceBytes);
        if (written != nullptr)
            *written = target;
        if (AppOptions().CgRecompress == 0)
            doc.Layers[0].CgType = jpeg ? fkJpeg : fkBitmap;
        return true;
    } catch (const Exception&) {
        // Unreadable or missing: nothing to reload from.
    }
    return false;
}

bool ReloadWorkingElementFromEditData(TDocument& doc, TElementUi& ui) {
    const QString folder = ui.Settings().WorkFolder;
    const QString name = doc.Layers[0].FileNameL;
    const int member = doc.Layers[0].EditDataMember;
    QString taken;
    if (!ExtractEditDataImage(doc, folder, doc.EditDataFileName, member, name, &taken)) {
        ui.ShowError(ReloadMissingMessage);
        return false;
    }
    // A reader that cannot read what was taken out has said so itself.
    const bool opened = ReopenForReload(doc, ui, taken, std::nullopt);
    DeleteWorkFile(taken);
    if (!opened)
        return false;
    doc.Layers[0].FileName.clear();
    doc.Layers[0].FileNameL = name;
    doc.Layers[0].EditDataMember = member;
    ui.SetDocumentCaption(name);
    return true;
}
