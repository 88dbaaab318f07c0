/*
 * Supplies the fighter window tests with a wider weapon catalogue, a fixture that builds and
 * removes the editor window, and free helpers that drive controls through simulated clicks, keys
 * and drags. The fixture keeps the window in a guarded pointer, which newEditor and openEditor
 * replace and the destructor deletes after clearing the static hooks a test may have set. allocate
 * installs a runner for the allocation dialog, clicks the allocation button so the window runs the
 * scripted moves through that runner, and then clears the runner. The tree helpers find nodes by
 * their stored key or their visible text.
 */
#include "fighter_ui_fixture.h"

#include "database/database.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace korvath::test {

std::vector<WeaponRec> editorCatalogue()
{
    std::vector<WeaponRec> c = fixtureCatalogue();
    // Takes the weapon by value and sets tech base 0 with the given level and restriction on the
    // copy.
    auto inner = [](WeaponRec w, int16_t level, int16_t restriction) {
        w.TechBase = 0;
        w.TechLevel = level;
        w.Restriction = restriction;
        return w;
    };
    // The push order must match EditorWeapon, which starts at kFixtureCount, because tests address
    // these entries by those indices.
    c.push_back(inner(fixtureWeapon("Medium Laser", 0, 1, 3, 5, 3, 6, 9, 40000, 1), 1, 0));
    c.push_back(inner(fixtureWeapon("AC/5 Ammo", 4, 1, -1, -1, -1, -1, -1, 4500, 0), 1, 0));
    c.push_back(inner(fixtureWeapon("LRM 10", 2, 5, 4, 1, 7, 14, 21, 100000, 0), 2, 3));
    c.push_back(inner(fixtureWeapon("Naval Gun", 1, 20, 4, 10, 6, 12, 18, 200000, 0), 1, 2));
    return c;
}

FighterWindowTest::FighterWindowTest()
{
    ensureGuiApp();
}

FighterWindowTest::~FighterWindowTest()
{
    // Empties the static hooks so that a later test never runs this test's closures, which may
    // refer to its locals.
    frmFtr::setFEQRunner({});
    frmFtr::setCostShower({});
    frmFtr::setPrintRoutine({});
    delete w.data();
}

frmFtr* FighterWindowTest::newEditor(int16_t type, int16_t techBase, int16_t techLevel)
{
    auto f = zCreateFighter(type, techBase, techLevel);
    // If Qt has already destroyed the window, the guarded pointer is null and this delete does
    // nothing.
    delete w.data();
    w = new frmFtr;
    w->setFighter(std::move(f));
    // Runs after setFighter so that the new-fighter setup works on the design just handed over.
    w->zStartNewFighter();
    w->show();
    return w;
}

frmFtr* FighterWindowTest::openEditor(const Fighter& stored)
{
    delete w.data();
    w = new frmFtr;
    w->setFighter(zCopyFighter(stored));
    w->zFillFromFighter();
    w->show();
    return w;
}

QString FighterWindowTest::createDatabase()
{
    const QString path = dir.file(QStringLiteral("fighters.krd"));
    // EXPECT rather than ASSERT, so the path is still returned after a failed create.
    EXPECT_TRUE(zDatabase().create(path));
    return path;
}

void click(QAbstractButton* b)
{
    // A page just brought to the front lays itself out when events run.
    QCoreApplication::sendPostedEvents();
    // A check box reacts on its box and caption only, at its left end.
    const QPoint at = qobject_cast<QCheckBox*>(b) ? QPoint(6, b->height() / 2) : b->rect().center();
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
}

void clickUp(fighterui::UpDown* spin, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(spin->upButton(), Qt::LeftButton);
}

void clickDown(fighterui::UpDown* spin, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(spin->downButton(), Qt::LeftButton);
}

void typeInto(QLineEdit* box, const QString& text)
{
    QWidget* window = box->window();
    window->activateWindow();
    // A failed activation is recorded, but typing still goes ahead.
    if (!QTest::qWaitForWindowActive(window))
        ADD_FAILURE() << "window not active";
    box->setFocus(Qt::MouseFocusReason);
    // Selecting everything first makes the typed text replace the old contents.
    box->selectAll();
    QTest::keyClicks(box, text);
    // Leaving the box is what runs its correction.
    box->clearFocus();
}

namespace {
QTreeWidgetItem* findNode(QTreeWidgetItem* node, const QString& keyOrText)
{
    // Searches depth first, so when several nodes match, the first one in tree order wins.
    if (node->data(0, Qt::UserRole).toString() == keyOrText || node->text(0) == keyOrText)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* hit = findNode(node->child(i), keyOrText))
            return hit;
    return nullptr;
}
} // namespace

bool selectNode(QTreeWidget* tree, const QString& keyOrText)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem* hit = findNode(tree->topLevelItem(i), keyOrText)) {
            tree->setCurrentItem(hit);
            hit->setSelected(true);
            return true;
        }
    }
    return false;
}

QString treeText(const QTreeWidget* tree)
{
    QStringList locations;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* loc = tree->topLevelItem(i);
        QStringList children;
        for (int k = 0; k < loc->childCount(); ++k)
            children << loc->child(k)->text(0);
        // A location without children still appears, for example "Rear: ".
        locations << loc->text(0) + QStringLiteral(": ") + children.join(QStringLiteral(", "));
    }
    return locations.join(QStringLiteral("; "));
}

std::vector<FtrWeaponEntry> items(const Fighter& f, OmniConfig config)
{
    return entries(f, config);
}

void addItem(frmFtr* w, int16_t weaponIdx)
{
    // Catalogue nodes are keyed "w" plus the index, so index 5 is looked up as "w5".
    ASSERT_TRUE(selectNode(w->tvAvailEQ, QStringLiteral("w%1").arg(weaponIdx))) << weaponIdx;
    click(w->PButAddEQ);
}

void dragAndDrop(frmFEQ& dlg, int location)
{
    QMimeData data;
    data.setData(fighterui::AvailListBox::dragFormat(), QByteArray("0"));
    QWidget* target = dlg.LBoxLoc[location]->viewport();
    // A point 4 pixels inside the viewport's bottom-left corner.
    const QPoint pos = target->rect().bottomLeft() + QPoint(4, -4);
    // Enter comes before drop, the order in which a real drag delivers them.
    QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(pos), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

void allocate(frmFtr* w, const std::vector<Drop>& drops, bool done)
{
    // Captures drops by reference, which holds only because the runner is cleared before this
    // function returns.
    frmFtr::setFEQRunner([&](frmFEQ& dlg) {
        for (const Drop& d : drops) {
            const auto rows = dlg.LBoxAvail->findItems(d.item, Qt::MatchExactly);
            ASSERT_FALSE(rows.isEmpty()) << d.item.toStdString();
            dlg.LBoxAvail->setCurrentItem(rows.first());
            rows.first()->setSelected(true);
            dragAndDrop(dlg, d.location);
        }
        click(done ? dlg.PButDone : dlg.PButCancel);
    });
    // The window calls the installed runner with the dialog it opens.
    click(w->PButAllocatedEQ);
    frmFtr::setFEQRunner({});
}

void armorAllPlaced(frmFtr* w, int halfTons)
{
    w->scrlArmorTonnage->setValue(halfTons);
    const Fighter& f = *w->FTR;
    // Raises the nose by the unplaced points: with 160 points and 150 allocated, a nose at 10 goes
    // to 20.
    w->scrlArmorLoc[0]->setValue(w->scrlArmorLoc[0]->value() + f.ArmorPoints - f.ArmorAllocated);
}

} // namespace korvath::test
