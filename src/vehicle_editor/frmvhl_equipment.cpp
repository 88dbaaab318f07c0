// The vehicle editor's equipment page: the catalogue tree of what the vehicle
// may carry, the tree of what it carries, the item commands, the weapon data
// window and the allocation dialog.
#include "frmvhl.h"

#include "frmveq.h"

#include "core/globals.h"
#include "core/indicators.h"
#include "core/settings.h"
#include "core/ui/weapondata.h"
#include "core/ui/widgetutil.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace korvath {

namespace {

// Each node keeps its key in column 0 under this role, and the key's form decides what the code
// does with the node: "node" plus a number marks a category, a key starting "BLANK" marks a
// placeholder, and only keys starting with 'w' are treated as catalogue weapons.
constexpr int kKeyRole = Qt::UserRole;

// A null node gives an empty key, so a caller can test a key's prefix before it tests the node
// itself.
QString keyOf(const QTreeWidgetItem* node) { return node ? node->data(0, kKeyRole).toString() : QString(); }

QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text)
{
    // Passing the parent to the constructor adds the item under it, and from then on the parent
    // owns it.
    auto* node = new QTreeWidgetItem(parent, {text});
    node->setData(0, kKeyRole, key);
    return node;
}

QTreeWidgetItem* addTopNode(QTreeWidget* tree, const QString& key, const QString& text)
{
    auto* node = new QTreeWidgetItem(tree, {text});
    node->setData(0, kKeyRole, key);
    return node;
}

// Children sorted by their text, as a sorted tree node keeps them.
void sortChildren(QTreeWidgetItem* node)
{
    // takeChildren detaches every child so they can be put back in order. The stable sort keeps
    // names that compare equal, ignoring case, in the order they were added.
    QList<QTreeWidgetItem*> children = node->takeChildren();
    std::stable_sort(children.begin(), children.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive) < 0;
    });
    node->addChildren(children);
}

QList<QTreeWidgetItem*> allNodes(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> nodes;
    // The nodes are gathered into a list first, so callers work on a fixed set. The list includes
    // children under collapsed nodes.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.append(*it);
    return nodes;
}

// The controls are disabled while a tree fills, and a disabled control hands
// its focus on to the next one: this gives it back to the control the user
// was in once the fill is done.
class KeepFocus {
public:
    // The focused widget is noted at construction. If that widget is deleted meanwhile, the
    // QPointer becomes null and the destructor skips it.
    explicit KeepFocus(QWidget* window) : focused_(window->focusWidget()) {}
    ~KeepFocus()
    {
        // Focus is given back only to a control that is enabled and visible again; otherwise it
        // stays where Qt moved it.
        if (focused_ && focused_->isEnabled() && focused_->isVisible())
            focused_->setFocus(Qt::OtherFocusReason);
    }
    KeepFocus(const KeepFocus&) = delete;
    KeepFocus& operator=(const KeepFocus&) = delete;

private:
    QPointer<QWidget> focused_;
};

} // namespace

// ---- Catalogue tree --------------------------------------------------------------

void frmVhl::zLoadValidWeapons()
{
    // The progress count is an int16_t, so it is capped: for example, 40000 catalogue entries
    // would show as 32767.
    const int16_t entries = static_cast<int16_t>(std::min<size_t>(gWeapons.size(), INT16_MAX));
    zStartMainProgress(entries, QStringLiteral("Loading valid weapons..."));
    vValidWeapons = zValidWeaponLists(vhl->TechBase, vhl->TechLevel, vhl->VhlType,
                                      [](int done) { zStepMainProgress(static_cast<int16_t>(std::min(done, INT16_MAX))); });
    zEndMainProgress();
}

void frmVhl::zRefreshWeaponsAvail()
{
    // The tree and its buttons are disabled and repainting is stopped while the tree is cleared
    // and rebuilt, and both come back once the rebuild ends.
    tvAvailEQ->setEnabled(false);
    tvAvailEQ->setUpdatesEnabled(false);
    tvAvailEQ->clear();
    PButExpandAvail->setEnabled(false);
    PButCollapseAvail->setEnabled(false);
    int position = 0;
    // A category gets a node only when its box is ticked and it has valid weapons. Its items are
    // not added yet; only one placeholder child is added, so the node can be expanded.
    for (int k = 0; k < kCategories; ++k) {
        if (!CBoxShowType[k]->isChecked() || vValidWeapons[k].empty())
            continue;
        QTreeWidgetItem* node = addTopNode(tvAvailEQ, QStringLiteral("node%1").arg(k), categoryNodeText(k));
        ++position;
        // Position goes up by two for each shown category. With categories 0 and 2 shown, the
        // placeholders are "BLANK" and "BLANK3". Expansion tests only the "BLANK" prefix.
        addNode(node, k == 0 ? QStringLiteral("BLANK") : QStringLiteral("BLANK%1").arg(position), QString());
        ++position;
    }
    tvAvailEQ->setUpdatesEnabled(true);
    tvAvailEQ->setEnabled(true);
    PButExpandAvail->setEnabled(true);
    PButCollapseAvail->setEnabled(true);
}

void frmVhl::tvAvailEQ_Expand(QTreeWidgetItem* node)
{
    const QString key = keyOf(node);
    if (!key.startsWith(QLatin1String("node")))
        return;
    bool ok = false;
    // The text after the four-letter "node" prefix must parse as a category index inside the
    // list's range; otherwise the expansion adds nothing.
    const int category = key.mid(4).toInt(&ok);
    if (!ok || category < 0 || category >= kCategories)
        return;
    const std::vector<int16_t>& list = vValidWeapons[category];
    // A category fills only while its single child is still the placeholder. After the first fill
    // it no longer matches, so later expansions add nothing.
    if (node->childCount() != 1 || !keyOf(node->child(0)).startsWith(QLatin1String("BLANK")) || list.empty())
        return;

    // The guard's destructor runs when the function returns, after the controls below are enabled
    // again, so the control that had focus can take it back.
    const KeepFocus keep(this);
    tvAvailEQ->setUpdatesEnabled(false);
    tvAvailEQ->setEnabled(false);
    PButExpandAvail->setEnabled(false);
    PButCollapseAvail->setEnabled(false);
    for (QCheckBox* b : CBoxShowType)
        b->setEnabled(false);

    // The placeholder is removed and freed before the real items are added.
    delete node->takeChild(0);
    zStartMainProgress(static_cast<int16_t>(std::min<size_t>(list.size(), INT16_MAX)),
                       QStringLiteral("Retrieving ") + node->text(0) + QStringLiteral("..."));
    int16_t added = 0;
    for (int16_t n : list) {
        addNode(node, catalogueKey(n), gWeapons[n].Name);
        zStepMainProgress(++added);
    }
    // Sorting runs once, after every item is in place, rather than once for each item added.
    sortChildren(node);

    tvAvailEQ->setUpdatesEnabled(true);
    tvAvailEQ->setEnabled(true);
    PButExpandAvail->setEnabled(true);
    PButCollapseAvail->setEnabled(true);
    for (QCheckBox* b : CBoxShowType)
        b->setEnabled(true);
    zEndMainProgress();
}

void frmVhl::CBoxShowType_Click(int index)
{
    // Ticking a box rebuilds the whole tree, which collapses every category and sends each one
    // back to its placeholder. Unticking removes only that category's node, so the other
    // categories keep their items.
    if (CBoxShowType[index]->isChecked()) {
        const KeepFocus keep(this);
        for (QCheckBox* b : CBoxShowType)
            b->setEnabled(false);
        zRefreshWeaponsAvail();
        for (QCheckBox* b : CBoxShowType)
            b->setEnabled(true);
        return;
    }
    const QString key = QStringLiteral("node%1").arg(index);
    for (int i = 0; i < tvAvailEQ->topLevelItemCount(); ++i) {
        if (keyOf(tvAvailEQ->topLevelItem(i)) == key) {
            // Only the first node with a matching key is taken out; deleting it frees its children
            // too.
            delete tvAvailEQ->takeTopLevelItem(i);
            break;
        }
    }
}

void frmVhl::PButExpandAvail_Click()
{
    // Only the category nodes have children to show; each fills on its
    // first expansion, and the items it adds need no expanding. They are
    // counted before the first one is expanded, as a fill replaces the
    // placeholder under its node.
    QList<QTreeWidgetItem*> categories;
    for (int i = 0; i < tvAvailEQ->topLevelItemCount(); ++i)
        categories.append(tvAvailEQ->topLevelItem(i));
    for (QTreeWidgetItem* node : categories)
        node->setExpanded(true);
    tvAvailEQ->setFocus();
}

void frmVhl::PButCollapseAvail_Click()
{
    for (QTreeWidgetItem* node : allNodes(tvAvailEQ))
        node->setExpanded(false);
    tvAvailEQ->setFocus();
}

// ---- Selected equipment -------------------------------------------------------

void frmVhl::UpdateSelectedWeapons()
{
    tvSelEQ->setUpdatesEnabled(false);
    tvSelEQ->clear();
    for (const LocationNode& loc : selectedEquipmentTree(*vhl)) {
        // Location nodes get an empty key. Only the item nodes carry the keys that removal and
        // double-click read.
        QTreeWidgetItem* node = addTopNode(tvSelEQ, QString(), loc.text);
        for (const ItemNode& item : loc.items)
            addNode(node, item.key, item.text);
    }
    tvSelEQ->setUpdatesEnabled(true);
    equipmentListed_ = true;
}

void frmVhl::zUpdateWeapons()
{
    vhl->UpdateSelectedWeapons();
    zUpdateTonnageLists();
    // The selected tree is expanded only when the gExpandSel setting is nonzero.
    if (gExpandSel != 0)
        zExpandSelected();
}

void frmVhl::zExpandSelected()
{
    for (QTreeWidgetItem* node : allNodes(tvSelEQ))
        node->setExpanded(true);
}

void frmVhl::PButCollapseSel_Click()
{
    for (QTreeWidgetItem* node : allNodes(tvSelEQ))
        node->setExpanded(false);
    tvSelEQ->setFocus();
}

void frmVhl::zAddWeapon()
{
    const QTreeWidgetItem* node = zSelectedNode(tvAvailEQ);
    if (!node)
        return;
    const QString key = keyOf(node);
    // Only catalogue weapons can be added; a category node or a placeholder just beeps.
    if (!key.startsWith(QLatin1Char('w'))) {
        prompt().beep();
        return;
    }
    const auto weapon = keyWeapon(key);
    if (!weapon)
        return;
    bool added = false;
    // added starts false, so the lists are refreshed only when AddWeapon returns true.
    guarded("Vehicle.zAddWeapon", [&] { added = vhl->AddWeapon(*weapon); });
    if (added)
        zUpdateWeapons();
}

void frmVhl::zRemoveWeapon()
{
    const QTreeWidgetItem* node = zSelectedNode(tvSelEQ);
    if (!node)
        return;
    const auto item = keyItem(keyOf(node));
    if (!item)
        return;
    guarded("zRemoveWeapon", [&] {
        // If RemoveWeapon throws, the refresh on the next line inside the same lambda is never
        // reached.
        vhl->RemoveWeapon(item->first, item->second);
        zUpdateWeapons();
    });
}

void frmVhl::zClearWeapons()
{
    guarded("zClearWeapons", [&] { vhl->ClearWeapons(); });
    zUpdateWeapons();
}

void frmVhl::tvAvailEQ_DblClick()
{
    const QTreeWidgetItem* node = zSelectedNode(tvAvailEQ);
    const QString key = keyOf(node);
    // The key was read before this null test, which is allowed because keyOf accepts a null node.
    if (!node || !key.startsWith(QLatin1Char('w')))
        return;
    if (const auto weapon = keyWeapon(key)) {
        // The weapon data window is loaded with the chosen weapon before zExecOver shows it over
        // this window.
        frmWData& w = frmWData::instance();
        w.zGetWpnData(*weapon);
        zExecOver(w, this);
    }
}

void frmVhl::tvSelEQ_DblClick()
{
    const QTreeWidgetItem* node = zSelectedNode(tvSelEQ);
    if (!node)
        return;
    const auto weapon = keyWeapon(keyOf(node));
    if (!weapon)
        return;
    guarded("SelectedEq.DoubleClick", [&] {
        frmWData& w = frmWData::instance();
        w.zGetWpnData(*weapon);
        zExecOver(w, this);
    });
}

// ---- Allocation dialog ---------------------------------------------------------------

void frmVhl::PButAllocate_Click()
{
    // This flag is set only by UpdateSelectedWeapons, so the dialog stays closed until the
    // selected tree has been built.
    if (!equipmentListed_) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("No equipment"),
                         QStringLiteral("You have no equipment to allocated."), UserPrompt::Buttons::Ok);
        return;
    }
    frmVEQ dialog(this);
    // The dialog is a local that gets a plain pointer while vhl keeps ownership. The vehicle must
    // be set before zReloadData is called.
    dialog.vhl = vhl.get();
    dialog.zReloadData();
    zExecOver(dialog, this);
    // After the dialog closes, the weapon tonnages are worked out again before the lists are
    // refreshed.
    guarded("PButAllocate_Click", [&] { vhl->CalcWeaponTonnages(); });
    zUpdateWeapons();
}

} // namespace korvath
