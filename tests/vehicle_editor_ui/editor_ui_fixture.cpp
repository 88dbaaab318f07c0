#include "editor_ui_fixture.h"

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
    v->CalcTotalTonnage();
    return v;
}

void EditorWindowTest::SetUpTestSuite() { ensureGuiApp(); }

void EditorWindowTest::SetUp()
{
    gGiftMessage = 0;
    gExpandSel = 0;
    gActiveEditColor = 0xC0FFFF;
    gActiveTextColor = 0x800000;
    gDeActiveEditColor = 0xFFFFFF;
    gDeActiveTextColor = 0;
    frmVhl::setStoreFunction([this](Vehicle& v) {
        if (storeAnswer)
            stored.push_back(v.Name);
        return storeAnswer;
    });
}

void EditorWindowTest::TearDown()
{
    for (auto& w : windows)
        delete w.data();
    frmVhl::setStoreFunction({});
}

void EditorWindowTest::show(frmVhl* w)
{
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
    box->setFocus(Qt::TabFocusReason);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    (box == w->TName ? static_cast<QWidget*>(w->TTonnage) : w->TName)->setFocus(Qt::TabFocusReason);
}

bool EditorWindowTest::selectCatalogueEntry(frmVhl* w, const QString& name)
{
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
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
}

void EditorWindowTest::choose(QComboBox* list, const QString& text)
{
    const int i = list->findText(text);
    ASSERT_GE(i, 0) << qPrintable(text);
    // What a choice from the list's popup does: select, then report it.
    list->setCurrentIndex(i);
    emit list->activated(i);
}

QStringList EditorWindowTest::cutCaptions(const QWidget* window)
{
    QStringList cut;
    for (const QWidget* c : window->findChildren<QWidget*>()) {
        QString text;
        bool fits = true;
        if (const auto* l = qobject_cast<const QLabel*>(c)) {
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            text = l->text();
            fits = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                 : l->sizeHint().width() <= l->width();
        } else if (const auto* b = qobject_cast<const QCheckBox*>(c)) {
            text = b->text();
            fits = b->sizeHint().width() <= b->width();
        } else if (const auto* p = qobject_cast<const QPushButton*>(c)) {
            // The text and a little room on either side; a style's own
            // minimum width of a button is no part of the text.
            text = p->text();
            fits = p->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 8 <= p->width();
        } else {
            continue;
        }
        if (!fits)
            cut << c->objectName() + QStringLiteral(": ") + text;
    }
    return cut;
}

QStringList EditorWindowTest::messages() const
{
    QStringList out;
    for (const auto& m : prompts.fake.shown)
        out << m.title + QLatin1Char('|') + m.text;
    return out;
}

} // namespace korvath::test
