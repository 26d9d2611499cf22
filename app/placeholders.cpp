#include "placeholders.h"

void DrawPreviewWindow() {}
void CreatePreviewWindow() {}
void ShowPreviewWindow() {}
void ReleasePreviewWindow() {}
void FitPreviewToWindow() {}

void UpdateHiddenLayerMenus() {}
void R10Click() {}
void EndResizeMode() {}
