// Edit data: saving the page to a .kwd file and loading it back.

#include "form1.h"

#include "ui_mainwindow.h"

void TForm1::ConnectEditDataCommands() {}
