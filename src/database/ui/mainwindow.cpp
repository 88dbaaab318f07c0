#include "mainwindow.h"

#include "database/database.h"

#include "core/errorreport.h"
#include "core/globals.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/ui/about.h"
#include "core/ui/icons.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/preferences.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"
#include "core/ui/workrefusal.h"
#include "core/utilities.h"
#include "core/version.h"
#include "core/work.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <utility>

namespace korvath {
namespace {

// One toolbar button: its key, picture and tooltip (empty: none).
struct ToolbarButton {
    const char* key;
    int picture;
    const char* tooltip;
};

// Left to right; a null key is a separator.
constexpr ToolbarButton kToolbar[] = {
    {"butVHLNew", 1, "New Vehicle"},   {"butVHLOpen", 2, "Open Vehicle"}, {"butVHLDel", 3, "Delete Vehicle"},
    {nullptr, 0, nullptr},
    {"butNewFtr", 4, "New Fighter"},   {"butOpenFtr", 5, "Open Fighter"}, {"butDelFtr", 6, "Delete Fighter"},
    {nullptr, 0, nullptr},
    {"butNewDS", 7, "New Dropship"},   {"butOpenDS", 8, "Open Dropship"}, {"butDelDS", 9, "Delete Dropship"},
    {nullptr, 0, nullptr},
    {"butNewWar", 10, ""},             {"butOpenWar", 11, ""},            {"butDelWar", 12, ""},
};

// The dropship and warship buttons answer that the feature is not there.
constexpr const char* kNotImplementedKeys[] = {"butNewDS", "butOpenDS", "butDelDS",
                                               "butNewWar", "butOpenWar", "butDelWar"};

// Design height of the outer window, and where the cascade starts below it.
constexpr int kDesignLeft = 500;
constexpr int kDesignTop = 500;
constexpr int kClientWidth = 10020;
constexpr int kCascadeGap = 120;
constexpr int kCascadeIndent = 500;
constexpr int kCascadeStep = 120;

// How often a waiting exit looks whether the work beneath it has returned.
constexpr int kExitPollMs = 20;

} // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmMain"));
    registerWindow(this);
    // Messages that no other window claims open over the main window.
    setMessageHome(this);
    setWindowIcon(programIcon());
    setWindowTitle(appTitle());

    buildMenus();

    auto* client = new QWidget(this);
    setCentralWidget(client);
    buildToolbar();

    LProgInfo_ = new QLabel(QStringLiteral("Label1"), client);
    LProgInfo_->setObjectName(QStringLiteral("LProgInfo"));
    LProgInfo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LProgInfo_->setTextFormat(Qt::PlainText);
    LProgInfo_->setGeometry(twipsRect(7440, 120, 480, 195));
    LProgInfo_->hide();

    PBarMainProg_ = new QProgressBar(client);
    PBarMainProg_->setObjectName(QStringLiteral("PBarMainProg"));
    PBarMainProg_->setGeometry(twipsRect(8040, 120, 1935, 255));
    PBarMainProg_->setRange(0, 100);
    PBarMainProg_->setValue(0);
    PBarMainProg_->setTextVisible(false);
    PBarMainProg_->hide();
    widgetIndicators().setMainProgressControls(PBarMainProg_, LProgInfo_);

    // A fixed window: the client area is 10,020 twips wide and as high as the
    // menu and the toolbar need.
    const int toolbarBottom = TBarMain_->geometry().bottom() + 1;
    const int clientHeight = std::max(toolbarBottom, PBarMainProg_->geometry().bottom() + 1) + twipsToPixels(120);
    setFixedSize(twipsToPixels(kClientWidth), menuBar()->sizeHint().height() + clientHeight);
    move(twipsToPixels(kDesignLeft), twipsToPixels(kDesignTop));

    zSetCaption();

    // An exit that waits for running work looks every so often whether the
    // work has returned to the main loop.
    exitAfterWork_ = new QTimer(this);
    exitAfterWork_->setInterval(kExitPollMs);
    connect(exitAfterWork_, &QTimer::timeout, this, &frmMain::exitAfterWork);

    mlStartTop_ = firstCascadeTop();
    mlStartLeft_ = firstCascadeLeft();
    miWinCount_ = 0;

    if (zCheckParm(QStringLiteral("Special Menu"))) {
        QAction* special = menu(QStringLiteral("mnuSpecial"))->menuAction();
        special->setEnabled(true);
        special->setVisible(true);
    }
}

QMenu* frmMain::addMenu(const QString& name, const QString& caption)
{
    QMenu* m = menuBar()->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

QAction* frmMain::addEntry(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* a = menu ? menu->addAction(caption) : menuBar()->addAction(caption);
    a->setObjectName(name);
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
    return a;
}

QAction* frmMain::addSeparator(QMenu* menu, const QString& name)
{
    QAction* a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

void frmMain::buildMenus()
{
    QMenu* file = addMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    addEntry(file, QStringLiteral("mnuFileNew"), QStringLiteral("&New Database"));
    addEntry(file, QStringLiteral("mnuFileOpne"), QStringLiteral("&Open Database"));
    addSeparator(file, QStringLiteral("mnuFileSep1"));
    addEntry(file, QStringLiteral("mnuFileOpenV2"), QStringLiteral("&Open V2 Database"));
    addEntry(file, QStringLiteral("mnuFileUpgDB"), QStringLiteral("&Upgrade Existing v3 Database"));
    addSeparator(file, QStringLiteral("mnuFileSep2"));
    addEntry(file, QStringLiteral("mnuFileExit"), QStringLiteral("E&xit"));
    bindCommand(QStringLiteral("mnuFileExit"), [this] { close(); });

    QMenu* vehicle = addMenu(QStringLiteral("mnuVhl"), QStringLiteral("&Vehicle"));
    addEntry(vehicle, QStringLiteral("mnuVhlNew"), QStringLiteral("&New Vehicle"));
    addEntry(vehicle, QStringLiteral("mnuVhlOpen"), QStringLiteral("&Open Vehicle"));
    addEntry(vehicle, QStringLiteral("mnuVHlDel"), QStringLiteral("&Delete Vehicle"));
    addSeparator(vehicle, QStringLiteral("mnuVHLSep1"));
    addEntry(vehicle, QStringLiteral("mnuVhlMultiPrint"), QStringLiteral("Multi-Print"));

    QMenu* fighter = addMenu(QStringLiteral("mnuFighter"), QStringLiteral("&Fighter"));
    addEntry(fighter, QStringLiteral("mnuFIghterNew"), QStringLiteral("&New Fighter"));
    addEntry(fighter, QStringLiteral("mnuFighterOpen"), QStringLiteral("&Open Fighter"));
    addEntry(fighter, QStringLiteral("mnuFighterDel"), QStringLiteral("&Delete Fighter"));
    addSeparator(fighter, QStringLiteral("mnuFighterSep1"));
    addEntry(fighter, QStringLiteral("mnuFighterMultiPrint"), QStringLiteral("Multi-Print"));
    // Never shown or enabled.
    addEntry(fighter, QStringLiteral("mnuFighterPrintVandrel"), QStringLiteral("Print Vandrel Sheet"))
        ->setVisible(false);

    addMenu(QStringLiteral("mnuDropship"), QStringLiteral("&Dropship"))->menuAction()->setVisible(false);
    addMenu(QStringLiteral("mnuWarship"), QStringLiteral("&Warship"))->menuAction()->setVisible(false);

    addEntry(nullptr, QStringLiteral("mnuSettings"), QStringLiteral("&Preferences"));
    bindCommand(QStringLiteral("mnuSettings"), [this] { frmSet::showModal(this); });
    addEntry(nullptr, QStringLiteral("mnuSearch"), QStringLiteral("&Search"));

    QMenu* about = addMenu(QStringLiteral("mnuAbout"), QStringLiteral("&About"));
    addEntry(about, QStringLiteral("mnuAboutKR"), appTitle());
    bindCommand(QStringLiteral("mnuAboutKR"), [this] { frmAbout::showModal(this); });

    // The authoring commands: hidden and disabled unless the developer
    // options ask for them at load.
    QMenu* special = addMenu(QStringLiteral("mnuSpecial"), QStringLiteral("&Special"));
    special->menuAction()->setEnabled(false);
    special->menuAction()->setVisible(false);
    addEntry(special, QStringLiteral("mnuSpecialImport"), QStringLiteral("&Import tabbed data"));
    addEntry(special, QStringLiteral("mnuSpecialWriteData"), QStringLiteral("Write new datafile"));
    addEntry(special, QStringLiteral("mnuSpecialNavalWeapons"), QStringLiteral("Import and Create Naval Weapons"));
    addEntry(special, QStringLiteral("mnuSpecialNavalItems"), QStringLiteral("Import and Create Naval Items"));
    addEntry(special, QStringLiteral("mnuSpecialImportOld"), QStringLiteral("Import Old Weapons.Dat"));
    addEntry(special, QStringLiteral("mnuSpecialCreateConvTable"), QStringLiteral("Create item conversion table"));
    addEntry(special, QStringLiteral("mnuSpecialCreateArmor"), QStringLiteral("Create Armor File"));
    addEntry(special, QStringLiteral("mnuSpecialCreateInternal"), QStringLiteral("Create Internal File"));
    addEntry(special, QStringLiteral("mnuSpecialArmorArrayCreator"), QStringLiteral("Display Armor Array Creator"));
}

void frmMain::buildToolbar()
{
    TBarMain_ = new QToolBar(centralWidget());
    TBarMain_->setObjectName(QStringLiteral("TBarMain"));
    TBarMain_->setMovable(false);
    TBarMain_->setFloatable(false);
    TBarMain_->setIconSize(QSize(20, 20));
    for (const ToolbarButton& b : kToolbar) {
        if (!b.key) {
            TBarMain_->addSeparator();
            continue;
        }
        QAction* a = TBarMain_->addAction(toolbarPicture(b.picture), QString());
        a->setObjectName(QLatin1String(b.key));
        a->setToolTip(QLatin1String(b.tooltip));
        a->setEnabled(false);
    }
    connect(TBarMain_, &QToolBar::actionTriggered, this, &frmMain::TBarMain_ButtonClick);
    for (const char* key : kNotImplementedKeys)
        bindCommand(QLatin1String(key), [] { zNotImplemented(); });
    TBarMain_->move(twipsToPixels(120), twipsToPixels(120));
    TBarMain_->resize(TBarMain_->sizeHint());
}

const QStringList& frmMain::toolbarKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const ToolbarButton& b : kToolbar)
            if (b.key)
                k << QLatin1String(b.key);
        return k;
    }();
    return keys;
}

QAction* frmMain::command(const QString& name) const
{
    const QList<QAction*> found = findChildren<QAction*>(name);
    // A menu's own action carries the menu's name; prefer the entry.
    for (QAction* a : found)
        if (!a->menu())
            return a;
    return found.isEmpty() ? nullptr : found.first();
}

QMenu* frmMain::menu(const QString& name) const { return findChild<QMenu*>(name); }

void frmMain::bindCommand(const QString& name, std::function<void()> run)
{
    commands_.insert(name, std::move(run));
    if (QAction* a = command(name))
        a->setEnabled(true);
}

void frmMain::runCommand(const QString& name)
{
    const auto it = commands_.constFind(name);
    if (it == commands_.cend() || !*it)
        return;
    // One long work at a time: while it runs, every command but the exit
    // would start other work, change what the work reads, or open a window
    // over it that holds it.
    if (name != QLatin1String("mnuFileExit") && zRefuseWhileWorkRuns())
        return;
    // The command's messages open over this window, also while no window is
    // active (a file dialog of the command has just closed).
    CommandWindowScope owner(this);
    (*it)();
}

void frmMain::TBarMain_ButtonClick(QAction* button)
{
    if (!button)
        return;
    const QString key = button->objectName();
    for (const QString& k : toolbarKeys()) {
        if (k == key) {
            runCommand(k);
            return;
        }
    }
}

int frmMain::leftTwips() const { return pixelsToTwips(frameGeometry().x()); }

int frmMain::topTwips() const { return pixelsToTwips(frameGeometry().y()); }

int frmMain::heightTwips() const
{
    int outer = frameGeometry().height();
    // Until the window manager has framed the window, count a title bar.
    if (outer == height())
        outer += style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return pixelsToTwips(outer);
}

void frmMain::zSetCaption() { setWindowTitle(appTitle() + QStringLiteral(" - ") + gOpenDBFile); }

void frmMain::zOpenDatabase(const QString& path)
{
    // A missing file opens nothing, silently; the caption follows an open.
    if (::korvath::zOpenDatabase(path))
        zSetCaption();
}

QSize frmMain::outerSizeOnScreen(QWidget* frm) const
{
    // A window whose layout sets its size has that size only once the
    // layout has run, which showing it would do: run it now.
    if (QLayout* layout = frm->layout())
        layout->activate();
    const QSize outer = frm->frameGeometry().size();
    if (outer != frm->size())
        return outer; // framed already
    // Not framed yet: the window manager will give it the frame the main
    // window has (a title bar at least, while this window has none yet).
    QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
    if (frame.height() == 0)
        frame.setHeight(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    return outer + frame;
}

int32_t frmMain::firstCascadeLeft() const { return static_cast<int32_t>(std::nearbyint(leftTwips() + kCascadeIndent)); }

int32_t frmMain::firstCascadeTop() const
{
    return static_cast<int32_t>(std::nearbyint(topTwips() + heightTwips() + kCascadeGap));
}

namespace {

// Whether a window of outer size (in pixels, frame included) at place
// count of a cascade that starts at left, top (twips) has no place there:
// its offset leaves what 16 bits hold (a screen wider than 32,767 twips), or
// it would pass the screen's right or bottom edge.
bool passesTheScreen(const QSize& outer, int32_t left, int32_t top, long long count)
{
    const long long offset = count * kCascadeStep;
    if (offset > INT16_MAX)
        return true;
    return static_cast<float>(pixelsToTwips(outer.width()) + left + offset) > static_cast<float>(screenWidthTwips())
        || static_cast<float>(pixelsToTwips(outer.height()) + top + offset) > static_cast<float>(screenHeightTwips());
}

bool isEditor(const QWidget* w)
{
    return w->objectName() == QLatin1String("frmVhl") || w->objectName() == QLatin1String("frmFtr");
}

} // namespace

bool frmMain::cascadeStartsOverFor(QWidget* frm) const
{
    return passesTheScreen(outerSizeOnScreen(frm), mlStartLeft_, mlStartTop_, miWinCount_);
}

bool frmMain::screenFullOfEditorsFor(QWidget* frm) const
{
    // The editors on the screen now: those of this command and any opened
    // before and still open, wherever the cascade stands after editors
    // that came and went.
    int onScreen = 0;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (isEditor(w) && w->isVisible() && !w->isMinimized())
            ++onScreen;
    if (onScreen == 0)
        return false;
    const QSize outer = outerSizeOnScreen(frm);
    // The places of the cascade the next editors go into: the one under
    // way, from where it started (below the main window as it stood then,
    // wherever the window has been moved since), or, where the next editor
    // starts it over, the one from below the main window where it stands
    // now.
    const bool startsOver = cascadeStartsOverFor(frm);
    const int32_t left = startsOver ? firstCascadeLeft() : mlStartLeft_;
    const int32_t top = startsOver ? firstCascadeTop() : mlStartTop_;
    // Its places for frm, counted as far as the editors reach.
    int places = 0;
    while (places <= onScreen && !passesTheScreen(outer, left, top, places))
        ++places;
    return places <= onScreen;
}

void frmMain::zSetStartPos(QWidget* frm)
{
    if (!frm)
        return;
    try {
        // The cascade starts again at its first position below the main
        // window (where it stands now) whenever the next step would take the
        // window past the screen's right or bottom edge, or the offset past
        // what 16 bits hold. So the count never grows without bound, however
        // many editors a run opens.
        if (cascadeStartsOverFor(frm)) {
            miWinCount_ = 0;
            mlStartLeft_ = firstCascadeLeft();
            mlStartTop_ = firstCascadeTop();
        }
        const int16_t offset = ck16(static_cast<long long>(miWinCount_) * kCascadeStep);
        const long long L = static_cast<long long>(mlStartLeft_) + offset;
        const long long T = static_cast<long long>(mlStartTop_) + offset;
        frm->move(twipsToPixels(static_cast<double>(L)), twipsToPixels(static_cast<double>(T)));
        miWinCount_ = ck16(miWinCount_ + 1);
    } catch (const RangeError&) {
        zHandleError(QStringLiteral("zSetStartPos"), ErrorInfo(err::Overflow));
    }
}

bool frmMain::Form_Unload()
{
    bool cancel = false;
    const QList<QWidget*> registered = loadedWindows();

    // Closes one window; an editor that stays open with unsaved changes
    // cancels the exit, but the walk goes on.
    auto closeOne = [&](QWidget* w) {
        if (!w || w == this || w->objectName() == QLatin1String("frmMain"))
            return;
        const bool editor = isEditor(w);
        QPointer<QWidget> guard(w);
        const bool closed = w->close();
        if (editor && guard && !closed) {
            const QVariant saved = guard->property("wSaved");
            if (!saved.isValid() || saved.toInt() == 0)
                cancel = true;
        }
    };

    for (qsizetype i = registered.size() - 1; i >= 0; --i)
        closeOne(registered.at(i));
    // Windows that never registered themselves are closed as well.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!registered.contains(w) && w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            closeOne(w);
    }

    if (gOpenLast == 1 && !zStoreLastDB(gOpenDBFile))
        zHandleError(QStringLiteral("Main.Unload"), ErrorInfo(err::PathFileAccessError));
    return cancel;
}

bool frmMain::exitWaitsForWork() const { return exitAfterWork_->isActive(); }

namespace {

// Whether work runs that the exit must wait for: beneath the event being
// handled, or registered as long work (the opening of many editors takes a
// close request also where it lets no window events run itself).
bool workGoesOn() { return zWorkRunsBeneath() || zRunningWork(); }

} // namespace

void frmMain::closeEvent(QCloseEvent* event)
{
    // Exit chosen (or the window closed) while work runs beneath it: the
    // work is stopped as its Cancel would stop it (an import writes
    // nothing, a print ends), and the exit is made once the work has
    // returned. Closing the windows under the work instead would leave it
    // to run on with no window, and the program with it.
    if (workGoesOn()) {
        event->ignore();
        widgetIndicators().cancelEveryProgress(true);
        exitAfterWork_->start();
        return;
    }
    if (Form_Unload()) {
        event->ignore();
        // The program goes on: what the work that the exit stopped did is
        // told now, as its own Cancel would have told it.
        for (std::function<void()>& tell : std::exchange(tellIfExitCancelled_, {}))
            QTimer::singleShot(0, this, std::move(tell));
        return;
    }
    tellIfExitCancelled_.clear();
    event->accept();
    emit unloaded();
}

void frmMain::tellIfTheExitIsCancelled(std::function<void()> tell) { tellIfExitCancelled_.push_back(std::move(tell)); }

void frmMain::exitAfterWork()
{
    if (workGoesOn())
        return; // asked again at the next tick
    exitAfterWork_->stop();
    widgetIndicators().cancelEveryProgress(false);
    close();
}

} // namespace korvath
