#include "indicators.h"

namespace korvath {
namespace {
Indicators gNone;
Indicators* gInstalled = nullptr;
} // namespace

Indicators& indicators() { return gInstalled ? *gInstalled : gNone; }

void setIndicators(Indicators* i) { gInstalled = i; }

} // namespace korvath
