#pragma once
// The pictures of the tool buttons, drawn by us as SVG files (app/icons/) and compiled
// into the program. Every button takes its picture from here by name, so that a
// button that changes its duty (the print button while printing) changes its picture
// the same way.
//
// Names: open, print, cancel, ok, rotate-left, rotate-right, reduced-mode, preview, wizard,
// move, font, align-left, align-center, align-right, vertical, edit-background,
// move-up, duplicate, new, delete, figure.

#include <QIcon>
#include <QString>

// The picture of that name at the sizes a button asks for; a null icon for a name that
// has no picture.
QIcon ToolIcon(const QString& name);
