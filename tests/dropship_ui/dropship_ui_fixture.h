#pragma once
// Shared set-up of the dropship window tests: an application, small naval
// catalogues in force, a scripted prompt, and helpers that drive the
// windows through their controls.
#include "dropship/ui/frmds.h"

#include "fighter_editor/updown.h"

#include "core/indicators.h"
#include "core/navalcatalogue.h"
#include "core/ui/picklist.h"

#include "gui_app.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace korvath::test {

// The fixture catalogue: positions the tests name.
enum FixtureWeapon : int16_t {
    kMediumLaser,   // IS laser
    kLargeLaser,    // IS laser
    kClanERMedium,  // Clan laser
    kAC10,          // IS autocannon
    kAC10Ammo,      // IS ammunition
    kLRM20,         // IS LRM
    kClanLRM20,     // Clan LRM
    kAMS,           // IS point defense
    kSmallLaser,    // IS laser
    kLRM20Ammo,     // IS ammunition
    kWeaponCount
};
enum FixtureItem : int16_t {
    kFighterBay, // bay, no limit, any base
    kCargoBay,   // bay, limit 2, Inner Sphere
    kRepairBay,  // bay, limit 1, any base
    kClanBay,    // bay, no limit, Clan
    kQuarters,   // room
    kLifeboat,   // misc
};

inline std::vector<NavalWeaponRec> fixtureWeapons()
{
    auto w = [](int16_t base, const char* name, int16_t cls) {
        NavalWeaponRec r;
        r.TechBase = base;
        r.Name = QLatin1String(name);
        r.WpnClass = cls;
        r.Col11 = {-1};
        return r;
    };
    return {w(0, "Medium Laser", 0), w(0, "Large Laser", 0), w(1, "ER Medium Laser", 0), w(0, "AC/10", 4),
            w(0, "AC/10 Ammo", 8),   w(0, "LRM 20", 6),      w(1, "LRM 20", 6),          w(0, "Anti-Missile System", 5),
            w(0, "Small Laser", 0),  w(0, "LRM 20 Ammo", 8)};
}

inline std::vector<NavalItemRec> fixtureItems()
{
    return {{"Fighter Bay", 0, 150, -1, -1}, {"Cargo Bay", 0, 100, 2, 0},  {"Repair Bay", 0, 250, 1, -1},
            {"Clan Bay", 0, 10, -1, 1},      {"Crew Quarters", 1, 7, -1, -1}, {"Lifeboat", 2, 7, -1, -1}};
}

// Counts the main window's progress steps and runs a hook at each.
class ProgressWatch : public Indicators {
public:
    int16_t maximum = -1;
    QString text;
    int steps = 0;
    int ends = 0;
    std::function<void(int16_t)> onStep;
    void startMainProgress(int16_t m, const QString& t) override
    {
        maximum = m;
        text = t;
    }
    void stepMainProgress(int16_t v) override
    {
        ++steps;
        if (onStep)
            onStep(v);
    }
    void endMainProgress() override { ++ends; }
};

class DropshipWindowTest : public ::testing::Test {
protected:
    DropshipWindowTest()
    {
        ensureGuiApp();
        savedWeapons_ = gNavalWeapons;
        savedItems_ = gNavalItems;
        useFixtureCatalogues();
        setIndicators(&progress);
    }
    ~DropshipWindowTest() override
    {
        setIndicators(nullptr);
        // Deleting a window deletes the dialogs it owns, so the list is
        // taken first.
        QList<QPointer<dropship::frmDS>> windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<dropship::frmDS*>(top))
                windows << d;
        for (const QPointer<dropship::frmDS>& d : windows)
            delete d.data();
        zResetNavalCatalogues();
        gNavalWeapons = savedWeapons_;
        gNavalItems = savedItems_;
    }

    static void useFixtureCatalogues()
    {
        zResetNavalCatalogues();
        gNavalWeapons = fixtureWeapons();
        gNavalItems = fixtureItems();
        zMarkNavalWeaponsFilled();
        zMarkNavalItemsFilled();
    }

    // A new design as the creator makes it, in a shown window.
    dropship::frmDS* newEditor(int16_t techBase = 0, int16_t type = 0, int16_t use = 0)
    {
        auto ds = std::make_unique<dropship::Dropship>();
        ds->DSType = type;
        ds->SetTonnage(100);
        ds->SetThrust(1);
        ds->TechBase = techBase;
        ds->DSUse = use;
        ds->CalcEngineSize();
        w = new dropship::frmDS;
        w->setDropship(std::move(ds));
        w->SSTab1->setCurrentIndex(0);
        w->zSetupBasics();
        w->show();
        return w;
    }

    PromptScope prompts;
    ProgressWatch progress;
    QPointer<dropship::frmDS> w;

private:
    std::vector<NavalWeaponRec> savedWeapons_;
    std::vector<NavalItemRec> savedItems_;
};

// ---- driving controls ----
inline void click(QAbstractButton* b)
{
    QCoreApplication::sendPostedEvents();
    const QPoint at = qobject_cast<QCheckBox*>(b) ? QPoint(6, b->height() / 2) : b->rect().center();
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
}

inline void clickUp(fighterui::UpDown* spin, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(spin->upButton(), Qt::LeftButton);
}

inline void clickDown(fighterui::UpDown* spin, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(spin->downButton(), Qt::LeftButton);
}

// Types into a text box as a user would and presses Enter.
inline void typeAndEnter(QLineEdit* box, const QString& text)
{
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The texts of a tree: "Root: child, child; Root".
inline QString treeText(const QTreeWidget* tree)
{
    QStringList roots;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* r = tree->topLevelItem(i);
        QStringList children;
        for (int c = 0; c < r->childCount(); ++c)
            children << r->child(c)->text(0);
        roots << (children.isEmpty() ? r->text(0) : r->text(0) + QStringLiteral(": ") + children.join(QStringLiteral(", ")));
    }
    return roots.join(QStringLiteral("; "));
}

inline QTreeWidgetItem* nodeWithKey(QTreeWidget* tree, const QString& key)
{
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return *it;
    return nullptr;
}

// The texts of a list widget in list order.
inline QStringList listTexts(const QListWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

// Runs act, answering the pick list it opens with the entry of that text
// (or Cancel for an empty text); offered receives the entries it listed.
inline void answerPickList(const std::function<void()>& act, const QString& choose, QStringList* offered = nullptr)
{
    onNextModal([choose, offered](QWidget* modal) {
        auto* dlg = qobject_cast<frmSel*>(modal);
        if (!dlg) {
            ADD_FAILURE() << "no pick list";
            modal->hide();
            return;
        }
        if (offered)
            *offered = listTexts(dlg->LBoxSel);
        const QList<QListWidgetItem*> hits = dlg->LBoxSel->findItems(choose, Qt::MatchExactly);
        if (choose.isEmpty() || hits.isEmpty()) {
            click(dlg->PButCancel);
            return;
        }
        dlg->LBoxSel->setCurrentItem(hits.first());
        click(dlg->PButDone);
    });
    act();
}

} // namespace korvath::test
