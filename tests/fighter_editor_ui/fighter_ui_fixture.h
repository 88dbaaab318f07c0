#pragma once
// Shared set-up of the fighter window tests: an application, a fixture
// catalogue, a scripted prompt, a scratch database, and helpers that drive
// the windows through their controls.
#include "fighter_editor/frmfeq.h"
#include "fighter_editor/frmftr.h"
#include "fighter_editor/updown.h"

#include "fighter_fixture.h"
#include "gui_app.h"
#include "test_support.h"

#include <QPointer>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

class QAbstractButton;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvath::test {

// The fighter fixture catalogue (Clan, tech level 2) with Inner Sphere
// entries after it.
enum EditorWeapon : int16_t {
    kISMediumLaser = kFixtureCount, // energy, 1 t, heat 3, tech level 1
    kISAC5Ammo,                     // ammunition, 1 t
    kISLRM10,                       // missile, 5 t, restriction 3
    kISNavalGun,                    // ballistic, restriction 2: never on a fighter
    kEditorCatalogueCount
};
std::vector<WeaponRec> editorCatalogue();

class FighterWindowTest : public ::testing::Test {
protected:
    FighterWindowTest();
    ~FighterWindowTest() override;

    // A new design as the New Fighter command hands it over, in a shown
    // window set up by the new-fighter road.
    frmFtr* newEditor(int16_t type, int16_t techBase, int16_t techLevel);
    // A copy of a stored design in a shown window filled by the opening road.
    frmFtr* openEditor(const Fighter& stored);

    // An empty database in the scratch directory, open for saves.
    QString createDatabase();

    PromptScope prompts;
    CatalogueScope catalogue{editorCatalogue()};
    ScratchProgramDir dir;
    QPointer<frmFtr> w;
};

// ---- driving controls ----
void click(QAbstractButton* b);
void clickUp(fighterui::UpDown* spin, int times = 1);
void clickDown(fighterui::UpDown* spin, int times = 1);
// Types into a text box as a user would and leaves it, so that its
// correction runs.
void typeInto(QLineEdit* box, const QString& text);
// Selects the tree node with the given key (or text, for a node without
// one); false when there is none.
bool selectNode(QTreeWidget* tree, const QString& keyOrText);
// The texts of a tree: "Location: item, item; Location: item".
QString treeText(const QTreeWidget* tree);
// The live items of the working list.
std::vector<FtrWeaponEntry> items(const Fighter& f, OmniConfig config = std::nullopt);

// Adds a catalogue entry through the equipment page.
void addItem(frmFtr* w, int16_t weaponIdx);
// A drag from the dialog's available list arriving over a location list and
// dropped there, as the windowing system delivers it; the dragged item is the
// available list's selected row.
void dragAndDrop(frmFEQ& dlg, int location);
// Runs the allocation dialog with the given moves, then Done (or Cancel).
struct Drop {
    QString item;  // the available list's row text
    int location;  // 0 Nose .. 3 Rear
};
void allocate(frmFtr* w, const std::vector<Drop>& drops, bool done = true);
// Sets the armor page so that every point is placed: the armor tonnage in
// half tons, then all points on the nose (aerospace: beyond the cockpit's 10).
void armorAllPlaced(frmFtr* w, int halfTons);

} // namespace korvath::test
