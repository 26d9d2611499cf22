/*
 * Saves the page by driving a fixed order of steps. It refuses to start while another save or load
 * runs. It then draws the page picture, brings each image into a stored kind
 * (RecompressLayerJpeg), writes the working bitmap if it changed, and builds the layer table,
 * which also writes each text's file. Next it packs every member file that MemberList names into
 * Save.dat and copies that over the target. Any ESaveFailed, Exception or std::exception goes
 * through one fail path: the image kinds are put back, the scratch files deleted, the caption
 * restored and one message shown.
 */
#include "editdata/editdatasave.h"

#include "document/busycursor.h"
#include "document/workfiles.h"
#include "editdata/editdatafile.h"
#include "imaging/imagefiles.h"
#include "platform/filereplace.h"
#include "platform/jpegimage.h"
#include "platform/numeric.h"
#include "platform/paths.h"
#include "platform/systemerror.h"
#include "printing/paper.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"

#include <QFile>
#include <array>

namespace {

const QString SaveFailedMessage = QStringLiteral("編集データを保存できませんでした。\r%1");
const QString PreparingCaption = QStringLiteral("保存の準備中・・");
const QString SavingCaption = QStringLiteral("データ保存中");

// A failure that ends the save with its message shown.
class ESaveFailed : public Exception {
public:
    using Exception::Exception;
};

// Trunc of v / viewScale: a shown 101 at view scale 0.3 gives 336.67, saved as 336.
int AtViewScale1(int v, Real viewScale) {
    return Trunc(v / viewScale);
}

// A side at view scale 1. One that reduced mode emptied when the element was loaded (a
// rule one page pixel wide) keeps the length the element was loaded with, at either
// scale, or a save would turn a thin rule into nothing. No other loaded length explains
// an empty side: a side emptied since (the element turned, or given another size) is
// saved as it is shown.
int SavedLength(int shown, int loaded, Real viewScale) {
    // The loaded length is returned unscaled. A loaded 1 gives Trunc(0.5) = 0, so a shown 0 saves
    // as 1. A loaded 2 gives Trunc(1.0) = 1, so a shown 0 falls through and saves as 0.
    constexpr Real reducedScale = 0.5L;
    if (shown == 0 && loaded > 0 && Trunc(loaded * reducedScale) == 0)
        return loaded;
    return AtViewScale1(shown, viewScale);
}

// The working element (n 0) counts whenever it is an image; any other element counts only while
// Existence is 1.
bool IsUsedImage(const TDocument& doc, int n) {
    const TLayer& layer = doc.Layers[n];
    return layer.LayerType == lkImage && (n == 0 || layer.Existence == 1);
}

// The position and size come from bounds, which the caller picks (the working element's on-screen
// bounds, or a layer's stored rectangle), and are taken back to view scale 1; every other field is
// copied from the layer.
TEditDataElement StoredElement(const TLayer& layer, const QRect& bounds, Real viewScale) {
    TEditDataElement e;
    e.Existence = 1;
    e.LayerType = layer.LayerType;
    e.ImgX = AtViewScale1(bounds.x(), viewScale);
    e.ImgY = AtViewScale1(bounds.y(), viewScale);
    e.ImgW = SavedLength(bounds.width(), layer.LoadedImgW, viewScale);
    e.ImgH = SavedLength(bounds.height(), layer.LoadedImgH, viewScale);
    e.FileNameL = layer.FileNameL;
    e.ImgPosition = layer.ImgPosition;
    e.ImgSize = layer.ImgSize;
    e.CgType = layer.CgType;
    e.WzPrint = layer.WzPrint;
    e.MetaData = layer.MetaData;
    e.HsPng = layer.HsPng;
    e.HsGif = layer.HsGif;
    e.Text = layer.Text;
    e.Figure = layer.Figure;
    return e;
}

// The system error code WriteWorkFile reports is added to the message under the bare file name.
void WriteFile(const QString& fileName, const QByteArray& bytes) {
    int failure = 0;
    if (!WriteWorkFile(fileName, bytes, &failure))
        throw ESaveFailed(SaveFailedMessage.arg(ExtractFileName(fileName) + QStringLiteral(" を書き込めません。\r") +
                                                SystemErrorText(failure)));
}

// The page's layer table, with each text's lines written to its Text<n>.txt.
TEditDataTable PageTable(TDocument& doc, TElementUi& ui, TEditDataUi& edit, const QString& folder,
                         Real viewScale) {
    TEditDataTable table;
    table.SaveVer = EditDataVersionWritten;
    table.CgScale = AppOptions().CgScale;
    table.PaperSizeName = edit.SelectedPaperEntry();
    table.PaperSizeUserWidth =
        ReadIniInteger(SettingsSection, QStringLiteral("PaperSizeUserWidth"), 0);
    table.PaperSizeUserHeight =
        ReadIniInteger(SettingsSection, QStringLiteral("PaperSizeUserHeight"), 0);
    const TPaper paper = ParsePaperEntry(table.PaperSizeName);
    table.PaperSizeNumber = paper.PaperCode;
    table.PaperSizeWidth = paper.Width;
    table.PaperSizeHeight = paper.Height;
    table.WzOkOne = doc.WzOkOne;
    table.Wizard = doc.Wizard;

    TEditDataElement& working = table.Elements[0];
    working = StoredElement(doc.Layers[0], ui.Image1Bounds(), viewScale);
    // The text box holds the working text live, so its alignment, font and lines are read from the
    // box rather than the layer.
    if (working.LayerType == lkText) {
        working.Text.Alignment = ui.RichEditAlignment();
        working.Text.Font = ui.RichEditFont();
        WriteFile(TextFileName(folder, 0), TextMemberBytes(ui.RichEditLines()));
    }
    // Only elements with Existence 1 are stored; every other slot of the table keeps its default
    // element.
    for (int n = 1; n <= LastLayer; ++n) {
        const TLayer& layer = doc.Layers[n];
        if (layer.Existence != 1)
            continue;
        table.Elements[size_t(n)] =
            StoredElement(layer, QRect(layer.ImgX, layer.ImgY, layer.ImgW, layer.ImgH), viewScale);
        if (layer.LayerType == lkText)
            WriteFile(TextFileName(folder, n), TextMemberBytes(layer.Text.TextLines));
    }
    return table;
}

struct TMember {
    QString Name;
    QString File;
};

// The page picture and layer table come first, then each element's source members. The working
// element is always listed, and the others only when stored with Existence 1, which matches what
// PageTable filled in.
QList<TMember> MemberList(const TEditDataTable& table, const QString& folder) {
    QList<TMember> members{{PageSampleMember, PageSampleFileName(folder)},
                           {LayerTableMember, LayerTableFileName(folder)}};
    for (int n = 0; n <= LastLayer; ++n) {
        const TEditDataElement& e = table.Elements[size_t(n)];
        if (n != 0 && e.Existence != 1)
            continue;
        for (const QString& name : SourceMemberNames(e, n))
            members.append({name, WorkFileOfMember(folder, name, n)});
    }
    return members;
}

// A file that cannot be opened and one that fails while being read both end the save with the same
// message.
QByteArray ReadWholeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ESaveFailed(SaveFailedMessage.arg(ExtractFileName(fileName) +
                                                QStringLiteral(" を読み込めません。")));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ESaveFailed(SaveFailedMessage.arg(ExtractFileName(fileName) +
                                                QStringLiteral(" を読み込めません。")));
    return bytes;
}

// Only builds the failure; the caller throws it.
ESaveFailed TargetNotWritten(const QString& target, const QString& cause) {
    return ESaveFailed(SaveFailedMessage.arg(target + QStringLiteral(" に書き込めません。\r") + cause));
}

// The target replaced by a copy of source only once the copy is complete and on disk; the
// source is a scratch file, gone once copied.
void ReplaceWithCopy(const QString& source, const QString& target) {
    QString cause;
    if (!ReplaceWithFileCopy(source, target, cause, TCopiedSource::Removed))
        throw TargetNotWritten(target, cause);
}

} // namespace

// The first step whose bound the side is below wins. For example, 2500 passes 1000, 1600 and 2200
// and stops at 2800, giving quality 82; 4600 or more gives 30.
int RecompressQuality(int largerSide) {
    static constexpr std::array<std::pair<int, int>, 7> steps{
        {{1000, 100}, {1600, 96}, {2200, 90}, {2800, 82}, {3400, 72}, {4000, 62}, {4600, 50}}};
    for (const auto& [below, quality] : steps)
        if (largerSide < below)
            return quality;
    return 30;
}

bool RecompressLayerJpeg(TDocument& doc, const QString& workFolder, int n) {
    if (!IsUsedImage(doc, n))
        return false;
    TLayer& layer = doc.Layers[n];
    // With recompression off, both changed kinds are stored as the bitmap and nothing is written.
    if (AppOptions().CgRecompress == 0) {
        if (layer.CgType == fkJpegChanged || layer.CgType == fkJpegChangedSaved)
            layer.CgType = fkBitmap;
        return false;
    }
    // The Img<n>.jpg written by the last save is taken as it is, without being encoded again.
    if (layer.CgType == fkJpegChangedSaved) {
        layer.CgType = fkJpeg;
        return false;
    }
    if (layer.CgType != fkJpegChanged)
        return false;
    try {
        const int quality = RecompressQuality(std::max(layer.OrigWidth, layer.OrigHeight));
        QImage pixels;
        // The working element is encoded from its pixels in memory; any other element from its
        // Img<n>.bmp in the work folder.
        if (n == 0) {
            pixels = doc.WorkingImage.Bmp.View();
        } else {
            TBigBitmap bitmap;
            if (!LoadImageFile(&bitmap, nullptr, nullptr, nullptr, nullptr,
                               SourceFileName(workFolder, n, TSourceExt::Bmp),
                               [](const QString&) {}))
                throw EInvalidGraphic(QStringLiteral("no bitmap"));
            pixels = bitmap.ToImage();
        }
        if (pixels.isNull() || pixels.width() <= 0 || pixels.height() <= 0)
            throw EInvalidGraphic(QStringLiteral("no pixels"));
        if (!WriteWorkFile(SourceFileName(workFolder, n, TSourceExt::Jpg),
                           EncodeJpeg(pixels, quality)))
            throw EInvalidGraphic(QStringLiteral("not written"));
        layer.CgType = fkJpeg;
        return true;
    } catch (const std::exception&) {
        // Stored as its bitmap instead; a failed encoding is no failed save.
        layer.CgType = fkBitmap;
        return false;
    }
}

QString SaveAsFileName(const QString& chosen) {
    return ExtractFileExt(chosen).isEmpty() ? chosen + EditDataExtension : chosen;
}

bool SaveEditData(TDocument& doc, TElementUi& ui, TEditDataUi& edit, const QString& target,
                  float pageScale) {
    // A save or load that is already running makes this call return false with no message.
    if (EditDataBusy)
        return false;
    TEditDataBusyFlag busy;
    const TElementSettings settings = ui.Settings();
    const QString& folder = settings.WorkFolder;
    const QString saveDat = EditDataWorkFileName(folder);
    const QString caption = ui.WindowCaption();
    ui.SetWindowCaption(PreparingCaption);
    TBusyCursor cursor(ui);

    // The kinds are recorded before RecompressLayerJpeg changes them, so restoreKinds can put back
    // exactly what the document had.
    std::array<TFileKind, ElementCount> kinds{};
    std::array<bool, ElementCount> encoded{};
    for (int n = 0; n <= LastLayer; ++n)
        kinds[size_t(n)] = doc.Layers[n].CgType;
    // A kind 2 becomes 3 only where this save wrote its JPEG; every other kind, and
    // every kind after a failure, is what it was.
    auto restoreKinds = [&](bool saved) {
        for (int n = 0; n <= LastLayer; ++n) {
            const TFileKind kind = kinds[size_t(n)];
            doc.Layers[n].CgType =
                saved && kind == fkJpegChanged && encoded[size_t(n)] ? fkJpegChangedSaved : kind;
        }
    };
    // Deletes only the scratch outputs of a save (Save.dat, the layer table, the page picture);
    // the element files in the folder stay.
    auto cleanUp = [&] {
        DeleteWorkFile(saveDat);
        DeleteWorkFile(LayerTableFileName(folder));
        DeleteWorkFile(PageSampleFileName(folder));
    };

    // Kinds and files are put back before the caption and cursor, and the error box is shown last,
    // once the window is back in its normal state.
    auto fail = [&](const QString& message) {
        restoreKinds(false);
        cleanUp();
        ui.SetWindowCaption(caption);
        cursor.End();
        ui.ShowError(message);
    };

    try {
        // A name that holds no regular file (a FIFO, a device, a folder) is refused before
        // any work; the replacement looks again when it puts the file in place.
        if (const QString refusal = ReplacementRefusal(target); !refusal.isEmpty())
            throw TargetNotWritten(target, refusal);
        // What an earlier attempt left behind must not become part of this file.
        cleanUp();
        RenderPageToFile(doc, edit.PageRenderInput(), pageScale);

        for (int n = 0; n <= LastLayer; ++n)
            encoded[size_t(n)] = RecompressLayerJpeg(doc, folder, n);
        // Img0.bmp is rewritten only when the working bitmap changed, so that the member read
        // below holds what is shown.
        if (doc.Layers[0].CgType == fkBitmap && doc.ImageModified == 1) {
            doc.WorkingImage.Bmp.SaveToScratchFile(SourceFileName(folder, 0, TSourceExt::Bmp));
            doc.ImageModified = 0;
        }

        // This is built after recompression, so each stored element's CgType is the stored kind (0
        // or 1) that RecompressLayerJpeg left.
        const TEditDataTable table = PageTable(doc, ui, edit, folder, settings.ViewScale);
        WriteFile(LayerTableFileName(folder), WriteLayerTable(table));
        const QList<TMember> members = MemberList(table, folder);

        {
            // The block closes the packed file before the copy over the target reads it.
            TEditDataFile file;
            if (!file.Create(saveDat))
                throw ESaveFailed(SaveOpenFailedMessage);
            ui.SetWindowCaption(SavingCaption);
            for (qsizetype i = 0; i < members.size(); ++i) {
                // The caption counts members: for example "(3/7)" while the third of seven is
                // written.
                ui.SetWindowCaption(SavingCaption +
                                      QStringLiteral("(%1/%2)").arg(i + 1).arg(members.size()));
                // Each member file is read whole into memory before it is packed; pending window
                // messages then run so the caption shows.
                file.WriteMember(members[i].Name, ReadWholeFile(members[i].File));
                edit.ProcessEvents();
            }
            int failure = 0;
            // A close that fails without a system error code gives the message with no system
            // text.
            if (!file.Close(&failure))
                throw ESaveFailed(SaveFailedMessage.arg(
                    saveDat + QStringLiteral(" に書き込めません。") +
                    (failure != 0 ? QLatin1Char('\r') + SystemErrorText(failure) : QString())));
        }
        ui.SetWindowCaption(caption);
        cursor.End();
        // Save.dat is removed by the copy once it has replaced the target.
        ReplaceWithCopy(saveDat, target);
    } catch (const ESaveFailed& e) {
        fail(e.Message());
        return false;
    } catch (const Exception& e) {
        fail(SaveFailedMessage.arg(e.Message()));
        return false;
    } catch (const std::exception& e) {
        fail(SaveFailedMessage.arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
    cleanUp();
    // Each kind goes back to what it was before the save, except that a changed JPEG whose JPEG
    // this save wrote becomes fkJpegChangedSaved. That lets the next save reuse the file instead
    // of encoding it again.
    restoreKinds(true);

    doc.EditDataFileName = target;
    doc.EditDataVersion = EditDataVersionWritten;
    // Every image is now stored under its own element number in that file.
    for (int n = 0; n <= LastLayer; ++n) {
        TLayer& layer = doc.Layers[n];
        // An image's member number is its element number; -1 marks every element that has no image
        // stored in this file.
        layer.EditDataMember = layer.LayerType == lkImage && (n == 0 || layer.Existence == 1) ? n : -1;
    }
    edit.EnableMainControls(true);
    ui.SetDocumentCaption(WorkingElementCaptionName(doc.Layers[0]));
    return true;
}
