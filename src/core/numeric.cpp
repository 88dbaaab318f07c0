/*
 * Rounds values away from zero to the next tenth, half or quarter, and to whole numbers, turning
 * non-finite or overflowing input into a reported error and a zero result.
 */
#include "numeric.h"

#include "errorreport.h"

using korvath::Int;

double zRoundTenth(double x)
{
    if (!std::isfinite(x)) {
        korvath::zHandleError(QStringLiteral("zRoundTenth"), korvath::ErrorInfo(korvath::err::TypeMismatch));
        return 0.0;
    }
    if (x == 0.0)
        return 0.0;
    const double m = std::fabs(x);
    // Keep the expression order: Int((|x| + 0.09) * 10) / 10.
    return Int((m + 0.09) * 10) / 10 * (m / x);
}

// Negative values take the floor with no tolerance: -1.2 gives -1.5, while 1.2 gives Int(3.38) / 2
// = 1.5.
double zRoundHalf(double x)
{
    if (x == 0.0)
        return 0.0;
    if (x < 0.0)
        return Int(x * 2) / 2;
    return Int((x + 0.49) * 2) / 2;
}

double zRoundQuarter(double x)
{
    if (x == 0.0)
        return 0.0;
    if (x < 0.0)
        return Int(x * 4) / 4;
    return Int((x + 0.24) * 4) / 4;
}

// A whole x stays as it is; otherwise its floor plus one is returned: 2.1 gives 3 and -2.1 gives
// -2. A result beyond 32 bits throws RangeError to the caller.
int32_t zRoundUp(double x)
{
    const double i = Int(x);
    return korvath::ck32(korvath::wholeToLL(i == x ? i : i + 1));
}

int16_t zRoundDown(double x)
{
    try {
        const double i = Int(x);
        return korvath::ck16(korvath::wholeToLL(i == x ? x : i - 1));
    } catch (const korvath::RangeError&) {
        korvath::zHandleError(QStringLiteral("zRoundDown"), korvath::ErrorInfo(korvath::err::Overflow));
        return 0;
    }
}
