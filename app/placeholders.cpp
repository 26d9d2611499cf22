#include "placeholders.h"

void OpenImageFile(const QString&) {}
void OpenImageFiles(const QStringList&) {}
void OpenDroppedFiles(const QStringList&) {}

void ApplyPaperSize() {}
void BuildPageBackground() {}

void RenderWorkingElement() {}
void RecomposePage() {}
void DrawPreviewWindow() {}
void CreatePreviewWindow() {}
void ShowPreviewWindow() {}
void ReleasePreviewWindow() {}
void FitPreviewToWindow() {}
void UpdateStatusBar() {}
void UpdateSizeCombo() {}
