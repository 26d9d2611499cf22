#pragma once
// The delete-all command ("すべて削除(&D)"), which also starts every new document: at
// start-up, before an edit-data file is loaded and when the last element is deleted.

#include "settings/appfolders.h"
#include "document/documentui.h"
#include "document/layertable.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// What the command takes from the program's settings.
struct TDeleteAllSettings {
    std::int32_t CgScale = 0;                     // print unit: 0 percent, 1 dpi
    QString CgDefaultSize = QStringLiteral("100%"); // already in the unit in force
    const TAppFolders* Folders = nullptr;         // whose work folders are emptied;
                                                  // null = the program's own
};

// The menu items that stay disabled until an element exists again.
QStringList DeleteAllDisabledMenuItems();

// Frees every slot, clears the working element, the attributes, orientations and undo
// rows, empties the work folders and resets the window through ui. Leaves the layers'
// positions, kinds, geometry, names and texts as they were: free slots are never drawn,
// hit or saved.
void DeleteAll(TDocument& doc, TDocumentUi& ui, const TDeleteAllSettings& settings);
