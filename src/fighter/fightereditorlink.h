#pragma once
// What a fighter asks of the editor window that edits it. The fighter editor
// implements this; a fighter without a window (loaded from a database, in a
// print run or a test) has none and simply skips these steps.
#include <QString>
#include <cstdint>
#include <vector>

namespace korvath {

// One item node of the selected-equipment tree: key "w<weapon>-<copy>",
// text "<name> (#<copy>)".
struct SelectedItemNode {
    QString key;
    QString text;
    bool operator==(const SelectedItemNode&) const = default;
};

// One location node ("Not Allocated", "Nose", ... "Internal") with its items
// sorted by text. Locations without items are left out.
struct SelectedLocationNode {
    int16_t location = 0;
    QString text;
    std::vector<SelectedItemNode> items;
    bool operator==(const SelectedLocationNode&) const = default;
};

class FighterEditorLink {
public:
    virtual ~FighterEditorLink() = default;

    // The editor's loading flag: while set, its change handlers pass nothing
    // back to the fighter.
    virtual void setLoading(bool loading) = 0;
    // Fuel spinner value (scrlFuel).
    virtual void setFuelSpinner(int16_t tons) = 0;
    // Heat-sink spinner value (scrlHS).
    virtual void setHeatSinkSpinner(int16_t count) = 0;
    // Shows the targeting-computer box (1 ticked, 0 clear) and location list.
    // Display only: called while the loading flag is set, and the window must
    // not write either value back into the fighter.
    virtual void showTargetingComputer(int16_t checked, int16_t location) = 0;
    // Freezes the chassis controls once the omni base is locked; the
    // targeting-computer controls too when the base has a targeting computer.
    virtual void disableOmniControls(bool baseHasTC) = 0;
    // Rebuilds the selected-equipment tree from these nodes.
    virtual void showSelectedWeapons(const std::vector<SelectedLocationNode>& tree) = 0;
};

} // namespace korvath
