// Shows the dropship windows and has each grabbed from the screen: the New
// Dropship dialog, the editor's four pages for a 5,000-ton design with
// weapons and bays, and the bay pick list. Run by
// scripts/screenshots-periphery.sh under a virtual X server.
//
// Usage: dropship_shots <program dir> <output dir> [grab command]
// The grab command (default "import -window root") gets "-crop", the
// window's geometry and the output file name as its last arguments.
#include "dropship/ui/frmds.h"
#include "dropship/ui/frmnds.h"

#include "fighter_editor/updown.h"

#include "core/globals.h"
#include "core/navalcatalogue.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/picklist.h"

#include "screen_grabber.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

using namespace korvath;
using namespace korvath::dropship;

namespace {

test::ScreenGrabber* grabber = nullptr;

void grab(QWidget* window, const QString& file) { grabber->grab(window, file); }

// Mounts the available weapon of that name.
void mount(frmDS* w, const QString& name, int copies = 1)
{
    QTreeWidgetItemIterator it(w->tvAvailEQ);
    for (; *it; ++it) {
        if ((*it)->text(0) == name && (*it)->parent()) {
            w->tvAvailEQ->clearSelection();
            (*it)->setSelected(true);
            for (int i = 0; i < copies; ++i)
                w->zAddWeapon();
            return;
        }
    }
    std::fprintf(stderr, "no naval weapon \"%s\"\n", qPrintable(name));
    std::exit(1);
}

// Adds a bay through the pick list: typed into its search box and taken
// with Enter; with a file name the list is grabbed first.
void addBay(frmDS* w, const QString& search, const QString& shot = QString())
{
    QTimer::singleShot(0, [search, shot] {
        auto* dlg = qobject_cast<frmSel*>(QApplication::activeModalWidget());
        if (!dlg) {
            std::fprintf(stderr, "no pick list\n");
            std::exit(1);
        }
        for (const QChar c : search)
            dlg->TSearch->insert(QString(c));
        if (!shot.isEmpty())
            grab(dlg, shot);
        dlg->zPickSel();
    });
    w->PButAddBay_Click();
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
    test::ScreenGrabber screen(QString::fromLocal8Bit(argv[2]), argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString());
    grabber = &screen;
    MessageBoxPrompt prompts;
    ScopedPrompt scope(&prompts);

    {
        frmNDS dlg;
        dlg.show();
        dlg.raise();
        grab(&dlg, QStringLiteral("dropship-new.png"));
        dlg.hide();
    }

    // As the creator makes it: an Inner Sphere Military Spheroid.
    auto ds = std::make_unique<Dropship>();
    ds->SetTonnage(100);
    ds->SetThrust(1);
    ds->CalcEngineSize();
    auto* w = new frmDS;
    w->setDropship(std::move(ds));
    w->move(40, 40);
    w->SSTab1->setCurrentIndex(0);
    w->zSetupBasics();
    if (gNavalWeapons.empty() || gNavalItems.empty()) {
        std::fprintf(stderr, "no naval catalogues in %s\n", argv[1]);
        return 1;
    }
    w->show();
    w->raise();

    w->TTonnage->setText(QStringLiteral("5000"));
    w->TTonnage_LostFocus();
    w->scrlThrust->setValue(4);
    w->scrlExtraSI->setValue(2);
    mount(w, QStringLiteral("Large Laser"), 4);
    mount(w, QStringLiteral("PPC"), 2);
    mount(w, QStringLiteral("AC/10"), 2);
    mount(w, QStringLiteral("AC/10 Ammo"), 3);
    mount(w, QStringLiteral("LRM 20"), 2);
    mount(w, QStringLiteral("LRM 20 Ammo"), 2);
    mount(w, QStringLiteral("Anti-Missile System"));

    addBay(w, QStringLiteral("fi"), QStringLiteral("dropship-bay-picklist.png"));
    addBay(w, QStringLiteral("fi"));
    addBay(w, QStringLiteral("heavy"));
    addBay(w, QStringLiteral("infantry bay (j"));
    addBay(w, QStringLiteral("cargo"));
    addBay(w, QStringLiteral("cargo"));
    addBay(w, QStringLiteral("vehicle r"));

    const char* pages[] = {"dropship-editor-general.png", "dropship-editor-heat-armor.png",
                           "dropship-editor-weapons.png", "dropship-editor-bays.png"};
    for (int page = 0; page < 4; ++page) {
        w->SSTab1->setCurrentIndex(page);
        if (page == 2) {
            w->PButExpandSel_Click();
            w->tvAvailEQ->expandItem(w->tvAvailEQ->topLevelItem(0));
        }
        grab(w, QString::fromLatin1(pages[page]));
    }
    w->close();
    return screen.failures() == 0 ? 0 : 1;
}
