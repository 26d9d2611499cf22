// Printing: the print button and the print runner, the support library and help.

#include "form1.h"

#include "settings/modeflags.h"

#include "ui_mainwindow.h"

void TForm1::ConnectPrintCommands() {}

void TForm1::BitBtn1Click() {
    if (!::StartupDone || BringingUpLayers)
        return;
    if (ResizeMode) {
        CancelResizeMode();
        return;
    }
}
