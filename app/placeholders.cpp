#include "placeholders.h"

void OpenImageFile(const QString&) {}
void OpenImageFiles(const QStringList&) {}
void OpenDroppedFiles(const QStringList&) {}

// Until the support library is bound: as if the user changed nothing.
std::int32_t CallSupportLibrary(std::int32_t) { return 1; }

void DrawPreviewWindow() {}
void CreatePreviewWindow() {}
void ShowPreviewWindow() {}
void ReleasePreviewWindow() {}
void FitPreviewToWindow() {}
void UpdateStatusBar() {}
void UpdateSizeCombo() {}
