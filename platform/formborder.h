#pragma once

// The border a form is designed with, and what it comes to under an X11 window manager:
// the window type, the title-bar buttons the window asks for and, for a border that
// cannot be dragged, a fixed size. Every dialog and tool window takes its border here,
// the support library's too (this unit needs Qt Widgets and nothing else of ours).

#include <QSize>

class QWidget;

enum class TFormBorder {
    bsDialog,       // dialog frame, close button only, not resizable
    bsToolWindow,   // tool-window frame, close button only, not resizable
    bsSizeToolWin,  // tool-window frame, close button only, resizable
    bsSizeable,     // dialog frame, close button only, resizable (a modal window has no use
                    // for the minimise and maximise buttons the class library would add)
};

// Gives the form its border; a fixed border holds the form's present client size.
// Call it before the form is shown: changing a window's type hides it.
void SetFormBorder(QWidget& form, TFormBorder border);

// Sets the client size; under a fixed border the fixed size follows, under a sizeable one
// it is only resized. Forms change their client size from code through this alone.
void SetClientSize(QWidget& form, QSize size);

// An empty caption. The toolkit names a window whose title is empty after the program
// when it hands the title to the window manager; one blank is a title of its own, which
// the title bar shows as nothing.
void SetEmptyCaption(QWidget& form);

// Whether the form's border lets the user resize it.
bool IsSizeableBorder(TFormBorder border);
