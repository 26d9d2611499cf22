#pragma once
// The preview window's routines that every part of the program calls after it changed
// the page. Each works on the one main window (Form1) and does nothing while there is
// none or while there is no preview window.

// Creates the preview window, hidden (once, while the main window is created).
void CreatePreviewWindow();
// Shows it (end of start-up).
void ShowPreviewWindow();
// Destroys it; its geometry is written to the settings.
void ReleasePreviewWindow();
// Sizes the preview's page picture for the window and redraws it.
void FitPreviewToWindow();
// Redraws the preview from the layers and the working element.
void DrawPreviewWindow();
