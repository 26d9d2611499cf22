#include "document/imageoperation.h"

#include "document/busycursor.h"
#include "document/workfiles.h"
#include "imaging/imagefiles.h"
#include "platform/bigbitmap.h"
#include "platform/systemerror.h"

#include <cerrno>
#include <new>

namespace {

// The caption as it was comes back however the operation ends.
class TKeptCaption {
public:
    explicit TKeptCaption(TElementUi& ui) : ui_(ui), caption_(ui.WindowCaption()) {}
    ~TKeptCaption() { ui_.SetWindowCaption(caption_); }
    TKeptCaption(const TKeptCaption&) = delete;
    TKeptCaption& operator=(const TKeptCaption&) = delete;

private:
    TElementUi& ui_;
    QString caption_;
};

const QString DecodingCaption = QStringLiteral("データ変換中・・");

bool IsTurn(TImageOperation op) { return op == ioMirror || op == ioFlip || op == ioRotate90 || op == ioRotate270; }

// The full-size picture of the JPEG in a big bitmap of its own.
void DecodeJpegInto(TJPEGImage& jpeg, TBigBitmap& target) {
    jpeg.SetScale(TJPEGScale::jsFullSize);
    target.Assign(jpeg.Bitmap());
    jpeg.FreeBitmap();
}

} // namespace

TCornerMap TurnedCorners(const TCornerMap& c, TImageOperation op) {
    switch (op) {
    case ioMirror: return {c.c2, c.c1, c.c4, c.c3};
    case ioFlip: return {c.c3, c.c4, c.c1, c.c2};
    case ioRotate90: return {c.c3, c.c1, c.c4, c.c2};
    case ioRotate270: return {c.c2, c.c4, c.c1, c.c3};
    default: return c;
    }
}

std::vector<TImageOperation> OrientationCommands(const TCornerMap& s, const TCornerMap& current) {
    const std::int32_t c1 = current.c1, c2 = current.c2;
    // The first row whose top corners match gives the commands.
    const struct {
        std::int32_t top1, top2;
        std::vector<TImageOperation> commands;
    } rows[] = {
        {s.c2, s.c1, {ioMirror}},
        {s.c3, s.c4, {ioFlip}},
        {s.c4, s.c3, {ioMirror, ioFlip}},
        {s.c3, s.c1, {ioRotate90}},
        {s.c1, s.c3, {ioRotate90, ioMirror}},
        {s.c4, s.c2, {ioRotate90, ioFlip}},
        {s.c2, s.c4, {ioRotate270}},
        {s.c1, s.c2, {}},
    };
    for (const auto& row : rows)
        if (c1 == row.top1 && c2 == row.top2)
            return row.commands;
    return {};
}

bool ApplyImageOperation(TDocument& doc, TElementUi& ui, TImageOperation op, const TColourParams& params) {
    TLayer& working = doc.Layers[0];
    if (working.LayerType == lkText || working.LayerType == lkFigure || HasTransparentSource(working))
        return false;
    // Without a working element there is no picture to change (an undo step being
    // restored has none for the moment, but its picture is there).
    if (doc.ElementCaption.isEmpty() && doc.UndoRestoring == 0)
        return false;

    TWorkingImage& image = doc.WorkingImage;
    const bool decoding = working.CgType == fkJpeg;
    QString failure;
    {
        TKeptCaption caption(ui);
        TBusyCursor busy(ui);
        // An undecoded JPEG is worked on in a picture of its own, which replaces the JPEG
        // only once the operation has succeeded.
        TBigBitmap decoded;
        TBigBitmap& target = decoding ? decoded : image.Bmp;
        try {
            if (decoding) {
                ui.SetWindowCaption(DecodingCaption);
                DecodeJpegInto(image.Jpeg, decoded);
            }
            if (doc.UndoRestoring == 0)
                ui.SetWindowCaption(QString::fromUtf8(OperationCaption(op)));
            if (op == ioRotate90 || op == ioRotate270)
                RotateWorkingImage(target, op == ioRotate90 ? 90 : 270);
            else
                ApplyColourOperation(BgrViewOf(target), op, params);
        } catch (const EInvalidGraphic&) {
            // The held JPEG stopped decoding: told as a picture that cannot be opened.
            failure = CannotOpenMessage(working.FileNameL);
        } catch (const Exception& e) {
            failure = e.Message();
        } catch (const std::bad_alloc&) {
            failure = SystemErrorText(ENOMEM);
        }
        if (failure.isEmpty()) {
            const TElementSettings settings = ui.Settings();
            if (decoding) {
                image.Bmp.Swap(decoded);
                ReleaseJpegImage(image.Jpeg);
                DeleteWorkFile(SourceFileName(settings.WorkFolder, 0, TSourceExt::Jpg));
                working.CgType = settings.CgRecompress == 1 ? fkJpegChanged : fkBitmap;
            } else if (working.CgType == fkJpegChangedSaved) {
                DeleteWorkFile(SourceFileName(settings.WorkFolder, 0, TSourceExt::Jpg));
                working.CgType = fkJpegChanged;
            }
            if (op == ioRotate90 || op == ioRotate270) {
                const QRect placed = ui.Image1Bounds();
                ui.ResizeImage1(placed.height(), placed.width());
            }
            ui.RefreshWorkingElement();
        }
    }
    // Reported once the hourglass and the caption are back.
    if (!failure.isEmpty()) {
        ui.ShowError(failure);
        return false;
    }
    doc.ImageModified = 1;
    doc.PageChanged = true;
    return true;
}

bool TurnWorkingImage(TDocument& doc, TElementUi& ui, TImageOperation op) {
    if (!IsTurn(op) || !ApplyImageOperation(doc, ui, op))
        return false;
    if (doc.UndoRestoring == 0)
        doc.Layers[0].Corners = TurnedCorners(doc.Layers[0].Corners, op);
    return true;
}
