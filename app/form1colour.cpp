// Colour operations, flips and rotation, the colour-correction dialog and the undo items.

#include "form1.h"

#include "ui_mainwindow.h"

void TForm1::ConnectColourCommands() {}
