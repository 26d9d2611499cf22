#pragma once
// Applying the wizard's rectangles to the image layers once the dialog is closed with
// OK: each layer takes its new place and size, is drawn again from its source at that
// size, and its work files follow.

#include "document/layertable.h"
#include "imaging/imagefiles.h"
#include "platform/numeric.h"
#include "wizard/wizardlayout.h"

#include <QImage>
#include <QRect>
#include <QString>

// An element's wizard rectangle at the view scale (truncated); width and height never
// below one pixel, so that halving in reduced mode leaves something to draw.
QRect WizardPlacedRect(const TWizardElement& element, Real viewScale);

struct TWizardApplySettings {
    QString WorkFolder;
    bool SmoothZoom = true;
    Real ViewScale = 1;
};

// Layer n (1..102) takes its rectangle and stretchText as its size text. A plain image
// is drawn from its source at its size for view scale 1, saved as <n>.bmp and reduced
// for the view scale; a metafile, PNG or GIF source is drawn over the part of pageImage
// beneath its new place. The framed picture goes onto pageImage and into Hs<n>.bmp, and
// the layer's preview picture is marked stale. A source that cannot be read is reported
// through report and raises EInvalidGraphic; the layer's geometry is then already set.
void ApplyWizardRectToLayer(TDocument& doc, QImage& pageImage, const TWizardElement& element, int n,
                            const QString& stretchText, const TWizardApplySettings& settings,
                            const TReportError& report);
