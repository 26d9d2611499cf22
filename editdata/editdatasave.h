#pragma once
// Saving the page to an edit-data file. The file is built whole as Save.dat in the
// work folder from the element files the folder already holds, and only then written
// over the target, through a file beside it that is renamed over the old one: a save
// that fails anywhere leaves the target as it was and reports one error.

#include "document/elementui.h"
#include "document/layertable.h"
#include "editdata/editdataui.h"

#include <QString>
#include <cstdint>

inline const QString SaveOpenFailedMessage =
    QStringLiteral("セーブファイルのオープンに失敗しました");

// The JPEG quality a changed JPEG image is stored at, by the larger side of its source:
// 100 below 1000 pixels down to 30 from 4600.
int RecompressQuality(int largerSide);

// Brings element n (0..102) into a stored form, CgType 0 or 1: with CgRecompress 0 a
// changed JPEG is stored as its bitmap; with 1 a kind 3 stores its Img<n>.jpg of the
// last save, and a kind 2 is encoded anew as Img<n>.jpg (kind 0 when that fails).
// Other kinds and elements are left alone. True when it wrote Img<n>.jpg.
bool RecompressLayerJpeg(TDocument& doc, const QString& workFolder, int n);

// The save to target (the name final, the user asked about replacing it). pageScale:
// the page picture's size, KwdSaveZoom / 100. True when the file was written; the
// document then names it and its kinds of changed JPEGs say which were stored as JPEG.
bool SaveEditData(TDocument& doc, TElementUi& ui, TEditDataUi& edit, const QString& target,
                  float pageScale);

// The name a save-as writes to: ".kwd" added when the name has no extension.
QString SaveAsFileName(const QString& chosen);
