/*
 * Connects the hidden Special menu's reference-data commands to the authoring routines, each run
 * against the program directory. The open-editor checks scan the registered windows by object name
 * at the moment a command fires, and their answer is handed on to the import and naval routines.
 * The armor and internal-structure builds report through the main window's progress bar, reached
 * through the callbacks mainProgress makes.
 */
#include "authoringcommands.h"

#include "authoring/catalogueauthoring.h"
#include "authoring/ui/frmaamaker.h"
#include "authoring/navalauthoring.h"
#include "core/globals.h"
#include "core/indicators.h"
#include "core/ui/windowregistry.h"
#include "database/ui/mainwindow.h"

#include <QWidget>

namespace korvath {
namespace {

// Wraps the main progress bar as three callbacks, in the order they are meant to be called: start
// with a maximum and caption, step to a value, end.
authoring::MainProgress mainProgress()
{
    return {[](int16_t maximum, const QString& text) { zStartMainProgress(maximum, text); },
            [](int16_t value) { zStepMainProgress(value); },
            [] { zEndMainProgress(); }};
}

} // namespace

bool editorWindowsOpen()
{
    // Only object names decide, so any loaded window named frmVhl or frmFtr counts, whatever its
    // state.
    for (QWidget* w : loadedWindows()) {
        const QString name = w->objectName();
        if (name == QLatin1String("frmVhl") || name == QLatin1String("frmFtr"))
            return true;
    }
    return false;
}

bool dropshipEditorsOpen()
{
    for (QWidget* w : loadedWindows())
        if (w->objectName() == QLatin1String("frmDS"))
            return true;
    return false;
}

// Each handler reads programDir() and the open-editor state when the command fires, not when it is
// bound; the creator's handler holds main by reference, so main must outlive its commands.
void bindAuthoringCommands(frmMain& main)
{
    main.bindCommand(QStringLiteral("mnuSpecialImport"),
                     [] { authoring::importTabbedData(programDir(), editorWindowsOpen()); });
    main.bindCommand(QStringLiteral("mnuSpecialWriteData"), [] { authoring::writeNewDatafile(programDir()); });
    main.bindCommand(QStringLiteral("mnuSpecialCreateArmor"),
                     [] { authoring::createArmorFile(programDir(), mainProgress()); });
    main.bindCommand(QStringLiteral("mnuSpecialCreateInternal"),
                     [] { authoring::createInternalFile(programDir(), mainProgress()); });
    main.bindCommand(QStringLiteral("mnuSpecialArmorArrayCreator"), [&main] { frmAAMaker::showModal(&main); });
    main.bindCommand(QStringLiteral("mnuSpecialNavalWeapons"),
                     [] { authoring::mnuSpecialNavalWeapons_Click(programDir(), dropshipEditorsOpen()); });
    main.bindCommand(QStringLiteral("mnuSpecialNavalItems"),
                     [] { authoring::mnuSpecialNavalItems_Click(programDir(), dropshipEditorsOpen()); });
}

} // namespace korvath
