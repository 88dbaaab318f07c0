// The fighter editor's Heat and Armor page: heat sinks, armor tonnage and
// type, and the armor of each location.
#include "fighter_editor/frmftr.h"
#include "fighter_editor/frmftr_shared.h"

#include "fighter_editor/updown.h"
#include "fighter/editorrules.h"
#include "fighter/ftrtext.h"
#include "core/names.h"
#include "core/numbertext.h"
#include "core/prompt.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace korvath {

using namespace ftredit;
using namespace ftrform;

// The label follows the spinner even while loading; only the fighter's count and the tonnage
// redraw are skipped then, so a loaded heat-sink count still shows its number.
void frmFtr::scrlHS_Change()
{
    LHS->setText(QString::number(scrlHS->value()));
    if (loading())
        return;
    FTR->SetHeatSinks(static_cast<int16_t>(scrlHS->value()));
    zUpdateTonnageLists();
}

void frmFtr::CBoxDHS_Click()
{
    if (loading())
        return;
    // Only the type is passed here; no tonnage is redrawn, but the window is marked unsaved.
    FTR->SetHeatSinkType(checkValue(CBoxDHS));
    // The type is stored with the fighter and priced: a change to save.
    zSetSaved(false);
}

// The spinner counts half tons: a value of 7 gives 3.5 tons, which goes to the label and the
// fighter before the armor labels and the tonnage are redrawn. While loading, even the label is
// left alone.
void frmFtr::scrlArmorTonnage_Change()
{
    if (loading())
        return;
    const double tons = scrlArmorTonnage->value() / 2.0;
    LArmorTonnage->setText(zNumberText(tons));
    FTR->SetArmorTonnage(tons);
    zUpdateArmor();
    zUpdateTonnageLists();
}

void frmFtr::cmboArmorType_Click()
{
    // A negative index, meaning no current entry, is passed over, as is any change raised while
    // loading.
    if (loading() || cmboArmorType->currentIndex() < 0)
        return;
    FTR->SetArmorType(static_cast<int16_t>(cmboArmorType->currentIndex()));
    zUpdateArmor();
    // Ferro-aluminum armor frees the first two slots of each wing; the items
    // it pushed out show as unallocated at once.
    zUpdateWeapons();
}

// Both wings hold the same armor. A change to one wing stores it, then sets the other wing's
// spinner with wSyncingArmor raised. That nested change stores the mirrored value and returns
// early, so the armor redraw and the unsaved mark happen once, in the outer call.
void frmFtr::scrlArmorLoc_Change(int code)
{
    if (loading())
        return;
    FTR->SetArmorLoc(static_cast<int16_t>(code), static_cast<int16_t>(scrlArmorLoc[code]->value()));
    if (const int other = mirroredWing(code); other >= 0) {
        if (wSyncingArmor)
            return; // the mirrored wing: stored, nothing redrawn
        wSyncingArmor = true;
        scrlArmorLoc[other]->setValue(scrlArmorLoc[code]->value());
        wSyncingArmor = false;
    }
    zUpdateArmor();
    zSetSaved(false);
}

void frmFtr::setActiveArmorLoc(int code)
{
    LActiveArmorLoc->setText(zFighterLocName(static_cast<int16_t>(code)));
}

void frmFtr::TArmorLoc_GotFocus(int code)
{
    setEditColors(TArmorLoc[code], true);
    setActiveArmorLoc(code);
}

void frmFtr::TArmorLoc_LostFocus(int code)
{
    fighterui::UpDown* spin = scrlArmorLoc[code];
    // The typed text is brought into the spinner's current range; the corrected text goes back
    // into the box, with a beep when it had to be changed.
    const TextCorrection c = zCheckTextBox(TArmorLoc[code]->text(), spin->minimum(), spin->maximum(), false);
    TArmorLoc[code]->setText(c.text);
    if (c.beep)
        prompt().beep();
    const int v = textValue(c.text);
    // For a wing, both wing spinners (codes 2 and 1) take the value, so the mirror holds even when
    // the first set changes nothing.
    if (mirroredWing(code) >= 0) {
        scrlArmorLoc[2]->setValue(v);
        scrlArmorLoc[1]->setValue(v);
    } else {
        spin->setValue(v);
    }
    setEditColors(TArmorLoc[code], false);
}

bool frmFtr::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // Only focus in, focus out and mouse release are handled. Every event still goes on to the
    // base filter, so the boxes keep their normal handling.
    if (t != QEvent::FocusIn && t != QEvent::FocusOut && t != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    for (int code = 0; code < kArmorLocations; ++code) {
        if (watched != TArmorLoc[code])
            continue;
        if (t == QEvent::FocusIn) {
            TArmorLoc_GotFocus(code);
        } else if (t == QEvent::FocusOut) {
            TArmorLoc_LostFocus(code);
        } else {
            // A click in the box takes what was typed, then names the place.
            TArmorLoc_LostFocus(code);
            setActiveArmorLoc(code);
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == TName || box == TTonnage || box == TThrust)) {
        if (t == QEvent::FocusIn) {
            setEditColors(box, true);
        } else if (t == QEvent::FocusOut) {
            // Tonnage and thrust take their typed text on leaving the box, before the colours are
            // reset.
            if (box == TTonnage)
                TTonnage_LostFocus();
            else if (box == TThrust)
                TThrust_LostFocus();
            setEditColors(box, false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korvath
