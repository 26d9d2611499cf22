/*
 * Turns the per-mode menu table and the document's facts into an ordered list of menu changes. For
 * modes 0 to 2, each table cell other than Same becomes one change for every item in its row.
 * Image mode then appends further changes that depend on the document, and every mode ends with
 * Save1 and Save2. Because the main window applies the list in order and a later change wins, the
 * appended image steps override the table, and FinalState replays that same rule.
 */
#include "editmodemenus.h"

#include "document/reload.h"

namespace {

using P = TMenuProperty;
using S = TMenuState;

// Built once on first use and kept for the program's life, so the string_views in Items and the
// span from EditModeMenuTable stay valid.
const std::vector<TEditModeRow>& table() {
    static const std::vector<TEditModeRow> rows{
        {{"Z1"}, P::Visible, {S::Hidden, S::Shown, S::Shown}},
        {{"R1"}, P::Visible, {S::Hidden, S::Shown, S::Hidden}},
        {{"E3"}, P::Visible, {S::Hidden, S::Hidden, S::Shown}},
        {{"N4"}, P::Visible, {S::Hidden, S::Shown, S::Shown}},
        {{"U1", "U2", "N31", "C2", "B1", "N6", "M1", "O2", "N7", "G1", "N5", "N9"},
         P::Visible, {S::Hidden, S::Shown, S::Hidden}},
        {{"SpeedButton1", "SpeedButton2"}, P::Enabled, {S::Off, S::On, S::Off}},
        {{"N11", "M2", "F3", "N13", "G3", "B4"}, P::Visible, {S::Shown, S::Hidden, S::Hidden}},
        {{"Copy1", "I2", "Paste1"}, P::Visible, {S::Hidden, S::Shown, S::Hidden}},
        {{"N14"}, P::Visible, {S::Hidden, S::Hidden, S::Hidden}},
        {{"Delete5"}, P::Visible, {S::Hidden, S::Shown, S::Shown}},
        {{"Cut2", "Copy3", "Paste3", "Delete4", "N17", "A4", "N27", "E4"},
         P::Visible, {S::Shown, S::Hidden, S::Hidden}},
        {{"S3", "V3", "V4"}, P::Enabled, {S::On, S::Same, S::On}},
        {{"U1", "U2"}, P::Enabled, {S::Off, S::Same, S::Off}},
        {{"ComboBox1"}, P::Enabled, {S::Off, S::On, S::Off}},
        {{"ReLoad1"}, P::Enabled, {S::Off, S::Same, S::Off}},
        {{"R5", "R8", "N41"}, P::Enabled, {S::On, S::Same, S::On}},
        {{"N40"}, P::Enabled, {S::OnWhenImageLayer, S::Same, S::OnWhenImageLayer}},
        {{"Z1"}, P::Enabled, {S::Same, S::Same, S::On}},
        {{"W2"}, P::Visible, {S::Same, S::Shown, S::Hidden}},
        {{"E5", "Z3"}, P::Visible, {S::Same, S::Hidden, S::Shown}},
        {{"N15", "O4", "R7", "N21", "Z2", "R6", "N19", "N20"}, P::Visible, {S::Same, S::Shown, S::Hidden}},
        {{"N26"}, P::Visible, {S::Same, S::Shown, S::Shown}},
        {{"K2"}, P::Visible, {S::Same, S::Hidden, S::Shown}},
    };
    return rows;
}

// Appends one change per item with the same value, without merging duplicates; precedence comes
// only from position in the list.
void set(TEditModePlan& plan, std::initializer_list<std::string_view> items, P property, bool value) {
    for (std::string_view item : items)
        plan.Changes.push_back({item, property, value});
}

} // namespace

std::span<const TEditModeRow> EditModeMenuTable() { return table(); }

TEditModePlan PlanEditModeMenus(int mode, const TEditModeFacts& facts) {
    TEditModePlan plan;
    // Any other mode skips the table and the glyph, and also the image steps below, leaving only
    // the Save change.
    if (mode >= EditModeText && mode <= EditModeFigure) {
        for (const TEditModeRow& row : table()) {
            const TMenuState state = row.ByMode[static_cast<std::size_t>(mode)];
            if (state == S::Same)
                continue;
            // Hidden and Off give false. OnWhenImageLayer gives true only when a stored layer is
            // an image; for example, N40 in text mode with no image layer ends disabled.
            const bool value = state == S::Shown || state == S::On ||
                               (state == S::OnWhenImageLayer && facts.ImageLayerExists);
            for (std::string_view item : row.Items)
                plan.Changes.push_back({item, row.Property, value});
        }
        // Image mode leaves the glyph empty, which means the back button keeps its picture.
        if (mode == EditModeText)
            plan.BackBtnGlyph = "TINCLCHANGE";
        else if (mode == EditModeFigure)
            plan.BackBtnGlyph = "TINMOVEUP";
    }

    // These steps come after the table, so any item they name overrides the table's value for that
    // item.
    if (mode == EditModeImage) {
        if (facts.DocumentLoaded)
            set(plan, {"R5", "ReLoad1", "N40", "N41", "Copy1", "I2", "S3", "V3", "V4", "Z1", "R1", "C2", "B1", "N6",
                       "M1", "O2", "G1", "N5", "R8"},
                P::Enabled, true);
        else
            set(plan, {"ReLoad1"}, P::Enabled, false);

        // No rotation and no colour correction for sources drawn with transparency.
        if (facts.TransparentSource) {
            set(plan, {"R1", "N4", "U1", "N31", "C2", "B1", "N6", "M1", "O2", "N7", "G1", "N5", "R6", "N20"},
                P::Visible, false);
            set(plan, {"SpeedButton1", "SpeedButton2"}, P::Enabled, false);
        }

        set(plan, {"ReLoad1", "R7"}, P::Enabled, false);
        // ReLoad1 is first enabled when a document is loaded, then disabled, then enabled again
        // only if a reload source exists. Its final state therefore follows the reload choice
        // alone.
        const TReloadFacts reload{facts.FileName0, facts.FileName0Exists, facts.EditDataFileName,
                                  facts.EditDataReloadable};
        if (ChooseReloadSource(reload) != TReloadSource::None)
            set(plan, {"ReLoad1", "R7"}, P::Enabled, true);
    }

    set(plan, {"Save1", "Save2"}, P::Enabled, !facts.EditDataFileName.isEmpty());
    return plan;
}

// Scans the whole list and keeps the last match, mirroring the apply order; returns nullopt when
// the plan never touches the item.
std::optional<bool> FinalState(const TEditModePlan& plan, std::string_view item, TMenuProperty property) {
    std::optional<bool> state;
    for (const TMenuChange& change : plan.Changes)
        if (change.Item == item && change.Property == property)
            state = change.Value;
    return state;
}
