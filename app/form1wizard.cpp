// The image-organising wizard command.

#include "form1.h"

#include "ui_mainwindow.h"

void TForm1::ConnectWizardCommands() {}
