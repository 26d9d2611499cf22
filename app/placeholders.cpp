#include "placeholders.h"

void ApplyPaperSize() {}
void BuildPageBackground() {}

void RenderWorkingElement() {}
void RecomposePage() {}
void DrawPreviewWindow() {}
void CreatePreviewWindow() {}
void ShowPreviewWindow() {}
void ReleasePreviewWindow() {}
void FitPreviewToWindow() {}

void UpdateHiddenLayerMenus() {}
void R10Click() {}
void EndResizeMode() {}
