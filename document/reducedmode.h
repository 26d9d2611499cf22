#pragma once
// Reduced mode shows the page at half scale. Every layer's geometry is held at the view
// scale, so a switch rescales every layer and draws every layer picture again at the new
// scale. Halving truncates toward zero; doubling puts a position at 2v + 1, so that a
// position survives a round trip whatever its parity.

#include "document/layertable.h"
#include "document/textrender.h"
#include "platform/numeric.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <stdexcept>
#include <vector>

// x div 2, y div 2, w div 2, h div 2.
QRect ReducedGeometry(const QRect& r);
// 2x + 1, 2y + 1, 2w, 2h.
QRect RestoredGeometry(const QRect& r);

// A layer's new picture, kept until every layer has one so that a failed switch changes
// no work file.
struct TRescaledLayer {
    int Slot = 0;
    QImage Picture;
};

struct TRescaleContext {
    QString WorkFolder;
    Real ViewScale = 1;         // the scale switched to
    QSize PagePixels;           // the page model's pixel size at that scale
    bool Reducing = true;       // towards 0.5
};

// A work file that could not be read during the switch: the name is the file's.
class ERescaleSource : public std::runtime_error {
public:
    explicit ERescaleSource(QString fileName)
        : std::runtime_error("cannot read a layer picture"), FileName(std::move(fileName)) {}
    QString FileName;
};

// Sets every used layer's geometry for the new scale (in z-order) and draws its
// picture over pageImage, which holds the new background on entry and the layers
// composed so far as the walk goes on. On a picture that cannot be read every layer's
// geometry is put back as it was and ERescaleSource is raised; pageImage is then of no
// use. Nothing is written to the work folder: the caller saves the pictures as Hs<n>.bmp
// once every layer has one. A layer with an empty side has none, and is left out.
std::vector<TRescaledLayer> RescaleLayers(TDocument& doc, QImage& pageImage, const TRescaleContext& context);

// Saves each picture as its layer's Hs<n>.bmp, all of them or none: false when one
// could not be written, every Hs<n>.bmp then as it was.
bool SaveRescaledLayers(const std::vector<TRescaledLayer>& layers, const QString& workFolder);

// The switch of every layer: RescaleLayers, then SaveRescaledLayers. False when a
// picture could not be written; every layer's geometry and work file are then as they
// were. Raises ERescaleSource as RescaleLayers.
bool SwitchLayersToScale(TDocument& doc, QImage& pageImage, const TRescaleContext& context);
