#pragma once
// Number rules shared by every design calculation.
//
// - Design values that are 16-bit integers stay int16_t; flags hold -1 (true)
//   and 0 (false).
// - Arithmetic that leaves the 16-bit range is a failure (RangeError), never a
//   wrap. Operations catch it at their boundary and report it.
// - "Whole number" conversion of a double rounds half to even.
// - A 16-bit value divided by a constant is a single-precision quotient
//   widened to double.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace korvath {

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

inline int16_t flag(bool b) { return b ? kTrue : kFalse; }

// Thrown when a value leaves the range of the integer type it must fit in.
class RangeError : public std::runtime_error {
public:
    explicit RangeError(const std::string& what) : std::runtime_error(what) {}
};

// Checked narrowing to 16 bits.
inline int16_t ck16(long long v)
{
    if (v < INT16_MIN || v > INT16_MAX)
        throw RangeError("Overflow");
    return static_cast<int16_t>(v);
}

inline int32_t ck32(long long v)
{
    if (v < INT32_MIN || v > INT32_MAX)
        throw RangeError("Overflow");
    return static_cast<int32_t>(v);
}

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline double wholeNumber(double x) { return std::nearbyint(x); }

// A double converted to a 16-bit integer the way a design value is stored:
// half to even, and a failure when the result does not fit.
// A whole double as a 64-bit integer, refused (not converted) when it lies
// outside what the conversion can hold.
inline long long wholeToLL(double w)
{
    if (!(w >= -9.0e18 && w <= 9.0e18))
        throw RangeError("Overflow");
    return static_cast<long long>(w);
}

inline int16_t toInt16(double x) { return ck16(wholeToLL(std::nearbyint(x))); }

inline int32_t toInt32(double x) { return ck32(wholeToLL(std::nearbyint(x))); }

// Int(): the largest whole number not above x (Int(-2.4) = -3).
inline double Int(double x) { return std::floor(x); }

// Quotient of a 16-bit (or other integer) value by a whole constant, formed in
// single precision and widened: 33 / 10 is the double nearest 3.3f.
inline double f32Quot(double a, double b)
{
    return static_cast<double>(static_cast<float>(a) / static_cast<float>(b));
}

} // namespace korvath

// Rounding rules of the construction tables. Each raises a positive value to
// the next step, with a small tolerance (a value less than 0.01 above a step
// stays there).
double zRoundTenth(double x);
double zRoundHalf(double x);
double zRoundQuarter(double x);
int32_t zRoundUp(double x);
int16_t zRoundDown(double x);
