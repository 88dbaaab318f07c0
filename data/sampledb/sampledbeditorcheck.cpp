/*
 * Opens a copy of each sample unit in its own editor window and reports anything the editor
 * changes, refuses or says about it. The unit's record bytes are taken before the window is built
 * and compared twice: once after the window fills, and again after every visible control on every
 * page has been touched. A KeepingPrompt stays installed for the whole check, so the editor's
 * messages are collected as problems instead of being shown. The window must already be filled
 * when checkWindow runs.
 */
#include "sampledbeditorcheck.h"

#include "database/database.h"
#include "fighter_editor/frmftr.h"
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/vehicleeditor.h"

#include "core/binio.h"
#include "core/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace korvath {
namespace {

// Keeps every message the editor shows as a problem.
class KeepingPrompt final : public UserPrompt {
public:
    QStringList shown;
    Answer message(Icon, const QString& title, const QString& text, Buttons buttons) override
    {
        shown << title + QStringLiteral(": ") + text;
        // Yes/no questions get No, so the editor takes no step that a Yes would start; other
        // messages get Ok.
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No : Answer::Ok;
    }
};

// Units count as equal only when SaveData writes identical bytes, so any stored field that changes
// is caught.
template <class Unit> QByteArray recordBytes(Unit& u)
{
    BinWriter w;
    u.SaveData(w);
    return w.data();
}

// Clicks into every visible text box and leaves it, and chooses every
// visible list's entry again, on the page shown now.
void touchShownControls(QWidget* window)
{
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        // Hidden, disabled and read-only boxes are skipped because a user could not type into
        // them.
        if (!box->isVisible() || !box->isEnabled() || box->isReadOnly())
            continue;
        QTest::mouseClick(box, Qt::LeftButton);
        // Taking focus and then losing it runs whatever the box does when a user leaves it.
        box->setFocus(Qt::MouseFocusReason);
        box->clearFocus();
        QApplication::processEvents();
    }
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        if (!list->isVisible() || !list->isEnabled() || list->currentIndex() < 0)
            continue;
        // Emits activated for the entry already chosen, as a user picking it again would;
        // currentIndexChanged does not fire because the index stays the same.
        QMetaObject::invokeMethod(list, "activated", Q_ARG(int, list->currentIndex()));
        QApplication::processEvents();
    }
}

// Shows the window, then every page of it in turn, touching what each shows.
void touchEveryControl(QWidget* window)
{
    window->show();
    window->activateWindow();
    // When the window never becomes active, waiting for it to be exposed is accepted instead;
    // neither result stops the check.
    if (!QTest::qWaitForWindowActive(window))
        (void)QTest::qWaitForWindowExposed(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            touchShownControls(window);
        }
        // Puts each tab widget back on its starting page, so the final pass touches the page the
        // window opened on.
        tabs->setCurrentIndex(shown);
    }
    touchShownControls(window);
}

template <class Unit, class Window>
QStringList checkWindow(const QString& name, const QByteArray& stored, Window* w, Unit& edited,
                        KeepingPrompt& messages)
{
    QStringList problems;
    auto problem = [&](const QString& what) { problems << name + QStringLiteral(": ") + what; };
    // This first comparison catches changes made by opening and filling the window alone.
    if (recordBytes(edited) != stored)
        problem(QStringLiteral("opening it in the editor changes a stored value"));
    touchEveryControl(w);
    if (recordBytes(edited) != stored)
        problem(QStringLiteral("touching the editor's controls changes a stored value"));
    if (!w->zValidateSave())
        problem(QStringLiteral("the editor's save checks refuse it"));
    for (const QString& m : messages.shown)
        problem(QStringLiteral("the editor shows \"%1\"").arg(m));
    return problems;
}

} // namespace

QStringList zCheckInEditor(const Vehicle& vhl)
{
    KeepingPrompt messages;
    ScopedPrompt scope(&messages);
    auto copy = zCopyVehicle(vhl);
    const QByteArray stored = recordBytes(*copy);
    std::unique_ptr<frmVhl> w(zOpenVehicleWindow(std::move(copy)));
    // Kept off so that closing the window cannot delete it while the unique_ptr still owns it.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return checkWindow(vhl.Name, stored, w.get(), *w->vhl, messages);
}

QStringList zCheckInEditor(const Fighter& ftr)
{
    KeepingPrompt messages;
    ScopedPrompt scope(&messages);
    auto copy = zCopyFighter(ftr);
    const QByteArray stored = recordBytes(*copy);
    std::unique_ptr<frmFtr> w(new frmFtr);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setFighter(std::move(copy));
    // The fighter window is filled in a separate step after it receives its unit, and it must run
    // before the comparisons.
    w->zFillFromFighter();
    return checkWindow(ftr.Name, stored, w.get(), *w->FTR, messages);
}

} // namespace korvath
