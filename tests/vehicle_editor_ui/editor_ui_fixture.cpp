/*
 * Builds test vehicles and the window fixture shared by the editor UI tests. SetUp resets the
 * global display settings before every test and installs a store hook that records saved names.
 * TearDown deletes each editor that went through show(), skipping any Qt has already deleted, and
 * then removes the hook. The helpers drive controls the way a user would, so the editor's own
 * focus-out, activation and signal handlers run instead of being bypassed.
 */
#include "editor_ui_fixture.h"

#include "captions.h"

#include "gui_app.h"

#include "vehicle_editor/vehicleeditor.h"

#include "core/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace korvath::test {

// Starts at cruise speed 1 and raises it one step at a time, recomputing the engine rating after
// each step, until the rating reaches 5 or the speed reaches 30, the bound that always ends the
// loop. Type 7 starts at 100 tons, every other type at 5.
std::unique_ptr<Vehicle> newDesign(int16_t type, int16_t techBase, int16_t techLevel)
{
    auto v = std::make_unique<Vehicle>();
    v->SetTechBase(techBase);
    v->SetTechLevel(techLevel);
    v->SetType(type);
    v->SetTonnage(type == 7 ? 100 : 5);
    v->SetCruiseSpeed(1);
    v->CalcEngineRating();
    while (v->EngineRating < 5 && v->CruiseSpeed < 30) {
        v->SetCruiseSpeed(static_cast<int16_t>(v->CruiseSpeed + 1));
        v->CalcEngineRating();
    }
    // Total tonnage is computed last, so it counts the engine at the final speed.
    v->CalcTotalTonnage();
    return v;
}

void EditorWindowTest::SetUpTestSuite() { ensureGuiApp(); }

void EditorWindowTest::SetUp()
{
    // Globals outlive a test; resetting them here keeps a test that changes gExpandSel or
    // gGiftMessage from affecting the next one.
    gGiftMessage = 0;
    gExpandSel = 0;
    gActiveEditColor = 0xC0FFFF;
    gActiveTextColor = 0x800000;
    gDeActiveEditColor = 0xFFFFFF;
    gDeActiveTextColor = 0;
    // Returns storeAnswer to the editor and records the name only for an accepted store, so
    // SaveTest can play out a declined store.
    frmVhl::setStoreFunction([this](Vehicle& v) {
        if (storeAnswer)
            stored.push_back(v.Name);
        return storeAnswer;
    });
}

void EditorWindowTest::TearDown()
{
    // data() is null for a window that has already been deleted, such as a closed editor, and
    // deleting null does nothing.
    for (auto& w : windows)
        delete w.data();
    frmVhl::setStoreFunction({});
}

void EditorWindowTest::show(frmVhl* w)
{
    // Recorded before showing, so a failed activation wait still leaves the window for TearDown to
    // delete.
    windows.emplace_back(w);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

frmVhl* EditorWindowTest::openNew(int16_t type, int16_t techBase, int16_t techLevel)
{
    frmVhl* w = zNewVehicleWindow(newDesign(type, techBase, techLevel));
    show(w);
    return w;
}

frmVhl* EditorWindowTest::openStored(std::unique_ptr<Vehicle> v)
{
    frmVhl* w = zOpenVehicleWindow(std::move(v));
    show(w);
    return w;
}

void EditorWindowTest::typeInto(frmVhl* w, QLineEdit* box, const QString& text)
{
    // Focus moves only within the active window (a closed dialog may have
    // taken the activation away).
    if (!w->isActiveWindow()) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // A Tab focus, select-all and one Backspace empty the box through real key events before the
    // text is typed; moving the focus away afterwards is what commits the value.
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    (box == w->TName ? static_cast<QWidget*>(w->TTonnage) : w->TName)->setFocus(Qt::TabFocusReason);
}

bool EditorWindowTest::selectCatalogueEntry(frmVhl* w, const QString& name)
{
    // Each category is expanded before its children are read, because the tree fills a category
    // only when it is first expanded.
    for (int i = 0; i < w->tvAvailEQ->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = w->tvAvailEQ->topLevelItem(i);
        category->setExpanded(true);
        for (int j = 0; j < category->childCount(); ++j) {
            if (category->child(j)->text(0) == name) {
                w->tvAvailEQ->setCurrentItem(category->child(j));
                return true;
            }
        }
    }
    return false;
}

void EditorWindowTest::click(QWidget* w)
{
    // Pressed 8 pixels in from the left at mid height, where the check indicator sits, whatever
    // the width of the box.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
}

void EditorWindowTest::choose(QComboBox* list, const QString& text)
{
    const int i = list->findText(text);
    ASSERT_GE(i, 0) << qPrintable(text);
    // What a choice from the list's popup does: select, then report it.
    list->setCurrentIndex(i);
    // setCurrentIndex emits currentIndexChanged but not activated, which Qt sends only for a
    // user's choice, so it is emitted by hand.
    emit list->activated(i);
}

QStringList EditorWindowTest::cutCaptions(const QWidget* window)
{
    return korvath::test::cutCaptions(window);
}

QStringList EditorWindowTest::messages() const
{
    QStringList out;
    for (const auto& m : prompts.fake.shown)
        out << m.title + QLatin1Char('|') + m.text;
    return out;
}

} // namespace korvath::test
