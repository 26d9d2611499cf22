#pragma once
// A drawing kept inside its frame, whatever clipping it sets itself. A metafile's records
// replace the painter's clip or switch clipping off as they go, so a clip set on the
// painter before it plays does not hold; on a picture of the element's size (the page
// view) the picture's edges hold the drawing, but on the printer, the print work bitmap,
// the preview page or the stored page picture nothing would. The drawing is made on a
// device of its own that hands every step on to the target painter, with the frame's
// clip and the clip the drawing set both in force.

#include <QPaintDevice>
#include <QPainter>
#include <QRect>

#include <memory>

class TGraphic;

class TFrameClipEngine;

class TFrameClippedDevice final : public QPaintDevice {
public:
    // `frame` is in the target painter's coordinates as they stand now. The target
    // painter must stay active, and keep its state, while this device is painted on.
    TFrameClippedDevice(QPainter& target, const QRect& frame);
    ~TFrameClippedDevice() override;
    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QPainter& target_;
    std::unique_ptr<TFrameClipEngine> engine_;
};

// Whether a drawing into `frame` on `painter` could reach anything outside the frame: not
// when the frame covers the whole device and the painter neither moves nor clips.
bool FrameLeavesRoomAround(const QPainter& painter, const QRect& frame);

// A picture (a metafile) drawn stretched onto `frame` of the canvas, with nothing of it
// outside the frame; straight onto the canvas where nothing lies around the frame.
void DrawWithinFrame(QPainter& canvas, const TGraphic& graphic, const QRect& frame);
