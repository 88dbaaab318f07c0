#pragma once
// The main window: the program's menu, the toolbar of unit commands, the
// progress bar with its label, the cascade that places each new editor window
// and the orderly exit. It lives for the whole run.
#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QToolBar;

namespace korvath {

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // Loads the window (menus, toolbar, caption, cascade origin, the Special
    // menu when the developer options ask for it) without showing it.
    explicit frmMain(QWidget* parent = nullptr);

    // A menu entry or toolbar button by its name ("mnuVhlNew", "butVHLNew").
    QAction* command(const QString& name) const;
    // A menu by its name ("mnuFile").
    QMenu* menu(const QString& name) const;
    // Connects a command to its menu entry or toolbar button and enables it.
    // Commands that no one has bound stay disabled.
    void bindCommand(const QString& name, std::function<void()> run);

    QToolBar* TBarMain() const { return TBarMain_; }
    QProgressBar* PBarMainProg() const { return PBarMainProg_; }
    QLabel* LProgInfo() const { return LProgInfo_; }

    // The toolbar's keys in button order (separators left out).
    static const QStringList& toolbarKeys();
    // Runs the command of the first toolbar key equal to the button's key;
    // a key that matches none does nothing.
    void TBarMain_ButtonClick(QAction* button);

    // Places a new editor window below the main window, each one 120 twips
    // further right and down than the last; the cascade starts again at its
    // first position below the main window (and the count at 0) when a
    // window would pass the screen's edge or the offset would leave 16 bits.
    void zSetStartPos(QWidget* frm);
    // Whether editors fill the screen: the vehicle and fighter editors on it
    // now (shown and not minimised, whatever opened them) are at least as
    // many as the cascade the next editor goes into has places for a window
    // of frm's size, from its first place to the screen's edge: the
    // cascade under way, from below this window where it stood when the
    // cascade started, or, where the next editor starts it over, from below
    // this window where it stands now.
    bool screenFullOfEditorsFor(QWidget* frm) const;

    // Asks for the choices of a new dropship and opens it in a new dropship
    // editor below this window. Nothing calls it in the program itself.
    void zNewDropship();

    // The caption: the application title, " - " and the open database.
    void zSetCaption();

    // Opens the database chosen at start-up (a missing file opens nothing)
    // and shows it in the caption.
    void zOpenDatabase(const QString& path);

    // The orderly exit: closes every other window newest first (editors ask
    // about unsaved changes), stores LastDB when OpenLast is 1, and answers
    // true when an editor stayed open, which cancels the exit.
    bool Form_Unload();

    // Whether an exit asked for while work ran (an import, a print) waits
    // for that work to stop.
    bool exitWaitsForWork() const;

    // What work that an exit stopped would have told the user (how many
    // sheets a Multi-Print saved), kept for the case that the exit does not
    // go through (an editor's "Save?" answered Cancel): tell then runs, over
    // this window, once the exit is cancelled. Where the program ends, tell
    // is dropped (the work wrote it into the log).
    void tellIfTheExitIsCancelled(std::function<void()> tell);

    // The cascade's state, in twips.
    int32_t mlStartLeft() const { return mlStartLeft_; }
    int32_t mlStartTop() const { return mlStartTop_; }
    int16_t miWinCount() const { return miWinCount_; }

    // The window's place and outer size in twips.
    int leftTwips() const;
    int topTwips() const;
    int heightTwips() const;

signals:
    // The window closed for good: the orderly exit went through. The
    // program ends here, whatever other window may still be up.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Makes the exit that waited, once no work runs beneath the main loop.
    void exitAfterWork();
    void buildMenus();
    void buildToolbar();
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption);
    QAction* addSeparator(QMenu* menu, const QString& name);
    QMenu* addMenu(const QString& name, const QString& caption);
    void runCommand(const QString& name);
    // The size frm will take on the screen with the window manager's frame,
    // measured before it is shown.
    QSize outerSizeOnScreen(QWidget* frm) const;
    // Whether the cascade starts again at its first place for frm.
    bool cascadeStartsOverFor(QWidget* frm) const;
    // The cascade's first place, below this window where it stands now
    // (left and top, in twips).
    int32_t firstCascadeLeft() const;
    int32_t firstCascadeTop() const;

    QToolBar* TBarMain_ = nullptr;
    QLabel* LProgInfo_ = nullptr;
    QProgressBar* PBarMainProg_ = nullptr;
    QHash<QString, std::function<void()>> commands_;

    int32_t mlStartLeft_ = 0;
    int32_t mlStartTop_ = 0;
    int16_t miWinCount_ = 0;
    QTimer* exitAfterWork_ = nullptr;
    std::vector<std::function<void()>> tellIfExitCancelled_;
};

} // namespace korvath
