#include "placeholders.h"

// Until the support library is bound: as if the user changed nothing.
std::int32_t CallSupportLibrary(std::int32_t) { return 1; }

void DrawPreviewWindow() {}
void CreatePreviewWindow() {}
void ShowPreviewWindow() {}
void ReleasePreviewWindow() {}
void FitPreviewToWindow() {}

void UpdateHiddenLayerMenus() {}
void TateBtnClick() {}
void EndResizeMode() {}
