// The mouse on the page: dragging, hit testing, the popup menus, resize mode and the wheel.

#include "form1.h"

#include "ui_mainwindow.h"

void TForm1::ConnectMouseCommands() {}

void TForm1::CancelResizeMode() {}
