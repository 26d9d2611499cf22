#include "document/frameclip.h"

#include "platform/graphic.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QRegion>

#include <vector>

// Keeps what the drawing's painter says of its state, and brings the target painter to
// it before each step: the frame's clip and the drawing's own clips in the target's
// coordinates, its transform on top of the target's, its pen, brush, font and modes.
class TFrameClipEngine final : public QPaintEngine {
public:
    TFrameClipEngine(QPainter& target, const QRect& frame)
        : QPaintEngine(QPaintEngine::AllFeatures), target_(target), frame_(frame) {}

    bool begin(QPaintDevice*) override {
        // This save is matched by the last restore in end. The target's transform and whether it
        // was already clipped are recorded as the base that every sync starts from.
        target_.save();
        base_ = target_.worldTransform();
        targetClipped_ = target_.hasClipping();
        clipsSet_ = false;
        return true;
    }

    bool end() override {
        // The nested clip save is undone first and the save from begin last, in the reverse order
        // of their saves.
        if (clipsSet_)
            target_.restore();
        clipsSet_ = false;
        target_.restore();
        return true;
    }

    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override {
        // State is only recorded here and applied later by sync before the next primitive.
        const DirtyFlags f = s.state();
        if (f & DirtyPen)
            pen_ = s.pen();
        if (f & DirtyBrush)
            brush_ = s.brush();
        if (f & DirtyBrushOrigin)
            brushOrigin_ = s.brushOrigin();
        if (f & DirtyBackground)
            background_ = s.backgroundBrush();
        if (f & DirtyBackgroundMode)
            backgroundMode_ = s.backgroundMode();
        if (f & DirtyFont)
            font_ = s.font();
        if (f & DirtyTransform)
            transform_ = s.transform();
        if (f & DirtyHints)
            hints_ = s.renderHints();
        if (f & DirtyCompositionMode)
            composition_ = s.compositionMode();
        if (f & DirtyOpacity)
            opacity_ = s.opacity();
        // A clip is given in the coordinates of the transform that stands with it.
        if (f & DirtyClipPath)
            clip(s.clipOperation(), s.transform().map(s.clipPath()));
        if (f & DirtyClipRegion) {
            QPainterPath path;
            // A region is turned into a path and mapped like a clip path, so both kinds are kept
            // in the same list.
            path.addRegion(s.clipRegion());
            clip(s.clipOperation(), s.transform().map(path));
        }
        if (f & DirtyClipEnabled)
            clipEnabled_ = s.isClipEnabled();
        // Any change at all marks the whole state for replay.
        stateChanged_ = true;
    }

    void drawRects(const QRectF* rects, int count) override {
        sync();
        target_.drawRects(rects, count);
    }
    void drawLines(const QLineF* lines, int count) override {
        sync();
        target_.drawLines(lines, count);
    }
    void drawEllipse(const QRectF& r) override {
        sync();
        target_.drawEllipse(r);
    }
    void drawPath(const QPainterPath& path) override {
        sync();
        target_.drawPath(path);
    }
    void drawPoints(const QPointF* points, int count) override {
        sync();
        target_.drawPoints(points, count);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        sync();
        // Each polygon mode is passed to the QPainter call that draws the same thing.
        switch (mode) {
        case PolylineMode: target_.drawPolyline(points, count); break;
        case ConvexMode: target_.drawConvexPolygon(points, count); break;
        case WindingMode: target_.drawPolygon(points, count, Qt::WindingFill); break;
        case OddEvenMode: target_.drawPolygon(points, count, Qt::OddEvenFill); break;
        }
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& source) override {
        sync();
        target_.drawPixmap(r, pixmap, source);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pixmap, const QPointF& offset) override {
        sync();
        target_.drawTiledPixmap(r, pixmap, offset);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override {
        sync();
        target_.drawImage(r, image, source, flags);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        sync();
        target_.drawTextItem(p, item);
    }

private:
    void clip(Qt::ClipOperation operation, const QPainterPath& path) {
        // Example: a ReplaceClip with A followed by an IntersectClip with B leaves {A, B}, and
        // sync intersects both with the frame.
        if (operation == Qt::NoClip) {
            clips_.clear();
            clipEnabled_ = false;
            return;
        }
        if (operation == Qt::ReplaceClip)
            clips_.clear();
        clips_.push_back(path);
        clipEnabled_ = true;
    }

    void sync() {
        // The drawing sets its clip again before each of its steps, mostly to what it was.
        const std::vector<QPainterPath>& wanted = clipEnabled_ ? clips_ : none_;
        // The clip save is rebuilt only when the wanted clips differ from those in force.
        // Restoring it also drops pen, transform and the rest, so stateChanged_ is set to replay
        // them.
        if (!clipsSet_ || wanted != setClips_) {
            if (clipsSet_)
                target_.restore();
            target_.save();
            clipsSet_ = true;
            // The frame and the recorded paths are already in the target's coordinates, so they
            // are set under the base transform alone.
            target_.setWorldTransform(base_);
            // An existing clip on the target is kept by intersecting with it; otherwise the frame
            // replaces any clip.
            target_.setClipRect(frame_, targetClipped_ ? Qt::IntersectClip : Qt::ReplaceClip);
            for (const QPainterPath& path : wanted)
                target_.setClipPath(path, Qt::IntersectClip);
            setClips_ = wanted;
            stateChanged_ = true;
        }
        if (!stateChanged_)
            return;
        // The drawing's own transform is applied first, then the target's base.
        target_.setWorldTransform(transform_ * base_);
        target_.setPen(pen_);
        target_.setBrush(brush_);
        target_.setBrushOrigin(brushOrigin_);
        target_.setBackground(background_);
        target_.setBackgroundMode(backgroundMode_);
        target_.setFont(font_);
        // setRenderHints with true only adds hints, so all of them are cleared first to leave
        // exactly the recorded set.
        target_.setRenderHints(target_.renderHints(), false);
        target_.setRenderHints(hints_, true);
        target_.setCompositionMode(composition_);
        target_.setOpacity(opacity_);
        stateChanged_ = false;
    }

    QPainter& target_;
    const QRect frame_;
    QTransform base_;
    bool targetClipped_ = false;
    bool clipsSet_ = false;  // a save of the target holds the clips below
    bool stateChanged_ = true;
    std::vector<QPainterPath> clips_, setClips_;
    // Stands for the clip list while clipping is off, so it can be compared with setClips_ like
    // any other list.
    const std::vector<QPainterPath> none_;
    bool clipEnabled_ = false;

    QPen pen_;
    QBrush brush_;
    QPointF brushOrigin_;
    QBrush background_;
    Qt::BGMode backgroundMode_ = Qt::TransparentMode;
    QFont font_;
    QTransform transform_;
    QPainter::RenderHints hints_;
    QPainter::CompositionMode composition_ = QPainter::CompositionMode_SourceOver;
    qreal opacity_ = 1;
};

TFrameClippedDevice::TFrameClippedDevice(QPainter& target, const QRect& frame)
    : target_(target), engine_(std::make_unique<TFrameClipEngine>(target, frame)) {}

TFrameClippedDevice::~TFrameClippedDevice() = default;

QPaintEngine* TFrameClippedDevice::paintEngine() const { return engine_.get(); }

// The drawing sees the target device's size, resolution and pixel ratio, so it lays itself out as
// it would on the target.
int TFrameClippedDevice::metric(PaintDeviceMetric metric) const {
    const QPaintDevice* d = target_.device();
    switch (metric) {
    case PdmWidth: return d->width();
    case PdmHeight: return d->height();
    case PdmWidthMM: return d->widthMM();
    case PdmHeightMM: return d->heightMM();
    case PdmNumColors: return d->colorCount();
    case PdmDepth: return d->depth();
    case PdmDpiX: return d->logicalDpiX();
    case PdmDpiY: return d->logicalDpiY();
    case PdmPhysicalDpiX: return d->physicalDpiX();
    case PdmPhysicalDpiY: return d->physicalDpiY();
    case PdmDevicePixelRatio: return static_cast<int>(d->devicePixelRatio());
    // The scaled ratio is multiplied by devicePixelRatioFScale, which is how Qt expects that
    // metric to be reported.
    case PdmDevicePixelRatioScaled: return static_cast<int>(d->devicePixelRatio() * devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

bool FrameLeavesRoomAround(const QPainter& painter, const QRect& frame) {
    const QPaintDevice* d = painter.device();
    return d == nullptr || painter.hasClipping() || !painter.worldTransform().isIdentity() ||
           !frame.contains(QRect(0, 0, d->width(), d->height()));
}

void DrawWithinFrame(QPainter& canvas, const TGraphic& graphic, const QRect& frame) {
    if (!FrameLeavesRoomAround(canvas, frame)) {
        graphic.Draw(canvas, frame);
        return;
    }
    TFrameClippedDevice clipped(canvas, frame);
    // Declared after clipped, so the painter is destroyed first and ends the engine while the
    // device still exists. The hints and composition mode are copied so the drawing starts with
    // the canvas's own.
    QPainter painter(&clipped);
    painter.setRenderHints(canvas.renderHints());
    painter.setCompositionMode(canvas.compositionMode());
    graphic.Draw(painter, frame);
}
