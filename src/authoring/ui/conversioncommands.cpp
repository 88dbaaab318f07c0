/*
 * Binds the two conversion commands of the Special menu; each asks for a source file with an Open
 * dialog and, unless the user cancels, hands it with the program directory to its conversion
 * routine.
 */
#include "authoring/ui/conversioncommands.h"

#include "authoring/conversiontable.h"
#include "core/globals.h"
#include "core/ui/filedialogs.h"
#include "database/ui/mainwindow.h"

namespace korvath {
namespace {

// The source the user picks ("Open", all files); empty after Cancel.
QString chooseSource(frmMain& main) { return zGetOpenFile(&main, QStringLiteral("Open")); }

} // namespace

void bindConversionCommands(frmMain& main)
{
    main.bindCommand(QStringLiteral("mnuSpecialCreateConvTable"), [&main] {
        const QString source = chooseSource(main);
        // An empty path means Cancel, so nothing runs and no message is shown.
        if (!source.isEmpty())
            authoring::createConversionTable(programDir(), source);
    });
    main.bindCommand(QStringLiteral("mnuSpecialImportOld"), [&main] {
        const QString source = chooseSource(main);
        if (!source.isEmpty())
            authoring::importOldWeapons(programDir(), source);
    });
}

} // namespace korvath
