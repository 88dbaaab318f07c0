#pragma once
// Start-up's reference data: the three catalogues read into memory and the
// sheet pictures verified in krp/, with the splash bar that follows them.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace korvath {

// Picture directory with its trailing separator; the sheet routines load
// gKrpPath + name + ".krp".
extern QString gKrpPath;
// Base names of the 24 sheet pictures verified at start-up.
extern QStringList gKrpFiles;

// Byte sizes of "weapons.bin", "nvlwpns.bin", "armorloc.bin" and
// "intloc.bin" (0 when absent). Held in 64 bits: they only scale the splash
// bar, which clamps every position to its maximum.
extern qint64 gWeaponsSize, gNvlWpnsSize, gArmorLocSize, gIntLocSize;
// Maximum of the splash bar (tenths of a byte).
extern qint64 gLoadMax;
// Where the splash bar stood after the previous catalogue loader.
extern qint64 gLoadPos;

// Receives the splash bar's position while the catalogues load.
class LoadProgress {
public:
    virtual ~LoadProgress() = default;
    virtual void setLoadPosition(int position) = 0;
    // The position a catalogue ended at, already passed to setLoadPosition:
    // a bar that limits its updates shows it now.
    virtual void endLoadStep(int /*position*/) {}
};

// Fills the four sizes and gLoadMax (their sum / 10, half to even).
void zCalcLoadSize();

// Each loader answers kTrue when the whole file was read into its table,
// kFalse after a refusal it showed and logged (missing file, wrong header,
// wrong version), and nothing (nullopt) after an error report under its own
// name (unreadable or truncated file, a bad count or list). Only kTrue is
// success.
std::optional<int16_t> zLoadWeapons(LoadProgress* bar = nullptr);
std::optional<int16_t> zLoadArmor(LoadProgress* bar = nullptr);
std::optional<int16_t> zLoadInternal(LoadProgress* bar = nullptr);

// Verifies the 24 sheet pictures in krp/ (names in any letter case). kTrue
// when all are present; otherwise shows what is missing and answers kFalse.
int16_t zCheckFiles();

} // namespace korvath
