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

class QImage;
class QLabel;
class QWidget;

// Renders the working element into its view Image1 at the view's size; with
// makeThumbnail also its thumbnail. Does nothing while a pick-up opens the element or
// layers are being brought up.
void RenderWorkingElement(bool makeThumbnail = false);
// Hands the working element's view picture to Image1 as it is: converted to the screen's
// format the pixmap would be another picture, a third larger, beside it. Every picture
// Image1 shows goes through here, so what it shows is alike whichever way it came.
void ShowOnImage1(QLabel* image1, QImage&& picture);
// After an image operation or an undo step: the working element rendered again with its
// thumbnail and placed again by the position list; nothing while an undo step reopens it.
void RefreshWorkingElement();
// Draws the working element at view's bounds into PageDisplay and shows that in the page
// box (while it is moved or resized), then gives view the visibility asked for.
void DrawWorkingElementOnPage(QWidget* view, bool visible);
