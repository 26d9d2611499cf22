#pragma once
// The image operations on the working element: the colour operations, mirror, flip and
// the two rotations run on its 24-bit picture, with the bookkeeping around the pixels
// (the JPEG decoded first, the source's kind and work files, the progress caption, the
// re-rendering and ImageModified), and the orientation record (TCornerMap) that lets a
// restored undo step be turned into the element's current orientation.

#include "document/elementui.h"
#include "document/layertable.h"
#include "imaging/colourops.h"

#include <vector>

// The corner map after the operation: mirror, flip, rotation by 90 or 270 turn it, the
// colour operations leave it.
TCornerMap TurnedCorners(const TCornerMap& corners, TImageOperation op);

// The mirrors, flips and rotations, in order, that turn a picture recorded in
// orientation `recorded` into orientation `current`. Both must be reachable from
// (0, 1, 2, 3), as every corner map of an element is.
std::vector<TImageOperation> OrientationCommands(const TCornerMap& recorded, const TCornerMap& current);

// Applies one operation to the working element's picture. Nothing happens for a text
// or figure element, a metafile, PNG or GIF source, or when there is no working element.
// An undecoded JPEG is decoded into a new picture first. The source's kind changes and
// Img0.jpg is deleted only once the operation has succeeded; a picture that cannot be
// decoded or a result that cannot be allocated is reported once and leaves the element
// as it was. Returns true when the operation ran to its end (ImageModified is then 1).
bool ApplyImageOperation(TDocument& doc, TElementUi& ui, TImageOperation op, const TColourParams& params = {});

// Mirror, flip or rotation of the working element: the operation, then the corner map
// turned to match, unless an undo step is being restored (its turns only bring the
// restored pixels into the orientation the map already records).
bool TurnWorkingImage(TDocument& doc, TElementUi& ui, TImageOperation op);
