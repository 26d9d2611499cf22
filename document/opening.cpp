#include "document/opening.h"

#include "settings/modeflags.h"
#include "document/busycursor.h"
#include "document/putdown.h"
#include "document/sourceprefetch.h"
#include "document/workfiles.h"
#include "imaging/imagefiles.h"
#include "imaging/prefetch.h"
#include "imaging/resample.h"
#include "platform/numeric.h"
#include "platform/paths.h"
#include "platform/regularfile.h"
#include "platform/textcodec.h"
#include "settings/sizecombo.h"
#include "settings/sizetext.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <utility>

namespace {

const QString SlotLimitMessage = QStringLiteral("ファイル数が上限に達しました。\r読み込みを停止します。");
// Opening several files fills only these slots; the last three stay for later elements.
constexpr int LastSlotForSeveral = 99;

// Without its work files a picture vanishes from the page at the next recomposition:
// an open refuses to start when the work folder cannot be written, and tells the user
// once, at the end of the outermost open, when some work file could not be written.
class TWorkFileCheck {
public:
    TWorkFileCheck(TElementUi& ui, QString folder)
        : ui_(ui), folder_(std::move(folder)), failuresBefore_(WorkFileWriteFailures()) {
        ++depth_;
    }
    ~TWorkFileCheck() {
        if (--depth_ > 0 || WorkFileWriteFailures() == failuresBefore_)
            return;
        try {
            ui_.ShowError(WorkFilesNotWrittenMessage(folder_));
        } catch (...) {
        }
    }
    TWorkFileCheck(const TWorkFileCheck&) = delete;
    TWorkFileCheck& operator=(const TWorkFileCheck&) = delete;

    bool FolderUsable() const {
        if (DirectoryWritable(folder_))
            return true;
        ui_.ShowError(WorkFolderUnusableMessage(folder_));
        return false;
    }

private:
    TElementUi& ui_;
    QString folder_;
    int failuresBefore_;
    static inline int depth_ = 0;
};

struct TKindFlags {
    bool Jpeg = false;
    std::int32_t MetaData = 0, HsPng = 0, HsGif = 0;
};

TKindFlags KindFlagsOf(const QString& fileName) {
    const QString ext = FullExtension(fileName);
    TKindFlags flags;
    flags.Jpeg = IsJpegFileName(fileName);
    flags.MetaData = ext == QLatin1String(".WMF") || ext == QLatin1String(".EMF") ? 1 : 0;
    flags.HsPng = ext == QLatin1String(".PNG") ? 1 : 0;
    flags.HsGif = ext == QLatin1String(".GIF") ? 1 : 0;
    return flags;
}

// The working element's work files from the freshly loaded objects. The copies are
// written from the bytes as loaded, so a file that already lies in the work folder is
// never copied onto itself (nor lost when the put-down moved it away).
void WriteWorkingFiles(TDocument& doc, const QString& folder, const QString& fileName) {
    TLayer& working = doc.Layers[0];
    TWorkingImage& image = doc.WorkingImage;
    const TKindFlags kind = KindFlagsOf(fileName);
    working.CgType = fkBitmap;
    working.MetaData = working.HsPng = working.HsGif = 0;
    if (kind.Jpeg) {
        WriteWorkFile(SourceFileName(folder, 0, TSourceExt::Jpg), image.Jpeg.Data());
        working.CgType = fkJpeg;
        return;
    }
    SaveSourceBitmap(image.Bmp, SourceFileName(folder, 0, TSourceExt::Bmp));
    if (kind.MetaData) {
        WriteWorkFile(SourceFileName(folder, 0, TSourceExt::Emf), image.Meta.SaveToStream());
        working.MetaData = 1;
    } else if (kind.HsPng) {
        WriteWorkFile(SourceFileName(folder, 0, TSourceExt::Png), image.Png.SaveToStream());
        working.HsPng = 1;
    } else if (kind.HsGif) {
        WriteWorkFile(SourceFileName(folder, 0, TSourceExt::Gif), image.Gif.SaveToStream());
        working.HsGif = 1;
    }
}

void SwapInto(TWorkingImage& target, TWorkingImage& loaded) {
    target.Bmp.Swap(loaded.Bmp);
    std::swap(target.Jpeg, loaded.Jpeg);
    std::swap(target.Meta, loaded.Meta);
    std::swap(target.Png, loaded.Png);
    std::swap(target.Gif, loaded.Gif);
}

// A source placed at percent, in view pixels.
QSize PlacedSize(QSize source, std::int32_t percent, Real viewScale) {
    return QSize(Trunc(source.width() * (percent / 100.0L) * viewScale),
                 Trunc(source.height() * (percent / 100.0L) * viewScale));
}

QSize InitialPlacedSize(const TElementSettings& settings, QSize source) {
    return PlacedSize(source, InitialPercent(settings, source), settings.ViewScale);
}

// The scale a JPEG opened at its initial size is first drawn from: a layer's placed
// picture is drawn at view scale 1, the working element's view at the view's scale.
TJpegDrawingScale InitialDrawingScale(const TElementSettings& settings, bool working) {
    return [settings, working](QSize source) {
        QSize placed = InitialPlacedSize(settings, source);
        if (!working)
            placed = PlacedSourceSize(settings, placed.width(), placed.height());
        return JpegScaleFor(source.width(), source.height(), placed.width(), placed.height());
    };
}

// Reads a file of a several-file open ahead and draws what its turn will draw: a layer's
// thumbnail and pictures at its initial size, or, for the working element, the JPEG's
// decodes its view (the load's check) and thumbnail are drawn from.
TPreparedSource PrepareOpenedFile(const TElementSettings& settings, const QString& fileName, bool working) {
    TPreparedSource source = PrepareSource(fileName, InitialDrawingScale(settings, working));
    if (!source.Prepared || !source.Loaded)
        return source;
    const TKindFlags kind = KindFlagsOf(fileName);
    if (working) {
        PrepareWorkingDecodes(source, settings);
        return source;
    }
    const QSize placed = InitialPlacedSize(settings, PreparedSourceSize(*source.Image, kind.Jpeg));
    if (PrepareLayerPictures(source, settings, kind.Jpeg, kind.MetaData || kind.HsPng || kind.HsGif, placed.width(),
                             placed.height()) &&
        kind.Jpeg)
        WriteSourceCopyAhead(source, settings.WorkFolder);
    return source;
}

bool OpenPicture(TDocument& doc, TElementUi& ui, const QString& fileName, const std::optional<QString>& current,
                 TPreparedSource& source);

} // namespace

std::optional<QStringList> ReadListFile(const QString& fileName) {
    QByteArray bytes;
    if (ReadRegularFile(fileName, MaxListFileBytes, bytes) != TRegularFileRead::Read)
        return std::nullopt;
    const QString text = DecodeText(bytes);
    QStringList names;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        if (!line.trimmed().isEmpty())
            names.append(line);
    return names;
}

bool IsSiblingListFile(const QString& fileName) {
    return ExtractFileName(fileName).toUpper() == ListFileSiblingName &&
           FileExists(ExtractFilePath(fileName) + ListFileSiblingProgram);
}

QString OpeningProgressCaption(int i, int n) {
    return QStringLiteral("ファイル読み込み中 %1/%2 - Tovren Layzel").arg(i).arg(n);
}

bool OpenImageFile(TDocument& doc, TElementUi& ui, const QString& requested,
                   const std::optional<QString>& currentFileName) {
    QString fileName = requested;
    std::optional<QString> current = currentFileName;
    QString ext = FullExtension(fileName);

    if (ext == QLatin1String(".LST")) {
        const std::optional<QStringList> read = ReadListFile(fileName);
        if (!read) {
            ui.ShowError(CannotOpenMessage(fileName));
            return false;
        }
        const QStringList& names = *read;
        if (IsSiblingListFile(fileName))
            QFile::remove(fileName);
        if (names.size() > 1)
            return OpenImageFiles(doc, ui, names);
        if (names.isEmpty())
            return false;
        fileName = names.front();
        current = fileName;
        ext = FullExtension(fileName);
    }
    if (ext == QLatin1String(".KWD")) {
        if (current)
            doc.CurrentFileName = *current;
        doc.PendingEditDataFile = fileName;
        return ui.LoadPendingEditData();
    }
    TPreparedSource unread;
    return OpenPicture(doc, ui, fileName, current, unread);
}

namespace {

bool OpenPicture(TDocument& doc, TElementUi& ui, const QString& fileName, const std::optional<QString>& current,
                 TPreparedSource& source) {
    const TElementSettings settings = ui.Settings();
    const TWorkFileCheck workFiles(ui, settings.WorkFolder);
    if (!workFiles.FolderUsable())
        return false;
    auto report = [&ui](const QString& message) { ui.ShowError(message); };
    if (!CanOpenImageFile(fileName, settings.PluginFilterMasks, report))
        return false;
    if (doc.PickingUp == 0 && GetLayerCount(doc) >= MaxLayerCount) {
        ui.ShowError(LayerLimitMessage);
        return false;
    }

    TBusyCursor busy(ui);
    const bool inPlace = doc.ReopenInPlace == 1;
    const TJpegDrawingScale drawingScale = inPlace ? TJpegDrawingScale() : InitialDrawingScale(settings, true);
    if (!ReadSourceAtItsTurn(source, fileName, report, drawingScale))
        return false;
    TWorkingImage& loaded = *source.Image;

    TLayer& working = doc.Layers[0];
    PutDownWorkingElement(doc, ui);

    working.LayerType = lkImage;
    ui.HideRichEdit();
    ui.SelectFirstPosition();
    ResetFigureAttrs(doc, 0);
    ui.ResizeImage1(0, 0);

    if (inPlace) {
        ui.MoveImage1(doc.ReopenGeometry.left(), doc.ReopenGeometry.top());
    } else {
        // A reload keeps the element's place on the page and in the wizard's order.
        const std::int32_t wzPrint = working.WzPrint;
        StartNewElement(working);
        if (doc.Reloading == 0)
            ui.MoveImage1(settings.PrintableArea.left(), settings.PrintableArea.top());
        else
            working.WzPrint = wzPrint;
        working.FileName = fileName;
        working.FileNameL = ExtractFileName(GetLongFileName(fileName));
        // The new element exists from here on (its view is rendered below).
        doc.ElementCaption = fileName;
    }

    SwapInto(doc.WorkingImage, loaded);

    const TKindFlags kind = KindFlagsOf(fileName);
    if (inPlace) {
        ui.ResizeImage1(doc.ReopenGeometry.width(), doc.ReopenGeometry.height());
        working.CgType = kind.Jpeg ? fkJpeg : fkBitmap;
        working.MetaData = kind.MetaData;
        working.HsPng = kind.HsPng;
        working.HsGif = kind.HsGif;
        if (doc.UndoRestoring == 1)
            WriteWorkingFiles(doc, settings.WorkFolder, fileName);
    } else {
        const QSize source = PreparedSourceSize(doc.WorkingImage, kind.Jpeg);
        const QSize placed = InitialPlacedSize(settings, source);
        ui.ResizeImage1(placed.width(), placed.height());
        working.OrigWidth = source.width();
        working.OrigHeight = source.height();
        WriteWorkingFiles(doc, settings.WorkFolder, fileName);
    }

    doc.ImageModified = 0;
    if (doc.PickUpOpening == 0) {
        if (inPlace)
            ui.RenderWorkingElement();
        else
            ui.RenderNewWorkingElement();
    }

    if (!inPlace) {
        const QRect placed = ui.Image1Bounds();
        const QSize source = PreparedSourceSize(doc.WorkingImage, working.CgType == fkJpeg);
        working.ImgSize = PlacedSizeText(placed.width(), placed.height(), source.width(), source.height(),
                                         settings.ViewScale, SizeUnitsOf(settings));
        ui.UpdateSizeCombo();
        ui.ApplyPositionChoice();
        ui.SetDocumentCaption(working.FileNameL);
    }
    if (doc.UndoRestoring == 0)
        ui.SetImage1Visible(true);
    ui.RaiseImage1();
    if (doc.UndoRestoring == 0 && !inPlace)
        ClearWorkingUndoRow(doc, ui);

    if (current)
        doc.CurrentFileName = *current;
    // A layer picked up comes back as it was; anything else is new on the page.
    if (doc.PickingUp == 0)
        doc.PageChanged = true;
    ui.UpdateStatusBar();
    doc.DocumentLoaded = 1;
    ui.SetEditModeMenus(1);
    ui.UpdateHiddenLayerMenus();
    ui.ShowLayerToolbar(true);
    return true;
}

} // namespace

bool OpenImageFiles(TDocument& doc, TElementUi& ui, const QStringList& files) {
    if (files.isEmpty())
        return false;
    OpeningSeveral = true;
    const auto several = qScopeGuard([] { OpeningSeveral = false; });
    ui.ShowAndProcessEvents();

    const TElementSettings settings = ui.Settings();
    const TWorkFileCheck workFiles(ui, settings.WorkFolder);
    if (!workFiles.FolderUsable())
        return false;
    auto report = [&ui](const QString& message) { ui.ShowError(message); };
    for (const QString& file : files)
        if (!CanOpenImageFile(file, settings.PluginFilterMasks, report))
            return false;

    for (int n = 0; n <= LastLayer; ++n)
        doc.Layers[n].WzPrint = -1;
    TBusyCursor busy(ui);
    const int count = int(files.size());
    // Item k is files[count - 1 - k]: the files are read ahead in the order the loop
    // takes them, the last first and the first, the working element, last.
    TPrefetch<TPreparedSource> ahead(
        count,
        [&files, settings, count](int k) { return PrepareOpenedFile(settings, files[count - 1 - k], k == count - 1); },
        // Counted at the layer's scale for every file: the working element's thumbnail is
        // decoded there, in reduced mode a larger picture than its view's.
        [&files, settings, count](int k) {
            return PreparedSourceCost(files[count - 1 - k], InitialDrawingScale(settings, false));
        });
    int i = 1;
    for (int index = count - 1; index >= 1; --index) {
        ui.SetCaptionText(OpeningProgressCaption(i, count));
        int s = 0;
        for (int slot = 1; slot <= LastSlotForSeveral && s == 0; ++slot)
            if (doc.Layers[slot].Existence == 0)
                s = slot;
        if (s == 0) {
            ui.ShowError(SlotLimitMessage);
            break;
        }

        const QString& file = files[index];
        TPreparedSource prepared = ahead.Take(count - 1 - index).value_or(TPreparedSource{});
        if (!ReadSourceAtItsTurn(prepared, file, report, InitialDrawingScale(settings, false)))
            break;
        TWorkingImage& loaded = *prepared.Image;

        TLayer& layer = doc.Layers[s];
        const TKindFlags kind = KindFlagsOf(file);
        if (kind.Jpeg) {
            const QString copy = SourceFileName(settings.WorkFolder, s, TSourceExt::Jpg);
            if (prepared.SourceCopy.Written())
                PlaceWorkFile(prepared.SourceCopy, copy);
            else
                WriteWorkFile(copy, loaded.Jpeg.Data());
        }
        // A fresh picture: whatever the slot held before does not carry over.
        StartNewElement(layer);
        layer.Undo = TUndoHistory{};
        layer.CgType = kind.Jpeg ? fkJpeg : fkBitmap;
        layer.MetaData = kind.MetaData;
        layer.HsPng = kind.HsPng;
        layer.HsGif = kind.HsGif;

        const QSize source = PreparedSourceSize(loaded, kind.Jpeg);
        const std::int32_t p = InitialPercent(settings, source);
        layer.ImgX = settings.PrintableArea.left();
        layer.ImgY = settings.PrintableArea.top();
        layer.Existence = 1;
        const QSize placed = PlacedSize(source, p, settings.ViewScale);
        layer.ImgSize = SizeTextForPercent(p, SizeUnitsOf(settings));
        ui.InsertSizeText(layer.ImgSize);
        layer.LayerType = lkImage;
        layer.FileName = file;
        layer.FileNameL = ExtractFileName(GetLongFileName(file));
        layer.PreviewValid = 0;

        ChangeZOrder(doc.Layers, 6, s);
        doc.PageChanged = true;
        StoreLayerImage(doc, ui, &loaded.Bmp, &loaded.Jpeg, &loaded.Meta, &loaded.Png, &loaded.Gif, s, placed.width(),
                        placed.height(), lkImage, false, TStoreMode::NewImage, &prepared.Pictures);
        ui.PaintPage();
        ++i;
    }
    ui.SetCaptionText(OpeningProgressCaption(i, count));
    // The acceptance test lets no edit-data file through, and a list file only where a
    // plug-in claims its extension; that one is expanded as a single open would.
    if (FullExtension(files.front()) == QLatin1String(".LST"))
        return OpenImageFile(doc, ui, files.front(), files.front());
    TPreparedSource first = ahead.Take(count - 1).value_or(TPreparedSource{});
    if (OpenPicture(doc, ui, files.front(), files.front(), first))
        return true;
    // The first file did not become the working element, and the caption still shows the
    // progress. A working element that was there stays, under its own caption; on a page
    // without one the topmost layer takes its place, as after any picture that cannot be
    // read, so that the window, its menus and its work files are an element's again.
    if (!doc.ElementCaption.isEmpty())
        ui.SetDocumentCaption(WorkingElementCaptionName(doc.Layers[0]));
    else if (AnyLayerStored(doc))
        ui.DeleteWorkingElement();
    else
        ui.ShowProgramTitle();
    return false;
}

bool OpenDroppedFiles(TDocument& doc, TElementUi& ui, const QStringList& files) {
    if (files.size() < 2) {
        if (files.isEmpty() || files.front().isEmpty())
            return false;
        return OpenImageFile(doc, ui, files.front(), files.front());
    }
    return OpenImageFiles(doc, ui, files);
}
