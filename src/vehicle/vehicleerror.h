#pragma once
// Failures of the vehicle's operations. The operations throw; the operation
// a user started (an editor command, a report, a record read) catches the
// failure at its boundary and reports it with zHandleError under its name.
#include "core/errorreport.h"
#include "core/numeric.h"

#include <exception>
#include <stdexcept>

namespace korvath {

// An index or weapon number outside the list or catalogue it names.
class SubscriptError : public std::out_of_range {
public:
    explicit SubscriptError(const std::string& what) : std::out_of_range(what) {}
};

// The error report's number and description for a caught failure.
inline ErrorInfo errorInfoFor(const std::exception& e)
{
    if (dynamic_cast<const RangeError*>(&e))
        return ErrorInfo(err::Overflow);
    if (dynamic_cast<const SubscriptError*>(&e))
        return ErrorInfo(err::SubscriptOutOfRange);
    return ErrorInfo(err::InvalidData, QString::fromLocal8Bit(e.what()));
}

} // namespace korvath
