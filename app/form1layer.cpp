// Layer commands: new text and figure layers, duplicate, delete, hidden layers.

#include "form1.h"

#include "ui_mainwindow.h"

void TForm1::ConnectLayerCommands() {}
