#pragma once
// The page routines of the main window that every part of the program calls: each works
// on the one main window (Form1) and does nothing while there is none.

// Applies the paper selected in ComboBox3 to the page model and the printable area.
void ApplyPaperSize();
// Redraws PageBackground for the current paper and view scale and resets PageImage to
// it; does nothing while the page could not be set up at start-up.
void BuildPageBackground();
// Rebuilds PageImage from the background and the layers and repaints the page.
void RecomposePage();
