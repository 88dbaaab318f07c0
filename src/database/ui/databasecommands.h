#pragma once
// The main window's database and unit commands: New, Open and Upgrade
// Database in the File menu; New, Open and Delete in the Vehicle and Fighter
// menus and on the toolbar. One instance lives beside the main window for the
// whole run; it owns the unit list dialogs and tells the main window when the
// open database changes, so that its caption follows.
#include "database/database.h"

#include "core/ui/workrefusal.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace korvath {

class frmMain;
class frmVOpen;
class frmFOpen;
class TypeAhead;
class UnitListDialog;

class DatabaseCommands : public QObject, public DatabaseObserver, public FileDialogs {
    Q_OBJECT
public:
    // Binds the commands to the main window's menu entries and toolbar
    // buttons and becomes the database's observer.
    explicit DatabaseCommands(frmMain& main);
    ~DatabaseCommands() override;

    // The instance in force (nullptr before one is made).
    static DatabaseCommands* instance();
    // The main window it serves.
    frmMain& mainWindow() const { return main_; }

    // Enables each command whose parts are present: the New and Open unit
    // commands need their editor factory, the upgrade needs the conversion of
    // version-1 files. Call again after registering a factory.
    void refreshCommands();

    void zNewVehicle();
    void zOpenVehicle();
    // Opens a copy of vhl in a new editor window (also for vehicles found
    // by the search). Answers the window (nullptr where it did not open).
    QWidget* zDoVehicleOpen(const Vehicle& vhl);
    // Opens a copy of ftr in a new fighter editor window, as Open Fighter
    // does (also for fighters found by the search).
    QWidget* zDoFighterOpen(const Fighter& ftr);

    // Many chosen units opened one after another (Open Vehicle, the search's
    // Open Selected), each in an editor of its own, as long work named by the
    // caption (UnitDatabase::Work): meanwhile no command replaces the
    // database or deletes from it. Once the editors on the screen fill it
    // (frmMain::screenFullOfEditorsFor) the user is asked once whether to
    // open the others as well:
    // with every row of a large list chosen, the command would otherwise
    // make thousands of windows, minutes of work and gigabytes, with
    // nothing to stop it. No opens no more; those opened after Yes come
    // under a progress dialog whose Cancel (a click, or Escape) or the
    // program's exit stops them: they come up under it, and the keyboard
    // stays with it until the work ends and the last editor opened takes it.
    class ManyEditors {
    public:
        // caption titles the question and the progress dialog; units names
        // what was chosen in the question ("vehicles"), opening the
        // progress dialog's text ("Opening vehicles..."). busyPointer: the
        // work runs under the busy pointer, which the question pauses.
        ManyEditors(DatabaseCommands& commands, QString caption, QString units, QString opening, int total,
                    bool busyPointer = false);
        ~ManyEditors();
        ManyEditors(const ManyEditors&) = delete;
        ManyEditors& operator=(const ManyEditors&) = delete;
        // Whether to open the next chosen unit, handled being the number of
        // those handled so far (opened or failed).
        bool goOn(int handled);
        // The editor a unit opened in (nullptr where it did not open).
        void opened(QWidget* window);

    private:
        DatabaseCommands& commands_;
        QString caption_;
        QString units_;
        QString opening_;
        int total_;
        bool busyPointer_;
        QPointer<QWidget> last_; // the last editor opened
        bool underProgress_ = false;
        bool stopped_ = false; // No was answered
        KorvathDatabase::Work work_;
    };
    void zDeleteVehicle();
    void zNewFighter();
    void zOpenFighter();
    void zDeleteFighter();
    void mnuFileNew_Click();
    void mnuFileOpne_Click();
    void mnuFileUpgDB_Click();

    // The unit list dialogs, made on first use and kept for the run. The
    // lists are first brought up to the database file, which another
    // program may have saved since this one read it, and their rows to the
    // lists, under the busy pointer (followDatabase).
    frmVOpen& vehicleList();
    frmFOpen& fighterList();
    static void followDatabase(UnitListDialog& list);

    // DatabaseObserver: the caption follows the open database.
    void openDatabaseChanged() override;
    // FileDialogs: the program's file dialogs over the main window.
    QString getOpenFile(const QString& title, const QString& filter, const QString& initialDir) override;
    QString getDatabaseToOpen(const QString& title, const QString& filter, const QString& initialDir) override;
    QString getSaveFile(const QString& title, const QString& filter, const QString& initialDir) override;
    QString getTargetFile(const QString& title, const QString& filter, const QString& initialDir) override;

private:
    struct NewUnitChoice {
        int16_t techBase = 0;
        int16_t techLevel = 0;
        int16_t type = 0;
    };
    // Shows a new-unit dialog; null when the user cancelled, else what the
    // user typed after Create, held for the new editor.
    template <class Dialog>
    std::unique_ptr<TypeAhead> askNewUnit(NewUnitChoice* choice);
    // Makes the unit (make()) and an editor window for it, then shows the
    // window and hands it the keys typed meanwhile (typed, when given); a
    // failure is reported under operation. Answers the window (nullptr
    // after a failure).
    template <class U, class Make>
    QWidget* openEditor(const QString& operation, bool isNew, Make make, std::unique_ptr<TypeAhead> typed = nullptr);
    // Places, links and shows an editor window a factory made.
    template <class U>
    void showEditor(QWidget* window, const U* unit);
    template <class U, class Dialog>
    void deleteUnit(Dialog& dialog, const QString& caption);

    // Opens the chosen vehicles of Open Vehicle (ManyEditors).
    void openChosenVehicles(const std::vector<int>& chosen);

    frmMain& main_;
    bool openingChosen_ = false; // openChosenVehicles runs
    // Editors are shown without taking the keyboard (under ManyEditors'
    // progress dialog).
    bool editorsLeaveTheKeyboard_ = false;
    QPointer<frmVOpen> vehicleList_;
    QPointer<frmFOpen> fighterList_;
};

} // namespace korvath
