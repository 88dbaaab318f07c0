// The fighter editor's Equipment Select page: the trees of available and
// selected equipment and the allocation dialog.
#include "fighter_editor/frmftr.h"
#include "fighter_editor/frmftr_shared.h"

#include "fighter_editor/frmfeq.h"
#include "fighter/editorrules.h"
#include "core/errorreport.h"
#include "core/globals.h"
#include "core/indicators.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/ui/weapondata.h"
#include "core/ui/widgetutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <optional>

namespace korvath {

using namespace ftredit;
using namespace ftrform;

void frmFtr::zRefreshWeaponsAvail()
{
    // Updates stay off while the tree is rebuilt, so it redraws once at the end. Category nodes
    // are made only for ticked boxes, and the same show flags go to offeredToFighter.
    tvAvailEQ->setUpdatesEnabled(false);
    tvAvailEQ->clear();
    const QStringList names = categoryNodeNames();
    std::array<QTreeWidgetItem*, 5> categories{};
    std::array<bool, 5> show{};
    for (size_t c = 0; c < categories.size(); ++c) {
        show[c] = CBoxShowEQ[c]->isChecked();
        if (show[c])
            categories[c] = new QTreeWidgetItem(tvAvailEQ, QStringList{names[static_cast<int>(c)]});
    }
    // The count is capped at INT16_MAX because the progress steps and the index are int16_t. Each
    // node's key is built from its index in gWeapons.
    const auto count = static_cast<int16_t>(std::min<size_t>(gWeapons.size(), INT16_MAX));
    zStartMainProgress(count, QStringLiteral("Refreshing weapon list..."));
    for (int16_t i = 0; i < count; ++i) {
        const WeaponRec& w = gWeapons[static_cast<size_t>(i)];
        if (offeredToFighter(w, FTR->TechBase, FTR->TechLevel, show)) {
            auto* node = new QTreeWidgetItem(categories[static_cast<size_t>(w.WpnType)], QStringList{w.Name});
            node->setData(0, KeyRole, availKey(i));
        }
        zStepMainProgress(static_cast<int16_t>(i + 1));
    }
    // Each category is sorted by name once all its items are in, then the whole tree is collapsed.
    for (QTreeWidgetItem* c : categories)
        if (c)
            c->sortChildren(0, Qt::AscendingOrder);
    zEndMainProgress();
    tvAvailEQ->collapseAll();
    tvAvailEQ->setUpdatesEnabled(true);
}

void frmFtr::showSelectedWeapons(const std::vector<SelectedLocationNode>& tree)
{
    // Top-level nodes are the locations and carry no key; only their item children carry the key
    // that removal parses.
    tvSelEQ->clear();
    for (const SelectedLocationNode& loc : tree) {
        auto* node = new QTreeWidgetItem(tvSelEQ, QStringList{loc.text});
        for (const SelectedItemNode& item : loc.items) {
            auto* child = new QTreeWidgetItem(node, QStringList{item.text});
            child->setData(0, KeyRole, item.key);
        }
    }
}

void frmFtr::zUpdateWeapons()
{
    // The fighter rebuilds its selection. The tonnage redraw also marks the design unsaved, and
    // the tree is expanded only when gExpandSel is set.
    FTR->UpdateSelectedWeapons();
    zUpdateTonnageLists();
    if (gExpandSel != 0)
        zExpandSelected();
}

void frmFtr::zExpandSelected()
{
    tvSelEQ->expandAll();
}

void frmFtr::PButCollapseAvail_Click()
{
    tvAvailEQ->collapseAll();
}

namespace {
// The key of the tree's selected node; empty with no selection or for a
// node without a key.
std::optional<QString> selectedKey(const QTreeWidget* tree)
{
    const QTreeWidgetItem* node = zSelectedNode(tree);
    if (!node)
        return std::nullopt;
    return node->data(0, KeyRole).toString();
}
} // namespace

void frmFtr::zAddWeapon()
{
    const auto key = selectedKey(tvAvailEQ);
    if (!key)
        return;
    // A key that does not parse beeps. When AddWeapon returns false, nothing is redrawn.
    const auto w = parseAvailKey(*key);
    if (!w) {
        prompt().beep();
        return;
    }
    try {
        if (FTR->AddWeapon(*w))
            zUpdateWeapons();
    } catch (const std::exception&) {
        // passed over, as a failed add always has been
    }
}

void frmFtr::zRemoveWeapon()
{
    const auto key = selectedKey(tvSelEQ);
    if (!key)
        return;
    // A location node's key does not parse, so selecting a location removes nothing.
    const auto item = parseSelectedKey(*key);
    if (!item)
        return;
    try {
        // The model's refusal is checked before any removal; a refused item is shown to the user
        // and left in place. Errors go to the error report.
        if (const auto refused = removeRefusal(*FTR, item->first, item->second)) {
            showRefusal(*refused);
            return;
        }
        FTR->RemoveWeapon(item->first, item->second);
        zUpdateWeapons();
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("zRemoveWeapon"), fighterErrorInfo(e));
    }
}

void frmFtr::zClearWeapons()
{
    FTR->ClearWeapons();
    zUpdateWeapons();
}

void frmFtr::CBoxShowEQ_Click()
{
    // refreshingAvail_ drops any tick change raised while a rebuild is under way, and the boxes
    // stay disabled until the rebuild ends.
    if (refreshingAvail_)
        return;
    refreshingAvail_ = true;
    for (QCheckBox* box : CBoxShowEQ)
        box->setEnabled(false);
    zRefreshWeaponsAvail();
    for (QCheckBox* box : CBoxShowEQ)
        box->setEnabled(true);
    refreshingAvail_ = false;
}

void frmFtr::tvAvailEQ_DblClick()
{
    const auto key = selectedKey(tvAvailEQ);
    if (!key)
        return;
    const auto w = parseAvailKey(*key);
    // Unlike adding, an unparsed or invalid key does nothing and gives no beep. A valid one fills
    // the shared weapon-data dialog and runs it over this window.
    if (!w || !validWeapon(*w))
        return;
    frmWData& data = frmWData::instance();
    data.zGetWpnData(*w);
    zExecOver(data, this);
}

void frmFtr::PButAllocatedEQ_Click()
{
    // This counts the location nodes: with none, there is nothing to allocate.
    if (tvSelEQ->topLevelItemCount() == 0) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("No equipment"),
                         QStringLiteral("You have no equipment to allocated."));
        return;
    }
    bool done = false;
    {
        // The dialog is scoped so that it is destroyed before the tree is redrawn. A failed reload
        // is reported, and the dialog is never run.
        frmFEQ dlg(this);
        dlg.FTR = FTR;
        try {
            dlg.zReloadData();
        } catch (const std::exception& e) {
            zHandleError(QStringLiteral("PButAllocatedEQ_Click"), fighterErrorInfo(e));
            return;
        }
        // The runner installed with setFEQRunner takes the place of the modal run.
        if (feqRunner())
            feqRunner()(dlg);
        else
            zExecOver(dlg, this);
        done = dlg.result() == QDialog::Accepted;
    }
    // Done: the tree shows the locations written back and the design counts
    // as changed. Cancel (or closing the dialog) changed nothing, so the
    // window stays as it was, its saved mark included.
    if (done)
        zUpdateWeapons();
}

} // namespace korvath
