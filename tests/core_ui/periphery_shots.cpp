// Shows the four pages of the Preferences window, the About window and the
// armor array creator after "Make Mid", and has each grabbed from the
// screen. Run under a virtual X server by scripts/screenshots-periphery.sh.
//
// Usage: periphery_shots <program dir> <output dir> [grab command]
// The grab command (default "import -window root") gets "-crop", the
// window's geometry and the output file name as its last arguments.
#include "authoring/ui/frmaamaker.h"

#include "core/globals.h"
#include "core/settings.h"
#include "core/ui/about.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/preferences.h"

#include "screen_grabber.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace korvath;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <program dir> <output dir> [grab command]\n", argv[0]);
        return 2;
    }
    setProgramDir(QString::fromLocal8Bit(argv[1]));
    test::ScreenGrabber shots(QString::fromLocal8Bit(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    // Each window comes to the front before it is grabbed.
    auto grab = [&shots](QWidget* w, const QString& file) {
        w->raise();
        w->activateWindow();
        shots.grab(w, file);
    };
    MessageBoxPrompt prompts;
    ScopedPrompt scope(&prompts);

    // A settings store of its own, with a few values changed from the
    // defaults so every page shows something chosen.
    QTemporaryDir store;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    zSaveSetting(QStringLiteral("General"), QStringLiteral("OpenLast"), QStringLiteral("1"));
    zSaveSetting(QStringLiteral("General"), QStringLiteral("ExpandSel"), QStringLiteral("1"));
    zSaveSetting(QStringLiteral("Vehicle"), QStringLiteral("Base"), QStringLiteral("0"));
    zSaveSetting(QStringLiteral("Vehicle"), QStringLiteral("Level"), QStringLiteral("2"));
    zSaveSetting(QStringLiteral("Vehicle"), QStringLiteral("Type"), QStringLiteral("2"));
    zSaveSetting(QStringLiteral("Fighter"), QStringLiteral("Base"), QStringLiteral("1"));
    zSaveSetting(QStringLiteral("Fighter"), QStringLiteral("Type"), QStringLiteral("2"));
    zSaveSetting(QStringLiteral("Fighter"), QStringLiteral("Level"), QStringLiteral("3"));
    zSaveSetting(QStringLiteral("General"), QStringLiteral("ActiveEdit"), QStringLiteral("13434879")); // pale yellow
    zSaveSetting(QStringLiteral("General"), QStringLiteral("ActiveText"), QStringLiteral("8388608"));  // navy
    zReadSettings();

    auto* prefs = new frmSet;
    prefs->show();
    const char* pages[] = {"preferences-general.png", "preferences-vehicle.png", "preferences-fighter.png",
                           "preferences-colors.png"};
    for (int page = 0; page < 4; ++page) {
        prefs->SSTab1->setCurrentIndex(page);
        grab(prefs, QString::fromLatin1(pages[page]));
    }
    prefs->close();

    auto* about = new frmAbout;
    about->show();
    grab(about, QStringLiteral("about.png"));
    about->close();

    auto* creator = new frmAAMaker;
    creator->move(40, 40);
    creator->show();
    creator->PButMakeMid_Click();
    creator->TData->setCursorPosition(0);
    grab(creator, QStringLiteral("armor-array-creator.png"));
    creator->close();
    test::settle(50);
    return shots.failures() == 0 ? 0 : 1;
}
