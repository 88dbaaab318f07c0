#include "database/ui/databasecommands.h"

#include "database/ui/editorfactory.h"
#include "database/ui/mainwindow.h"
#include "database/ui/newunitdialogs.h"
#include "database/ui/unitlistdialog.h"

#include "core/indicators.h"
#include "core/numeric.h"
#include "core/work.h"
#include "core/ui/filedialogs.h"
#include "core/ui/typeahead.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/widgetutil.h"
#include "vehicle/vehicleerror.h"

#include <QAction>
#include <QMessageBox>
#include <QPointer>

#include <optional>

namespace korvath {
namespace {

DatabaseCommands* gInstance = nullptr;

// The main window's commands that act on the database and its lists.
constexpr const char* kVehicleNew[] = {"mnuVhlNew", "butVHLNew"};
constexpr const char* kVehicleOpen[] = {"mnuVhlOpen", "butVHLOpen"};
constexpr const char* kFighterNew[] = {"mnuFIghterNew", "butNewFtr"};
constexpr const char* kFighterOpen[] = {"mnuFighterOpen", "butOpenFtr"};

void noUnitsMessage(const QString& title, const QString& text)
{
    prompt().message(UserPrompt::Icon::Information, title, text);
}

// What differs between the unit kinds when an editor is made for one.
QWidget* createEditor(std::unique_ptr<Vehicle> vhl, bool isNew)
{
    return vehicleEditorFactory()->createVehicleEditor(std::move(vhl), isNew);
}
QWidget* createEditor(std::unique_ptr<Fighter> ftr, bool isNew)
{
    return fighterEditorFactory()->createFighterEditor(std::move(ftr), isNew);
}
ErrorInfo failureInfo(const std::exception& e, const Vehicle*) { return errorInfoFor(e); }
ErrorInfo failureInfo(const std::exception& e, const Fighter*) { return fighterErrorInfo(e); }

class BusyPointer {
public:
    BusyPointer() { zMouseBusy(); }
    ~BusyPointer() { zMouseNormal(); }
};

} // namespace

DatabaseCommands::DatabaseCommands(frmMain& main) : QObject(&main), main_(main)
{
    gInstance = this;
    zDatabase().setObserver(this);
    // What an import or an upgrade that the exit stopped would tell waits
    // for the exit's end, as a Multi-Print's closing message does.
    QPointer<frmMain> window(&main_);
    setExitTeller([window](std::function<void()> tell) {
        if (!window || !widgetIndicators().cancellingEveryProgress())
            return false;
        window->tellIfTheExitIsCancelled(std::move(tell));
        return true;
    });
    const auto bind = [this](std::initializer_list<const char*> names, void (DatabaseCommands::*run)()) {
        for (const char* name : names)
            main_.bindCommand(QLatin1String(name), [this, run] { (this->*run)(); });
    };
    bind({"mnuFileNew"}, &DatabaseCommands::mnuFileNew_Click);
    bind({"mnuFileOpne"}, &DatabaseCommands::mnuFileOpne_Click);
    bind({"mnuFileUpgDB"}, &DatabaseCommands::mnuFileUpgDB_Click);
    bind({"mnuVhlNew", "butVHLNew"}, &DatabaseCommands::zNewVehicle);
    bind({"mnuVhlOpen", "butVHLOpen"}, &DatabaseCommands::zOpenVehicle);
    bind({"mnuVHlDel", "butVHLDel"}, &DatabaseCommands::zDeleteVehicle);
    bind({"mnuFIghterNew", "butNewFtr"}, &DatabaseCommands::zNewFighter);
    bind({"mnuFighterOpen", "butOpenFtr"}, &DatabaseCommands::zOpenFighter);
    bind({"mnuFighterDel", "butDelFtr"}, &DatabaseCommands::zDeleteFighter);
    refreshCommands();
}

DatabaseCommands::~DatabaseCommands()
{
    zDatabase().setObserver(nullptr);
    if (gInstance == this) {
        gInstance = nullptr;
        setExitTeller({});
    }
}

DatabaseCommands* DatabaseCommands::instance() { return gInstance; }

void DatabaseCommands::refreshCommands()
{
    const auto enable = [this](const auto& names, bool on) {
        for (const char* name : names)
            if (QAction* a = main_.command(QLatin1String(name)))
                a->setEnabled(on);
    };
    enable(kVehicleNew, vehicleEditorFactory() != nullptr);
    enable(kVehicleOpen, vehicleEditorFactory() != nullptr);
    enable(kFighterNew, fighterEditorFactory() != nullptr);
    enable(kFighterOpen, fighterEditorFactory() != nullptr);
    const char* upgrade[] = {"mnuFileUpgDB"};
    enable(upgrade, upgradeAvailable());
}

frmVOpen& DatabaseCommands::vehicleList()
{
    if (!vehicleList_)
        vehicleList_ = new frmVOpen(&main_);
    followDatabase(*vehicleList_);
    return *vehicleList_;
}

frmFOpen& DatabaseCommands::fighterList()
{
    if (!fighterList_)
        fighterList_ = new frmFOpen(&main_);
    followDatabase(*fighterList_);
    return *fighterList_;
}

void DatabaseCommands::followDatabase(UnitListDialog& list)
{
    // After another program's save the file is read again and every unit
    // read anew for the rows: busy work, done before the list shows, under
    // one busy pointer from here until the list shows with its column
    // widths set (the reading of the file keeps it on).
    list.holdBusyPointerUntilShown();
    zDatabase().follow();
    list.refresh();
    if (list.isVisible())
        list.releaseBusyPointer();
}

void DatabaseCommands::openDatabaseChanged() { main_.zSetCaption(); }

QString DatabaseCommands::getOpenFile(const QString& title, const QString& filter, const QString& initialDir)
{
    return zGetOpenFile(&main_, title, filter, 0, QString(), initialDir);
}

QString DatabaseCommands::getDatabaseToOpen(const QString& title, const QString& filter, const QString& initialDir)
{
    return zGetOpenFile(&main_, title, filter, 0, QString(), initialDir, true);
}

QString DatabaseCommands::getSaveFile(const QString& title, const QString& filter, const QString& initialDir)
{
    // New Database asks "Overwrite?" itself; the dialog must not ask first.
    return zGetSaveFile(&main_, title, filter, 0, QString(), initialDir, QFileDialog::DontConfirmOverwrite);
}

QString DatabaseCommands::getTargetFile(const QString& title, const QString& filter, const QString& initialDir)
{
    // The caller asks "Overwrite?" itself; the name is taken as typed.
    return zGetSaveFile(&main_, title, filter, 0, QString(), initialDir, QFileDialog::DontConfirmOverwrite);
}

// While long work runs, the main window refuses each of these commands, and
// those below, before they run (frmMain::runCommand). Where the database is
// busy all the same, it is with an operation of its own (a save whose
// question is up), and the command does nothing.
void DatabaseCommands::mnuFileNew_Click() { zNewDB(*this); }

void DatabaseCommands::mnuFileOpne_Click() { zOpenDatabaseCommand(*this); }

void DatabaseCommands::mnuFileUpgDB_Click() { zUpgradeDBCommand(*this); }

template <class U>
void DatabaseCommands::showEditor(QWidget* window, const U* unit)
{
    if (!window)
        return;
    // From the window's first save on, the entry it stores is its own; the
    // link ends with the window.
    zAttachEditorUnit(unit);
    connect(window, &QObject::destroyed, this, [unit] { zReleaseEditorUnit(unit); });
    main_.zSetStartPos(window);
    if (editorsLeaveTheKeyboard_) {
        // The window manager keeps the keyboard where it is (the progress
        // dialog, whose Cancel and Escape must stay within reach) and shows
        // the window below the window that has it.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        return;
    }
    window->show();
    zFocusWindow(window);
}

template <class U, class Make>
QWidget* DatabaseCommands::openEditor(const QString& operation, bool isNew, Make make, std::unique_ptr<TypeAhead> typed)
{
    BusyPointer busy;
    try {
        std::unique_ptr<U> unit = make();
        const U* raw = unit.get();
        QWidget* window = createEditor(std::move(unit), isNew);
        showEditor(window, raw);
        TypeAhead::handTo(std::move(typed), window);
        return window;
    } catch (const std::exception& e) {
        // What was typed for the window that did not come is dropped; the
        // message takes keys as usual.
        typed.reset();
        zHandleError(operation, failureInfo(e, static_cast<const U*>(nullptr)));
        return nullptr;
    }
}

template <class Dialog>
std::unique_ptr<TypeAhead> DatabaseCommands::askNewUnit(NewUnitChoice* choice)
{
    // Made for this command only and thrown away after its choices are
    // read, so that the next command starts from the defaults again.
    auto dialog = std::make_unique<Dialog>(&main_);
    // From Create on, what the user types is meant for the new editor: it is
    // held from the moment the dialog is left until the editor is shown.
    std::unique_ptr<TypeAhead> typed;
    connect(dialog.get(), &QDialog::accepted, dialog.get(), [&typed] { typed = std::make_unique<TypeAhead>(); });
    if (!dialog->showModal())
        return nullptr;
    *choice = NewUnitChoice{dialog->techBase(), dialog->techLevel(), dialog->unitType()};
    if (!typed)
        typed = std::make_unique<TypeAhead>();
    typed->keep(std::move(dialog));
    return typed;
}

void DatabaseCommands::zNewVehicle()
{
    if (!vehicleEditorFactory() || zDatabase().busy())
        return;
    NewUnitChoice c;
    std::unique_ptr<TypeAhead> typed = askNewUnit<frmNVhl>(&c);
    if (!typed)
        return;
    openEditor<Vehicle>(
        QStringLiteral("zNewVehicle"), true, [&c] { return zCreateVehicle(c.techBase, c.techLevel, c.type); },
        std::move(typed));
}

void DatabaseCommands::zOpenVehicle()
{
    if (!vehicleEditorFactory() || zDatabase().busy())
        return;
    frmVOpen& dialog = vehicleList();
    UnitListDialog::BusyPointerRelease pointer(dialog);
    if (gVehicles.isBlank(0)) {
        dialog.releaseBusyPointer();
        noUnitsMessage(QStringLiteral("No Vehicles"), QStringLiteral("There are no vehicles within this database."));
        return;
    }
    if (!dialog.showModal())
        return;
    openChosenVehicles(dialog.selectedIndexes());
}

DatabaseCommands::ManyEditors::ManyEditors(DatabaseCommands& commands, QString caption, QString units,
                                           QString opening, int total, bool busyPointer)
    : commands_(commands), caption_(std::move(caption)), units_(std::move(units)), opening_(std::move(opening)),
      total_(total), busyPointer_(busyPointer), work_(zDatabase(), caption_)
{
}

DatabaseCommands::ManyEditors::~ManyEditors()
{
    if (!underProgress_)
        return;
    commands_.editorsLeaveTheKeyboard_ = false;
    zCloseProgress();
    // The work is over: the last editor opened takes the keyboard, as each
    // would have had it, opened on its own.
    zFocusWindow(last_);
}

void DatabaseCommands::ManyEditors::opened(QWidget* window)
{
    if (window)
        last_ = window;
}

bool DatabaseCommands::ManyEditors::goOn(int handled)
{
    // The progress bar holds 16 bits; a search may find more units.
    const auto step = [this](int n) {
        return static_cast<int16_t>(total_ <= INT16_MAX ? n : static_cast<long long>(n) * INT16_MAX / total_);
    };
    // The program's exit stops the opening also before it has a progress
    // window (whose Cancel the exit presses otherwise).
    if (stopped_ || widgetIndicators().cancellingEveryProgress())
        return false;
    if (underProgress_)
        return zUpdateProgress(opening_, step(handled)) != kFalse;
    if (!last_ || !commands_.main_.screenFullOfEditorsFor(last_))
        return true;
    const QString question =
        QStringLiteral("%1 of the %2 %3 you chose are open, and their editors fill the screen. Open the other %4 as "
                       "well?")
            .arg(handled)
            .arg(total_)
            .arg(units_)
            .arg(total_ - handled);
    std::optional<BusyPointerPause> pause;
    if (busyPointer_)
        pause.emplace();
    const UserPrompt::Answer answer =
        prompt().message(UserPrompt::Icon::Question, caption_, question, UserPrompt::Buttons::YesNo);
    pause.reset();
    if (answer != UserPrompt::Answer::Yes) {
        stopped_ = true;
        return false;
    }
    zOpenProgress(caption_, opening_, step(total_));
    // Each editor comes up where the window manager puts a new window, over
    // every other: the progress dialog stays above them, with the keyboard.
    widgetIndicators().keepProgressAbove();
    underProgress_ = true;
    commands_.editorsLeaveTheKeyboard_ = true;
    return zUpdateProgress(opening_, step(handled)) != kFalse;
}

void DatabaseCommands::openChosenVehicles(const std::vector<int>& chosen)
{
    // Each chosen vehicle in a window of its own; one that fails to open is
    // reported and the others still open.
    if (openingChosen_ || !vehicleEditorFactory())
        return;
    openingChosen_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{openingChosen_};
    // The vehicles as they were chosen: an editor saved while the others
    // open changes the list, never what opens.
    std::vector<std::shared_ptr<const Vehicle>> vehicles;
    vehicles.reserve(chosen.size());
    // One that memory ran out for (told) is left out.
    for (int index : chosen)
        if (index >= 0 && index < gVehicles.count())
            if (auto kept = gVehicles.keep(index))
                vehicles.push_back(std::move(kept));
    // A list holds at most 32,767 units: every count fits the progress bar.
    const int total = static_cast<int>(vehicles.size());
    ManyEditors editors(*this, QStringLiteral("Open Vehicle"), QStringLiteral("vehicles"),
                        QStringLiteral("Opening vehicles..."), total);
    for (int handled = 0; handled < total && editors.goOn(handled); ++handled)
        editors.opened(zDoVehicleOpen(*vehicles[static_cast<size_t>(handled)]));
}

QWidget* DatabaseCommands::zDoVehicleOpen(const Vehicle& vhl)
{
    if (!vehicleEditorFactory())
        return nullptr;
    return openEditor<Vehicle>(QStringLiteral("zDoVehicleOpen"), false, [&vhl] { return zCopyVehicle(vhl); });
}

void DatabaseCommands::zNewFighter()
{
    if (!fighterEditorFactory() || zDatabase().busy())
        return;
    NewUnitChoice c;
    std::unique_ptr<TypeAhead> typed = askNewUnit<frmNFtr>(&c);
    if (!typed)
        return;
    openEditor<Fighter>(
        QStringLiteral("zNewFighter"), true, [&c] { return zCreateFighter(c.type, c.techBase, c.techLevel); },
        std::move(typed));
}

void DatabaseCommands::zOpenFighter()
{
    if (!fighterEditorFactory() || zDatabase().busy())
        return;
    frmFOpen& dialog = fighterList();
    UnitListDialog::BusyPointerRelease pointer(dialog);
    if (gFighters.isBlank(0)) {
        dialog.releaseBusyPointer();
        noUnitsMessage(QStringLiteral("No Fighters"), QStringLiteral("There are no fighters within this database."));
        return;
    }
    if (!dialog.showModal())
        return;
    const int index = dialog.wIdxChosen;
    // Nothing opens for a fighter memory ran out for (told).
    const std::shared_ptr<const Fighter> kept =
        index >= 0 && index < gFighters.count() ? gFighters.keep(index) : nullptr;
    if (kept)
        openEditor<Fighter>(QStringLiteral("zOpenFighter"), false, [&kept] { return zCopyFighter(*kept); });
}

QWidget* DatabaseCommands::zDoFighterOpen(const Fighter& ftr)
{
    if (!fighterEditorFactory())
        return nullptr;
    return openEditor<Fighter>(QStringLiteral("zDoFighterOpen"), false, [&ftr] { return zCopyFighter(ftr); });
}

template <class U, class Dialog>
void DatabaseCommands::deleteUnit(Dialog& dialog, const QString& caption)
{
    UnitListDialog::BusyPointerRelease pointer(dialog);
    if (zDatabase().busy())
        return;
    int index = -1;
    {
        // One choice while deleting: only the unit the user picked goes.
        UnitListDialog::Relabel relabel(dialog, caption, QStringLiteral("&Delete"), false);
        if (!dialog.showModal())
            return;
        index = dialog.wIdxChosen;
    }
    zDatabase().remove<U>(index);
}

void DatabaseCommands::zDeleteVehicle()
{
    // Not while another operation runs, before the list is brought up to
    // date under the busy pointer.
    if (zDatabase().busy())
        return;
    deleteUnit<Vehicle>(vehicleList(), QStringLiteral("Delete Vehicle"));
}

void DatabaseCommands::zDeleteFighter()
{
    if (zDatabase().busy())
        return;
    deleteUnit<Fighter>(fighterList(), QStringLiteral("Delete Fighter"));
}

} // namespace korvath
