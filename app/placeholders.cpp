#include "placeholders.h"

#include "app/form1.h"
#include "document/opening.h"
#include "platform/paths.h"

void UpdateHiddenLayerMenus() {}
void R10Click() {}

bool ReLoad1Click() {
    if (!Form1)
        return false;
    TDocument& doc = Form1->Document();
    const QString file = doc.Layers[0].FileName;
    if (file.isEmpty() || !FileExists(file)) {
        ShowError(QStringLiteral("読込みﾌｧｲﾙが存在しません。"));
        return false;
    }
    doc.ElementCaption.clear();
    doc.Reloading = 1;
    const bool opened = OpenImageFile(doc, *Form1, file);
    doc.Reloading = 0;
    return opened;
}

void E3Click() {}
