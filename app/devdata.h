#pragma once
// Minimal reference data for development: small valid catalogues and
// placeholder sheet pictures, so the program can start before the real
// reference data is built.
#include <QString>

namespace korvath {

// Writes "weapons.bin", "armorloc.bin", "intloc.bin" and krp/ with the 25
// sheet pictures into dir. False (with the reason in error) on a failed write.
bool writeDevData(const QString& dir, QString* error = nullptr);

} // namespace korvath
