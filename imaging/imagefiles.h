#pragma once
// Reading picture files into the program's picture objects: the acceptance test that
// runs before anything is opened, the loader that fills the working-image objects (or a
// caller's temporary set of them), the loader into a plain 24-bit bitmap, and the small
// file helpers around them. The reader is chosen by the file name's extension; every
// extension that no built-in reader takes goes to the plug-in picture class TSPIBitmap
// (spigraphic.h), which asks the Susie plug-ins.

#include "platform/bigbitmap.h"
#include "platform/gifimage.h"
#include "platform/jpegimage.h"
#include "platform/metafile.h"
#include "platform/pngimage.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Shows a message to the user (the program's error box). The loaders report through it
// once and return false; their callers only look at the result.
using TReportError = std::function<void(const QString&)>;

// The size of a file in bytes as the folder lists it; 0 when there is no such file (or
// it is no plain file). 64 bits: a picture of several gigabytes is no reason to wrap.
std::int64_t GetFileSizeOf(const QString& fileName);

// Bits per pixel from a BMP file's header (OS/2 core headers included). Missing bytes
// count as 0. Raises EInvalidGraphic when the file cannot be opened.
std::int32_t GetBmpBitCount(const QString& fileName);

// Empties a JPEG object so that it holds no picture and little memory before it is
// reused.
void ReleaseJpegImage(TJPEGImage& jpeg);

// The extension of the file's name (not of its folder) from its last ".", upper-cased:
// ".JPEG"; empty when the name has no ".".
QString FullExtension(const QString& fileName);
// ".JPG", ".JPEG" or ".JPE" as the full extension.
bool IsJpegFileName(const QString& fileName);

// The reader the loaders choose, by the last four characters of the name upper-cased
// (".JPG", "JPEG" and ".JPE" are JPEG).
enum class TReaderKind { Jpeg, Bmp, Gif, Mag, Png, Ico, Wmf, Emf, Other };
TReaderKind ReaderKindOf(const QString& fileName);

// Acceptance test: refuses, with its own message, names beyond the path limit, files of
// 24 bytes or less (a missing file among them), edit-data files (only one can be opened at a time, and never among
// several) and extensions that nothing reads. pluginFilterMasks: each loaded plug-in's
// filter masks ("*.abc;*.abd"), in the plug-in list's order.
bool CanOpenImageFile(const QString& fileName, const QStringList& pluginFilterMasks, const TReportError& report);

// Decodes a loaded JPEG's scan data once at scale (the picture kept) and raises
// EInvalidGraphic when it is truncated or damaged.
void CheckJpegScanData(TJPEGImage& jpeg, TJPEGScale scale);

// The scale a JPEG of the given full size is first drawn from, where the loader's caller
// knows it: the loader checks the scan data by decoding at that scale, so that the
// check's picture is the one drawn and the file is decoded once. Empty: one eighth.
using TJpegDrawingScale = std::function<TJPEGScale(QSize source)>;
// The scale of a JPEG drawn smooth into width x height; none for an empty size.
TJpegDrawingScale DrawingScaleAt(int width, int height);

// Loads a file into the five-object target; any object may be null where the format does
// not need it (a JPEG needs jpeg, every other format bmp). After success: a JPEG is held
// as its bytes in jpeg, its scan data checked (a damaged file fails here, not when it is
// first drawn), with bmp emptied; every other picture is in bmp (transparent kinds
// drawn over white), and gif, png or meta get a copy of a GIF, PNG or metafile. On
// failure the message "<name>は開けません。" has been reported and the objects may hold a
// partial picture: pass temporaries when the caller's own must survive a failure.
bool LoadImageFile(TBigBitmap* bmp, TJPEGImage* jpeg, TMetafile* meta, TPNGObject* png, TGIFImage* gif,
                   const QString& fileName, const TReportError& report, const TJpegDrawingScale& drawingScale = {});

// Loads a file as a 24-bit picture (Format_BGR888), transparent parts over white.
// Failures raise (EInvalidGraphic and the like); nothing is reported here.
QImage LoadImageFileAsBitmap(const QString& fileName);

// "<name without folder>は開けません。", a name too long for a message shortened in its
// middle.
QString CannotOpenMessage(const QString& fileName);
// False for a name longer than the system's path limit: no such file can exist.
bool NameWithinPathLimit(const QString& fileName);
