// Shows the vehicle editor's four pages for two sample designs (a tracked
// vehicle with a turret and a V.T.O.L.), the equipment tree at its longest
// catalogue name, the statistics window and both unit lists at their
// smallest size, and Print Vehicle open over its editor below the main window,
// and has the screen grabbed after each one. Run by
// scripts/screenshots-vehicle.sh under a virtual X server with a window
// manager. It also prints which window the window manager gives the focus
// to after the editor's commands that show a window and close it again
// ("focus after ...: <window title>").
//
// Usage: vehicle_editor_shots <program dir> <output dir> [grab command]
// The grab command (default "import -window root") gets the output file
// name as its last argument.
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/vehicleeditor.h"

#include "vehicle/ui/vehiclestats.h"

#include "database/database.h"
#include "database/ui/mainwindow.h"
#include "database/ui/unitlistdialog.h"

#include "fighter/fighter.h"
#include "fighter/fightercopy.h"
#include "fighter_editor/frmftr.h"

#include "printing/ui/frmpvhl.h"
#include "printing/ui/printdialogs.h"
#include "printing/ui/registerprinting.h"
#include "printing/ui/vehicleprint.h"

#include "core/globals.h"
#include "core/loaders.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/weapondata.h"
#include "core/ui/widgetindicators.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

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
#include <functional>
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

// Runs act on the next modal window of type T once it is open.
template <class T>
void whenModal(std::function<void(T*)> act)
{
    QTimer::singleShot(100, [act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            settle(300);
            act(w);
        } else {
            whenModal<T>(act);
        }
    });
}

// The title of the window the window manager has made active.
QString activeWindowTitle()
{
    settle(500);
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Each command starts from its editor, active.
void activate(QWidget* w)
{
    w->raise();
    w->activateWindow();
    settle(400);
}

void reportFocus(const char* after, const QWidget* expected)
{
    const QString title = activeWindowTitle();
    std::printf("focus after %s: %s (%s)\n", after, qPrintable(title),
                title == expected->windowTitle() ? "its editor" : "NOT its editor");
}

// Answers the system print dialog and the file name question with files in
// a folder of its own, so that the sheets print without a printer.
struct PdfOnly : printing::PrintDialogs {
    QTemporaryDir dir;
    std::optional<printing::SystemPrintChoice> systemPrintDialog(QWidget*, const QString&) override
    {
        return printing::SystemPrintChoice{QString(), dir.filePath(QStringLiteral("fighter.pdf"))};
    }
    QString pdfFileName(QWidget*, const QString&) override { return dir.filePath(QStringLiteral("vehicle.pdf")); }
};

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
    if (zDatabase().open(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("sample/Korvath.KRD")))) {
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
    gOpenDBFile.clear();

    // Print Vehicle over its editor, the main window above both, as the
    // program shows them; then where the focus goes after the editor's
    // commands.
    {
        frmMain main;
        printing::registerPrinting(main);
        main.move(0, 0);
        main.show();
        // The sheets need the pictures and the armor and structure tables.
        zCheckFiles();
        zLoadArmor();
        zLoadInternal();
        PdfOnly pdf;
        printing::setPrintDialogs(&pdf);
        setIndicators(&widgetIndicators());

        frmVhl* w = zOpenVehicleWindow(trackedWithTurret());
        w->move(300, 260);
        w->wSaved = kTrue;
        w->setWindowTitle(w->vhl->Name);
        w->show();
        w->raise();
        w->activateWindow();
        settle(400);

        whenModal<printing::frmPVhl>([&](printing::frmPVhl* d) {
            shoot(out.filePath(QStringLiteral("vehicle-print-dialog-over-editor.png")));
            const QPoint off = d->frameGeometry().center() - w->frameGeometry().center();
            std::printf("Print Vehicle: parent %s, centre %+d,%+d from the editor's\n",
                        d->parentWidget() == w ? "its editor" : "another window", off.x(), off.y());
            d->cmboPrinters->setCurrentIndex(d->cmboPrinters->findText(QStringLiteral("PDF file")));
            d->PButOK->click();
        });
        w->PButPrint->click();
        reportFocus("Print to a PDF file", w);

        w->SSTab1->setCurrentIndex(1);
        QTreeWidgetItem* category = w->tvAvailEQ->topLevelItem(0);
        category->setExpanded(true);
        w->tvAvailEQ->setCurrentItem(category->child(0));
        w->tvAvailEQ->setFocus();
        activate(w);
        whenModal<frmWData>([&](frmWData* d) {
            const QPoint off = d->frameGeometry().center() - w->frameGeometry().center();
            std::printf("Weapon Data: centre %+d,%+d from the editor's\n", off.x(), off.y());
            // Done is the default button: Return as the user presses it.
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        });
        w->tvAvailEQ_DblClick();
        reportFocus("Weapon Data -> Done", w);

        // No database is open: the save fails with a message.
        whenModal<QMessageBox>([](QMessageBox*) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        });
        w->wSaved = kFalse;
        activate(w);
        w->PButSave->click();
        reportFocus("a failed Save", w);

        // The sample database's first fighter, as the open command hands it
        // to its editor.
        if (!gFighters.isBlank(0)) {
            auto stored = std::make_unique<Fighter>();
            zRemapFighterObjects(*stored, gFighters[0]);
            auto* f = new frmFtr;
            f->setFighter(std::move(stored));
            f->zFillFromFighter();
            f->move(340, 300);
            f->wSaved = kTrue;
            f->show();
            f->raise();
            f->activateWindow();
            settle(400);
            f->PButPrint->click();
            reportFocus("the fighter's Print", f);
            f->wSaved = kTrue;
            f->close();
        }
        w->wSaved = kTrue;
        w->close();
        settle(100);
        setIndicators(nullptr);
        printing::setPrintDialogs(nullptr);
    }

    setPrompt(nullptr);
    return failures == 0 ? 0 : 1;
}
