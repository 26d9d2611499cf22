#pragma once
// The document's half of the layer commands: which stored layers lie hidden under the
// working element, bringing them up above it, making the topmost layer the working
// element when the working element is deleted, and the files of a duplicated image. The
// main window's handlers do the window's half around these.

#include "document/elementui.h"
#include "document/layertable.h"
#include "platform/numeric.h"

#include <QRect>
#include <QString>
#include <vector>

// The two hidden-layer tests (setting DownLayerUpMode): 0 a layer wholly inside the
// working element, edges included; 1 a layer overlapping it but not enclosing it.
enum THiddenLayerMode : int { hlContained = 0, hlOverlapping = 1 };

// Whether layer (its ImgX, ImgY, ImgW, ImgH) counts as hidden under the working element's
// rectangle `working` (left, top, width, height) in the mode.
bool IsHiddenLayer(const QRect& working, const TLayer& layer, int mode);
// The mode in force: the setting's, or with Shift held the other one.
int HiddenLayerMode(int setting, bool shift);
// The first used slot (in slot order) hidden under the rectangle, 0 when none.
int FirstHiddenLayer(const TLayerTable& layers, const QRect& working, int mode);
// The used slots hidden under the rectangle, bottom of the z-order first.
std::vector<int> HiddenLayersInZOrder(const TLayerTable& layers, const QRect& working, int mode);

// Brings the layers hidden under `working` up, bottom first: each in turn is made the
// working element, which files the previous one on top of the z-order, so they end above
// every layer that was not hidden, in their own order, the last of them the working
// element. A layer whose source cannot be reopened stays where it is. Returns how many
// came up; -1, with "レイヤー数が上限です。", when every slot is in use (the working
// element would have nowhere to go). PickingUp is set meanwhile; the caller sets
// BringingUpLayers around it.
int BringHiddenLayersUp(TDocument& doc, TElementUi& ui, const QRect& working, int mode);

// Layer n (already taken out of the z-order) becomes the working element in place of the
// working element, which is dropped, not filed. When n's source cannot be reopened the
// opener has said so; n is still picked up at its own place.
void ReplaceWorkingElementByLayer(TDocument& doc, TElementUi& ui, int n);

// How far a duplicate lies right and down from its original, in page pixels.
int DuplicateOffset(Real viewScale);
// The copy of a duplicated image gets the sources of layer n back under the working
// element's names: Img<n>.<ext> for each of jpg, bmp, emf, png, gif that exists, and
// Wz<n>.bmp.
void CopyLayerSourcesToWorkingElement(const QString& workFolder, int n);
