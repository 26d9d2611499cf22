#pragma once
// The whole page rendered at any scale into the work file Sample.bmp: the combined
// preview shows it, and every edit-data file stores it as its page picture. Stored
// layers are drawn bottom to top from their sources, the working element last when it
// is to be shown.

#include "document/layertable.h"
#include "document/textrender.h"
#include "platform/numeric.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// What the page's window holds that the picture needs.
struct TPageRenderInput {
    QString WorkFolder; // ends in "/"
    QSize PagePixels;   // the page model's pixel size at the view scale
    Real ViewScale = 1;
    bool SmoothZoom = true;
    // The working element is drawn (the combined preview is offered).
    bool WithWorkingElement = false;
    // Image1's bounds and, for a text, the text box; page pixels at the view scale.
    QRect WorkingBounds;
    TTextBoxState WorkingText;
};

// The page at scale output pixels per page pixel at view scale 1. A layer coordinate v
// lands at Trunc(scale * (v / ViewScale)). A layer whose source cannot be drawn is left
// out. Raises EOutOfMemory when the page picture cannot be had, and Exception when it
// cannot be written.
QImage RenderPage(TDocument& doc, const TPageRenderInput& input, float scale);
void RenderPageToFile(TDocument& doc, const TPageRenderInput& input, float scale);
