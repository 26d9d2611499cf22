#pragma once
// Routines of parts of the program that are not written yet, called by their real
// names so that start-up and the handlers already run in their final order. Each does
// nothing and goes when the part that owns it is written.

#include <QString>
#include <QStringList>

// Reloading takes the source from the edit-data file (set by the edit-mode menus).
inline bool ReloadFromEditData = false;

// Opening files.
void OpenImageFile(const QString& fileName);
void OpenImageFiles(const QStringList& fileNames);
void OpenDroppedFiles(const QStringList& fileNames);

// Paper and page background.
void ApplyPaperSize();
void BuildPageBackground();

// The page, the preview window and the status bar.
void RenderWorkingElement();
void RecomposePage();
void DrawPreviewWindow();
void CreatePreviewWindow();
void ShowPreviewWindow();
void ReleasePreviewWindow();
void FitPreviewToWindow();
void UpdateStatusBar();
void UpdateSizeCombo();
