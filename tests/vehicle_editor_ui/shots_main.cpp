// Shows the vehicle editor's four pages for two sample designs (a tracked
// vehicle with a turret and a V.T.O.L.), the equipment tree at its longest
// catalogue name, the statistics window and both unit lists at their
// smallest size, and has the screen grabbed after each one. Run by scripts/screenshots-vehicle.sh under a virtual X server.
//
// Usage: vehicle_editor_shots <program dir> <output dir> [grab command]
// The grab command (default "import -window root") gets the output file
// name as its last argument.
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/vehicleeditor.h"

#include "vehicle/ui/vehiclestats.h"

#include "database/database.h"
#include "database/ui/unitlistdialog.h"

#include "core/globals.h"
#include "core/loaders.h"
#include "core/ui/messageboxprompt.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>

#include <cstdio>
#include <string>

using namespace korvath;

namespace {

int16_t weaponNamed(const QString& name, int16_t techBase)
{
    for (size_t i = 0; i < gWeapons.size(); ++i)
        if (gWeapons[i].Name == name && gWeapons[i].TechBase == techBase)
            return static_cast<int16_t>(i);
    std::fprintf(stderr, "no catalogue entry \"%s\"\n", qPrintable(name));
    std::exit(1);
}

void mount(Vehicle& v, const QString& name, int16_t loc)
{
    const int16_t n = weaponNamed(name, v.TechBase);
    if (!v.AddWeapon(n))
        std::exit(1);
    const auto items = v.usedItems();
    for (size_t i = items.size(); i-- > 0;) {
        if (items[i].WeaponIdx == n && items[i].Location != loc) {
            v.UpdateWeaponLocation(static_cast<int16_t>(i), loc);
            break;
        }
    }
}

std::unique_ptr<Vehicle> chassis(const QString& name, int16_t type, int16_t tons, int16_t speed, int16_t engine)
{
    auto v = std::make_unique<Vehicle>();
    v->Name = name;
    v->SetTechBase(0);
    v->SetTechLevel(3);
    v->SetType(type);
    v->SetTonnage(tons);
    v->SetCruiseSpeed(speed);
    v->CalcEngineRating();
    v->SetEngineType(engine);
    return v;
}

std::unique_ptr<Vehicle> trackedWithTurret()
{
    auto v = chassis(QStringLiteral("Bulwark Heavy Tank"), 0, 60, 4, 1);
    v->SetTurret(1);
    mount(*v, QStringLiteral("Large Laser"), 4);
    mount(*v, QStringLiteral("LRM 10"), 0);
    mount(*v, QStringLiteral("Medium Laser"), 0);
    mount(*v, QStringLiteral("Medium Laser"), 3);
    mount(*v, QStringLiteral("LRM 10 Ammo"), 99);
    v->SetTargComp(1);
    v->SetTCLocation(99);
    v->SetArmorTonnage(8);
    const std::pair<int16_t, int16_t> armor[] = {{0, 36}, {1, 24}, {2, 24}, {3, 16}, {4, 28}};
    for (const auto& [loc, points] : armor)
        v->SetArmorLoc(loc, points);
    v->CalcTotalTonnage();
    return v;
}

std::unique_ptr<Vehicle> vtol()
{
    auto v = chassis(QStringLiteral("Kestrel Scout"), 3, 25, 9, 1);
    v->SetTurret(1);
    v->SetMastMount(1);
    mount(*v, QStringLiteral("Medium Laser"), 4);
    mount(*v, QStringLiteral("SRM 4"), 0);
    mount(*v, QStringLiteral("SRM 4 Ammo"), 99);
    mount(*v, QStringLiteral("Beagle Active Probe"), 5);
    v->SetSupercharger(1);
    v->SetArmorTonnage(3);
    const std::pair<int16_t, int16_t> armor[] = {{0, 14}, {1, 10}, {2, 10}, {3, 8}, {5, 2}, {4, 4}};
    for (const auto& [loc, points] : armor)
        v->SetArmorLoc(loc, points);
    v->CalcTotalTonnage();
    return v;
}

// Expands a tree and shows the node with the longest name, from the start of
// its line (atEnd: scrolled sideways to its end).
void showLongestName(QTreeWidget* tree, bool atEnd)
{
    // Each category fills as it is opened.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(true);
    QApplication::processEvents();
    QTreeWidgetItem* longest = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (!longest || (*it)->text(0).size() > longest->text(0).size())
            longest = *it;
    if (!longest)
        return;
    tree->setCurrentItem(longest);
    tree->scrollToItem(longest, QAbstractItemView::PositionAtCenter);
    QApplication::processEvents();
    QScrollBar* bar = tree->horizontalScrollBar();
    bar->setValue(atEnd ? bar->maximum() : 0);
}

void settle(int ms)
{
    for (int i = 0; i < ms / 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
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
    if (!zLoadWeapons()) {
        std::fprintf(stderr, "the weapon catalogue did not load\n");
        return 1;
    }
    MessageBoxPrompt messages;
    setPrompt(&messages);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    QStringList grab = argc > 3 ? QString::fromLocal8Bit(argv[3]).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                : QStringList{QStringLiteral("import"), QStringLiteral("-window"), QStringLiteral("root")};

    const std::pair<const char*, std::unique_ptr<Vehicle> (*)()> designs[] = {
        {"tracked-turret", &trackedWithTurret},
        {"vtol", &vtol},
    };
    const char* const pages[] = {"general", "equipment", "armor", "special"};
    int failures = 0;
    auto shoot = [&](const QString& file) {
        QStringList args = grab.mid(1);
        args << file;
        if (QProcess::execute(grab.first(), args) != 0) {
            std::fprintf(stderr, "grabbing %s failed\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    };
    for (const auto& [name, make] : designs) {
        frmVhl* w = zOpenVehicleWindow(make());
        w->move(40, 40);
        w->show();
        w->raise();
        w->activateWindow();
        for (int page = 0; page < 4; ++page) {
            w->SSTab1->setCurrentIndex(page);
            if (page == 1) {
                w->tvAvailEQ->topLevelItem(0)->setExpanded(true);
                w->zExpandSelected();
            }
            settle(400);
            shoot(out.filePath(QStringLiteral("vehicle-%1-%2-%3.png")
                                   .arg(QString::fromLatin1(name))
                                   .arg(page + 1)
                                   .arg(QString::fromLatin1(pages[page]))));
        }
        w->SSTab1->setCurrentIndex(1);
        for (bool atEnd : {false, true}) {
            showLongestName(w->tvAvailEQ, atEnd);
            settle(400);
            shoot(out.filePath(QStringLiteral("vehicle-%1-equipment-longest-name-%2.png")
                                   .arg(QString::fromLatin1(name), atEnd ? QStringLiteral("end") : QStringLiteral("start"))));
        }
        if (std::string(name) == "tracked-turret") {
            frmVStat stats(w);
            stats.vhl = w->vhl.get();
            if (stats.Form_Load()) {
                stats.setModal(false);
                stats.show();
                stats.raise();
                settle(400);
                shoot(out.filePath(QStringLiteral("vehicle-statistics.png")));
                stats.close();
            }
        }
        w->wSaved = kTrue;
        w->close();
        settle(100);
    }

    // Both unit lists at their smallest size, over the sample database.
    if (zDatabase().open(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Korvath.KRD")))) {
        frmVOpen vehicles;
        frmFOpen fighters;
        const std::pair<UnitListDialog*, const char*> lists[] = {{&vehicles, "vehicle-list-minimum.png"},
                                                                  {&fighters, "fighter-list-minimum.png"}};
        for (const auto& [dialog, file] : lists) {
            dialog->setModal(false);
            dialog->show();
            settle(200);
            dialog->resize(dialog->minimumSize());
            dialog->move(40, 40);
            dialog->raise();
            settle(400);
            shoot(out.filePath(QString::fromLatin1(file)));
            dialog->hide();
        }
    } else {
        std::fprintf(stderr, "the sample database did not open\n");
        ++failures;
    }
    setPrompt(nullptr);
    return failures == 0 ? 0 : 1;
}
