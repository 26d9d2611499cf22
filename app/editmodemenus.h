#pragma once
// Which menu items, tool buttons and combos of the main window are shown or enabled in
// each edit mode. The per-mode table is data; PlanEditModeMenus turns it and the
// document's state into the list of changes the main window applies in order.

#include <QString>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Edit modes: note the order differs from TLayerKind.
enum TEditMode : int { EditModeText = 0, EditModeImage = 1, EditModeFigure = 2 };

enum class TMenuProperty : unsigned char { Visible, Enabled };

enum class TMenuState : unsigned char {
    Same,            // left as it is
    Shown,
    Hidden,
    On,
    Off,
    OnWhenImageLayer // enabled exactly when some stored layer is an image
};

struct TEditModeRow {
    std::vector<std::string_view> Items; // component names
    TMenuProperty Property;
    std::array<TMenuState, 3> ByMode;    // text, image, figure
};

std::span<const TEditModeRow> EditModeMenuTable();

// What the image mode's further steps and the reload rule need to know.
struct TEditModeFacts {
    bool DocumentLoaded = false;
    bool TransparentSource = false; // MetaData, HsPng or HsGif of element 0
    bool ImageLayerExists = false;  // some stored layer (Existence 1) is of image kind
    QString FileName0;              // FileName of element 0
    bool FileName0Exists = false;
    QString EditDataFileName;
    bool EditDataReloadable = false; // the edit-data file exists and its SaveVer is above 1
};

struct TMenuChange {
    std::string_view Item;
    TMenuProperty Property;
    bool Value;
    bool operator==(const TMenuChange&) const = default;
};

struct TEditModePlan {
    std::vector<TMenuChange> Changes; // apply in order: a later change wins
    std::string_view BackBtnGlyph;     // resource name, empty = unchanged
};

TEditModePlan PlanEditModeMenus(int mode, const TEditModeFacts& facts);

// The state an item ends with after the plan, when the plan touches it.
std::optional<bool> FinalState(const TEditModePlan& plan, std::string_view item, TMenuProperty property);
