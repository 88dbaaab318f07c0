// Shows the fighter editor's three pages, its equipment tree at the longest
// catalogue name and the critical-slot dialog for a locked omni fighter in
// its Primary configuration and has each grabbed from the screen. Run by
// scripts/screenshots-fighter.sh under a virtual X server.
//
// Usage: fighter_editor_shots <program dir> <output dir> [grab command]
// The grab command (default "import -window root") gets "-crop", the
// window's geometry and the output file name as its last arguments.
#include "fighter_editor/frmfeq.h"
#include "fighter_editor/frmftr.h"

#include "fighter/fightercopy.h"

#include "core/globals.h"
#include "core/loaders.h"
#include "core/ui/messageboxprompt.h"

#include "screen_grabber.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

using namespace korvath;

namespace {

int16_t weaponNamed(const QString& name)
{
    for (size_t i = 0; i < gWeapons.size(); ++i)
        if (gWeapons[i].Name == name && gWeapons[i].TechBase == 1)
            return static_cast<int16_t>(i);
    std::fprintf(stderr, "no Clan catalogue entry \"%s\"\n", qPrintable(name));
    std::exit(1);
}

// Adds an item and puts it at (location, slot); -1 leaves it unallocated.
void mount(Fighter& f, const char* name, int16_t location, int16_t slot)
{
    f.AddWeapon(weaponNamed(QString::fromLatin1(name)));
    f.UpdateWeaponLocation(static_cast<int16_t>(f.WeaponCount() - 1), location, slot);
}

// A 50-ton Clan omni fighter: lasers in the base, locked; Primary adds long
// range missiles, a targeting computer and a probe still to be placed; Alpha
// an autocannon.
std::unique_ptr<Fighter> omniFighter()
{
    auto f = std::make_unique<Fighter>();
    f->FighterType = ftrtype::Omni;
    f->SetTonnage(50);
    f->SetCruiseSpeed(6);
    f->TechBase = 1;
    f->TechLevel = 2;
    f->Name = QStringLiteral("Skyreaver");
    f->SetEngineType(2);
    f->CalcEngineRating();
    f->SetHeatSinks(14);
    f->SetFuelTonnage(5);
    f->SetArmorTonnage(8);
    const std::pair<int16_t, int16_t> armor[] = {{0, 30}, {1, 24}, {2, 24}, {3, 28}, {5, 12}, {4, 20}};
    for (const auto& [loc, points] : armor)
        f->SetArmorLoc(loc, points);
    mount(*f, "ER Large Laser", 0, 0);
    mount(*f, "ER Medium Laser", 1, 0);
    mount(*f, "ER Medium Laser", 2, 0);
    f->CalcTotalTonnage();
    f->OmniBaseLocked = kTrue;

    f->ChangeOmniConfig(2);
    mount(*f, "Ultra AC/10", 1, 1);
    mount(*f, "Ultra AC/10 Ammo", 0, 1);
    mount(*f, "Ultra AC/10 Ammo", 0, 1);
    f->CalcTotalTonnage();

    f->ChangeOmniConfig(1);
    f->SetTCLocation(3);
    f->SetTCStatus(1);
    mount(*f, "LRM 20", 3, 1);
    mount(*f, "LRM 20 Ammo", 0, 1);
    mount(*f, "LRM 20 Ammo", 0, 1);
    mount(*f, "Active Probe", -1, -1);
    f->CalcTotalTonnage();

    // As the database hands it to the editor: a copy starting on the base.
    auto copy = std::make_unique<Fighter>();
    zRemapFighterObjects(*copy, *f);
    return copy;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <program dir> <output dir> [grab command]\n", argv[0]);
        return 2;
    }
    setProgramDir(QString::fromLocal8Bit(argv[1]));
    test::ScreenGrabber shots(QString::fromLocal8Bit(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    MessageBoxPrompt prompts;
    ScopedPrompt scope(&prompts);
    if (zLoadWeapons() != kTrue) {
        std::fprintf(stderr, "cannot load the weapon catalogue from %s\n", argv[1]);
        return 1;
    }

    auto* w = new frmFtr;
    w->setFighter(omniFighter());
    w->zFillFromFighter();
    w->move(40, 40);
    w->show();
    w->raise();

    const char* pages[] = {"fighter-editor-general.png", "fighter-editor-equipment.png", "fighter-editor-armor.png"};
    for (int page = 0; page < 3; ++page) {
        w->SSTab1->setCurrentIndex(page);
        if (page == 1) {
            w->tvSelEQ->expandAll();
            w->tvAvailEQ->expandItem(w->tvAvailEQ->topLevelItem(0));
        }
        shots.grab(w, QString::fromLatin1(pages[page]));
    }

    // The available tree with the longest catalogue name chosen: whole, the
    // tree scrolling sideways.
    w->SSTab1->setCurrentIndex(1);
    for (int i = 0; i < w->tvAvailEQ->topLevelItemCount(); ++i)
        w->tvAvailEQ->topLevelItem(i)->setExpanded(true);
    QTreeWidgetItem* longest = nullptr;
    for (QTreeWidgetItemIterator it(w->tvAvailEQ); *it; ++it)
        if (!longest || (*it)->text(0).size() > longest->text(0).size())
            longest = *it;
    if (longest) {
        w->tvAvailEQ->setCurrentItem(longest);
        w->tvAvailEQ->scrollToItem(longest, QAbstractItemView::PositionAtCenter);
    }
    shots.grab(w, QStringLiteral("fighter-editor-equipment-longest-name.png"));

    frmFEQ dlg(w);
    dlg.FTR = w->FTR;
    dlg.zReloadData();
    dlg.show();
    dlg.raise();
    if (dlg.LBoxAvail->count() > 0)
        dlg.LBoxAvail->setCurrentRow(0);
    shots.grab(&dlg, QStringLiteral("fighter-allocation.png"));
    dlg.close();

    w->wSaved = kTrue; // close without the save question
    w->close();
    return shots.failures() == 0 ? 0 : 1;
}
