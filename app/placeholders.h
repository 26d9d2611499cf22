#pragma once
// Routines and values of parts of the program that are not written yet, called by their
// real names so that start-up and the handlers already run in their final order. Each
// routine does nothing unless noted; each goes when the part that owns it is written.

#include "app/editmodemenus.h"
#include "app/mainstate.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

// Document values beside the layer table.
inline QString CurrentFileName;  // the file most recently asked for as the working element
inline QString EditDataFileName; // the edit-data file the page came from or was saved to
inline std::uint32_t HorizontalEditOptions = 0;
inline std::uint32_t VerticalEditOptions = 0;
inline bool ReloadFromEditData = false; // reloading takes the source from the edit-data file

// Element 0 of the layer table: its kind (0 image, 1 text, 2 figure), its vertical
// writing, and what the edit-mode menus need to know of it. Until the table exists
// the working element is an empty image.
std::int32_t WorkingElementKind();
bool WorkingElementVertical();
TEditModeFacts WorkingElementFacts();

// Opening files.
void OpenImageFile(const QString& fileName);
void OpenImageFiles(const QStringList& fileNames);
void OpenDroppedFiles(const QStringList& fileNames);

// The picture-format registry.
void RegisterFileFormat(const QString& extension, const QString& description);

// Paper list, page model and printer. ParsePaperEntry parses as the paper list does, so
// that start-up never mistakes a good stored paper for a broken one.
TPaper ParsePaperEntry(const QString& entry);
void ApplyPaperSize();
void BuildPageBackground();
// The page model's pixel size: A4 at 96 pixels per inch until the model exists.
QSize PageModelPixelSize();

// Print sizes and the size list.
std::int32_t PercentToDpi(std::int32_t percent);
std::int32_t DpiToPercent(std::int32_t dpi);

// Page, preview window, reduced mode, status bar.
void RenderWorkingElement();
void RecomposePage();
void DrawPreviewWindow();
void CreatePreviewWindow();
void ReleasePreviewWindow();
void FitPreviewToWindow();
void UpdateStatusBar();
