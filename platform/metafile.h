#pragma once
// TMetafile: a Windows metafile, enhanced (EMF) or old-style (WMF, with or without
// the placeable header), kept as the file's bytes and played onto a QPainter at any
// size. The kind is told by the content, never by the name: a WMF may arrive named
// ".emf". The player draws the records that drawing programs write (lines, curves,
// polygons, paths, rectangles and ellipses, text, bitmaps, clipping rectangles,
// mapping modes and world transforms); the records it does not know are skipped, as
// are records that would read outside their own bytes.

#include "platform/graphic.h"

#include <functional>

class TMetafile : public TGraphic {
public:
    // Reads and checks the header; the bytes are kept as they are.
    void LoadFromStream(const QByteArray& bytes) override;
    QByteArray SaveToStream() const override;
    // The size in screen pixels (MMWidth at the screen's pixels per inch).
    int Width() const override;
    int Height() const override;
    bool Empty() const override { return data_.isEmpty(); }
    // Plays the records with the picture's frame (an EMF's header frame, a WMF's
    // extent) stretched onto rect; the background is left as it was.
    void Draw(QPainter& painter, const QRect& rect) const override;
    // Drawn over white at Width() x Height(), Format_BGR888.
    QImage ToImage() const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMetafile>(*this); }

    bool Enhanced() const { return enhanced_; }
    // The picture's size in hundredths of a millimetre.
    int MMWidth() const { return mmWidth_; }
    int MMHeight() const { return mmHeight_; }
    const QByteArray& Data() const { return data_; }
    // For a WMF, the rectangle its records draw, in the logical units of its placeable
    // box (or of its window without one): the picture's frame, which Draw stretches onto
    // its rectangle as Windows does. Empty for an EMF and when the records draw nothing.
    QRectF WmfExtent() const;

    // The screen's logical pixels per inch used for Width and Height (96 unless set;
    // the program sets it from its screen).
    static void SetScreenPixelsPerInch(int ppi);
    static int ScreenPixelsPerInch();

private:
    QByteArray data_;
    bool enhanced_ = false;
    int mmWidth_ = 0;
    int mmHeight_ = 0;
};

// While one lives, a metafile being drawn on this thread asks `stop` between records
// now and then (after about a hundredth of a second's work, or some thousands of records)
// and ends its drawing where it is when it says true: printing's cancel, a drag whose
// pointer has moved on. The innermost scope asks; a drawing made while `stop` runs (the
// message loop it may serve paints) does not ask again.
class TMetafileStop {
public:
    explicit TMetafileStop(std::function<bool()> stop);
    ~TMetafileStop();
    TMetafileStop(const TMetafileStop&) = delete;
    TMetafileStop& operator=(const TMetafileStop&) = delete;
    // What the innermost scope's `stop` says; false without one, or while it runs.
    static bool Requested();

private:
    std::function<bool()> stop_;
    TMetafileStop* outer_;
};

enum class TMetafileKind { None, Emf, Wmf, PlaceableWmf };
// What the bytes hold, told by their first bytes.
TMetafileKind MetafileKindOf(const QByteArray& bytes);
// Whether a file beginning with head (at least its first 88 bytes, or the whole file)
// starts as a metafile does: an EMF's header record and signature, or a WMF's
// (placeable) header. Nothing else of the file is asked.
bool MetafileHeadFits(const QByteArray& head);
