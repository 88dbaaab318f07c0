// Omni-fighter configurations: one chassis, six item lists (0 Base,
// 1 Primary, 2 Alpha, 3 Beta, 4 Charlie, 5 Delta), each with its own
// targeting computer, fuel and heat sinks. The working values and the working
// list belong to OmniCurrentConfig; every change is stored back into it.
#include "fighter/fighter.h"

#include "fighter/ftrtext.h"

#include "core/numbertext.h"
#include "core/numeric.h"
#include "core/prompt.h"

#include <cmath>

namespace korvath {

namespace {

// Example: ("get", 11, "GetOmniData") shows "Invalid data index to get 11 sent to GetOmniData."
void invalidIndex(const char* verb, int16_t dataIndex, const char* operation)
{
    prompt().message(UserPrompt::Icon::Information, QStringLiteral("Invalid index"),
                     QStringLiteral("Invalid data index to %1 %2 sent to %3.")
                         .arg(QLatin1String(verb))
                         .arg(dataIndex)
                         .arg(QLatin1String(operation)));
}

// Restores the editor's loading flag however the block is left.
class LoadingScope {
public:
    // With a null link (a fighter without a window) both ends do nothing. The destructor also
    // clears the flag when an exception leaves the block.
    explicit LoadingScope(FighterEditorLink* link) : link_(link)
    {
        if (link_)
            link_->setLoading(true);
    }
    ~LoadingScope()
    {
        if (link_)
            link_->setLoading(false);
    }
    // A copy would clear the loading flag a second time when it is destroyed.
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    FighterEditorLink* link_;
};

} // namespace

// Configuration 0 is skipped. A configuration never visited does not count, even when its stored
// free tonnage is negative.
bool Fighter::OmniCheckTonnages() const
{
    // The base is checked while it is designed; only configurations that
    // have been visited count.
    for (size_t c = 1; c < kOmniConfigs; ++c)
        if (OmniConfigUsed[c] == kTrue && OmniFreeTonnage[c] < 0)
            return false;
    return true;
}

bool Fighter::OmniCheckAllocatedWeapons() const
{
    // All six lists are checked, including the base; only live entries count.
    for (const auto& list : OmniWeapons)
        for (const FtrWeaponEntry& e : list)
            if (e.live() && e.Location == ftrloc::Unallocated)
                return false;
    return true;
}

void Fighter::ChangeOmniConfig(int16_t config)
{
    const size_t c = cfg(config);

    // First visit: the configuration starts as a copy of the base as it
    // stands now.
    if (c != 0 && OmniConfigUsed[c] == 0) {
        // The computer is copied only when the base has one; otherwise the configuration keeps its
        // own OmniHasTC value.
        if (OmniHasTC[0] != 0) {
            OmniHasTC[c] = kTrue;
            OmniTCLocation[c] = OmniTCLocation[0];
        }
        OmniFuelTonnage[c] = OmniFuelTonnage[0];
        OmniHeatSinks[c] = OmniHeatSinks[0];
        OmniHeatSinkTonnage[c] = OmniHeatSinkTonnage[0];
        // The base list is copied only when its first entry is in use; otherwise the configuration
        // keeps its own list.
        if (!OmniWeapons[0].empty() && OmniWeapons[0][0].InUse == kTrue)
            OmniWeapons[c] = OmniWeapons[0];
    }

    HasTC = OmniHasTC[c];
    TCLocation = OmniTCLocation[c];
    FuelTonnage = OmniFuelTonnage[c];
    HeatSinks = OmniHeatSinks[c];
    HeatSinkTonnage = OmniHeatSinkTonnage[c];

    if (frm) {
        // The spinners are set under the loading flag so their change handlers do not write the
        // values back into the fighter.
        LoadingScope loading(frm);
        frm->setFuelSpinner(OmniFuelTonnage[c]);
        frm->setHeatSinkSpinner(OmniHeatSinks[c]);
    }

    Weapons = OmniWeapons[c];
    // The working list always holds at least one entry, matching LoadData, where an empty list
    // reads back as one default entry.
    if (Weapons.empty())
        Weapons.emplace_back();
    // The list has just been replaced, so the index built over the previous list is dropped.
    index_.reset();
    OmniCurrentConfig = static_cast<int16_t>(c);
    OmniConfigUsed[c] = kTrue;

    // Tonnages are recalculated only after the working values and the list both belong to the new
    // configuration.
    CalcWeaponTonnages();
    CalcTotalTonnage();

    // The window only shows the configuration's targeting computer: passing
    // the box and the location list back through SetTCStatus/SetTCLocation
    // would move this configuration's computer to whatever location the list
    // still showed and unallocate the item in its slot 0.
    if (frm) {
        LoadingScope loading(frm);
        frm->showTargetingComputer(HasTC == kTrue ? 1 : 0, TCLocation);
    }
}

void Fighter::UpdateCurrentConfigData()
{
    const size_t c = cfg(OmniCurrentConfig);
    storeConfigValues(c);
    ++gItemListPasses;
    OmniWeapons[c] = Weapons;
    // Records which configuration the existing index now mirrors.
    if (index_)
        index_->mirroredConfig = static_cast<int>(c);
}

void Fighter::storeConfigValues(size_t c)
{
    // A configuration without a computer stores 0 tons, whatever TCTonnage holds.
    OmniTCTonnage[c] = OmniHasTC[c] == kTrue ? TCTonnage : 0.0;
    OmniFuelTonnage[c] = FuelTonnage;
    OmniHeatSinks[c] = HeatSinks;
    OmniHeatSinkTonnage[c] = HeatSinkTonnage;
    OmniWeaponHeat[c] = WeaponHeat;
    OmniWeaponTonnage[c] = WeaponTonnage;
}

int16_t Fighter::GetOmniData(int16_t dataIndex, int16_t config) const
{
    const size_t c = cfg(config);
    // Indexes 0 to 6 are the 16-bit values and 7 to 10, in GetOmniData2, are the doubles. A wrong
    // index shows the message and yields 0; in the setters it changes nothing.
    switch (dataIndex) {
    case 0: return OmniHasTC[c];
    case 1: return OmniTCLocation[c];
    case 2: return OmniWeaponHeat[c];
    case 3: return OmniConfigUsed[c];
    case 4: return OmniFuelTonnage[c];
    case 5: return OmniHeatSinks[c];
    case 6: return OmniHeatSinkTonnage[c];
    default: invalidIndex("get", dataIndex, "GetOmniData"); return 0;
    }
}

void Fighter::SetOmniData(int16_t dataIndex, int16_t config, int16_t value)
{
    const size_t c = cfg(config);
    switch (dataIndex) {
    case 0: OmniHasTC[c] = value; break;
    case 1: OmniTCLocation[c] = value; break;
    case 2: OmniWeaponHeat[c] = value; break;
    case 3: OmniConfigUsed[c] = value; break;
    case 4: OmniFuelTonnage[c] = value; break;
    case 5: OmniHeatSinks[c] = value; break;
    case 6: OmniHeatSinkTonnage[c] = value; break;
    default: invalidIndex("set", dataIndex, "SetOmniData"); break;
    }
}

double Fighter::GetOmniData2(int16_t dataIndex, int16_t config) const
{
    const size_t c = cfg(config);
    switch (dataIndex) {
    case 7: return OmniWeaponTonnage[c];
    case 8: return OmniTCTonnage[c];
    case 9: return OmniTotalTonnage[c];
    case 10: return OmniFreeTonnage[c];
    default: invalidIndex("get", dataIndex, "GetOmniData2"); return 0.0;
    }
}

void Fighter::SetOmniData2(int16_t dataIndex, int16_t config, double value)
{
    const size_t c = cfg(config);
    switch (dataIndex) {
    case 7: OmniWeaponTonnage[c] = value; break;
    case 8: OmniTCTonnage[c] = value; break;
    case 9: OmniTotalTonnage[c] = value; break;
    case 10: OmniFreeTonnage[c] = value; break;
    default: invalidIndex("set", dataIndex, "SetOmniData2"); break;
    }
}

void Fighter::DisableOmniControls()
{
    if (frm)
        frm->disableOmniControls(OmniHasTC[0] == kTrue);
}

bool Fighter::LockOmniBase(int16_t armorRemaining, const QString& nameText)
{
    auto refuse = [](const QString& title, const QString& text) {
        prompt().message(UserPrompt::Icon::Critical, title, text);
        return false;
    };
    // The checks run in this order and the first failure alone is shown; the fighter is left
    // unchanged.
    if (FreeTonnage < 0)
        return refuse(QStringLiteral("Overweight"),
                      QStringLiteral("This fighter is overweight by ") + zNumberText(std::fabs(FreeTonnage))
                          + QStringLiteral(" tons. You cannot lock the base configuration since this is an illegal design."));
    if (armorRemaining >= 1)
        return refuse(QStringLiteral("Unallocated armor"),
                      QStringLiteral("You have unallocated armor. You must allocated this before locking the base configuration."));
    if (WcUnallocatedWeapons() >= 1)
        return refuse(QStringLiteral("Unallocated weapons"),
                      QStringLiteral("You have unallocated weapons. You must allocate these before locking the base configuration."));
    if (ftrTrimBlanks(nameText).isEmpty())
        return refuse(QStringLiteral("No Name"),
                      QStringLiteral("You have not given this fighter a name, you must do this before locking the base configuration."));

    // Locking cannot be undone: a key typed on must not answer Yes unread.
    const WorkAtStake stake;
    const auto answer = prompt().message(
        UserPrompt::Icon::Question, QStringLiteral("Lock Base Configuration?"),
        QStringLiteral("Are you sure you want to lock the base configuration?\r\nOnce locked, the base configuration cannot be unlocked."),
        UserPrompt::Buttons::YesNo);
    if (answer != UserPrompt::Answer::Yes)
        return false;
    // The lock is set only after Yes, and the controls are frozen at once.
    OmniBaseLocked = kTrue;
    DisableOmniControls();
    return true;
}

} // namespace korvath
