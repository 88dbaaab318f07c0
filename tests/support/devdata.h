#pragma once
// Minimal reference data for tests: small valid catalogues and placeholder
// sheet pictures that start-up accepts, written into a scratch program
// directory.
#include <QString>

namespace korvath {

// Writes "weapons.bin", "armorloc.bin", "intloc.bin" and krp/ with the 25
// sheet pictures into dir. False (with the reason in error) on a failed write.
bool writeDevData(const QString& dir, QString* error = nullptr);

} // namespace korvath
