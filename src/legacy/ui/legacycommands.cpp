#include "legacy/ui/legacycommands.h"

#include "legacy/importv2.h"
#include "legacy/upgradev1.h"

#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"

#include "core/errorreport.h"
#include "core/indicators.h"

#include <exception>

namespace korvath {

void installLegacySupport() { legacy::installUpgradeV1(); }

void bindLegacyCommands(frmMain& main)
{
    main.bindCommand(QStringLiteral("mnuFileOpenV2"), [] {
        // Refused while other work runs by the main window's gate for its
        // commands (frmMain::runCommand), the one way in.
        DatabaseCommands* dialogs = DatabaseCommands::instance();
        if (!dialogs)
            return;
        // A failure nobody below reported still reaches the user.
        try {
            legacy::mnuFileOpenV2_Click(*dialogs);
        } catch (const std::exception& e) {
            zCloseProgress();
            zHideMiniProg();
            zHandleError(QStringLiteral("mnuFileOpenV2_Click"), ErrorInfo(err::InvalidData, QString::fromUtf8(e.what())));
        }
    });
}

} // namespace korvath
