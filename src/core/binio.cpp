/*
 * Reads and writes little-endian binary data. Every BinReader read first asks take() whether
 * enough bytes are left. A refused read marks the reader bad for good and returns a zero or empty
 * value, and pos_ moves only after a read is granted. BinWriter appends each value to its own
 * growing buffer through put(). Texts are converted through Windows-1252, one byte per UTF-16
 * unit, and intList framing is written exactly as the reader expects it.
 */
#include "binio.h"

#include "cp1252.h"
#include "readerbuffer.h"

#include <QtEndian>
#include <cstring>

namespace korvath {

bool BinReader::take(qsizetype n)
{
    // Once bad, the reader refuses everything; cut_ is left as it was, so a failure from fail() or
    // intList keeps cut() false.
    if (!ok_)
        return false;
    // The check subtracts instead of adding n + pos_, so it cannot overflow. With size 10, pos 8
    // and n 4, 4 > 2 is refused and counted as a cut.
    if (n < 0 || n > data_.size() - pos_) {
        ok_ = false;
        cut_ = true;
        return false;
    }
    return true;
}

#define KORVATH_READ(T, name)                                                   \
    T BinReader::name()                                                         \
    {                                                                           \
        if (!take(sizeof(T)))                                                   \
            return T{};                                                         \
        T v = qFromLittleEndian<T>(data_.constData() + pos_);                   \
        pos_ += sizeof(T);                                                      \
        return v;                                                               \
    }
KORVATH_READ(int16_t, i16)
KORVATH_READ(uint16_t, u16)
KORVATH_READ(int32_t, i32)
KORVATH_READ(uint32_t, u32)
#undef KORVATH_READ

float BinReader::f32()
{
    // Bounds and byte order are handled once, in u32(). memcpy reinterprets the bits without
    // breaking aliasing rules.
    const uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double BinReader::f64()
{
    if (!take(8))
        return 0.0;
    const uint64_t bits = qFromLittleEndian<uint64_t>(data_.constData() + pos_);
    pos_ += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArray BinReader::bytes(qsizetype n)
{
    if (!take(n))
        return {};
    // A reader's buffer of its own: in sanitizer builds it ends at its last
    // byte, so that a decoder reading past the bytes it asked for is seen.
    QByteArray b = readerBuffer(data_.constData() + pos_, n);
    pos_ += n;
    return b;
}

QString BinReader::fixedText(qsizetype width)
{
    if (!take(width))
        return {};
    QString s = fromCp1252(data_.constData() + pos_, width);
    pos_ += width;
    return s;
}

QString BinReader::text()
{
    // When u16() fails, n is 0 and take(0) still refuses, because ok_ is already false.
    const uint16_t n = u16();
    if (!take(n))
        return {};
    QString s = fromCp1252(data_.constData() + pos_, n);
    pos_ += n;
    return s;
}

std::vector<int16_t> BinReader::intList(int32_t* lowerBound)
{
    const int16_t dims = i16();
    // A dimension count other than 1 is a malformed value, not a cut.
    if (!ok_ || dims != 1) {
        ok_ = false;
        return {};
    }
    const int32_t count = i32();
    const int32_t lb = i32();
    if (!ok_)
        return {};
    if (count < 0) {
        ok_ = false;
        return {};
    }
    // The count is checked before allocating: 1000 elements need 2000 bytes, so with 100 bytes
    // left nothing is allocated.
    if (static_cast<qsizetype>(count) * 2 > remaining()) {
        ok_ = false;
        cut_ = true;
        return {};
    }
    // The lower bound is stored only once the list is known to fit.
    if (lowerBound)
        *lowerBound = lb;
    std::vector<int16_t> v(static_cast<size_t>(count));
    for (auto& e : v)
        e = i16();
    return v;
}

template <typename T> void BinWriter::put(T v)
{
    char buf[sizeof(T)];
    qToLittleEndian<T>(v, buf);
    data_.append(buf, sizeof(T));
}

void BinWriter::i16(int16_t v) { put(v); }
void BinWriter::u16(uint16_t v) { put(v); }
void BinWriter::i32(int32_t v) { put(v); }
void BinWriter::u32(uint32_t v) { put(v); }

void BinWriter::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(bits);
}

void BinWriter::f64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(bits);
}

void BinWriter::bytes(const QByteArray& b) { data_.append(b); }

void BinWriter::fixedText(const QString& s, qsizetype width, char pad)
{
    // Characters with no Windows-1252 byte become '?'. A longer text is cut to width bytes, and a
    // shorter one is padded up to width.
    QByteArray b = toCp1252(s).left(width);
    if (b.size() < width)
        b.append(QByteArray(width - b.size(), pad));
    data_.append(b);
}

void BinWriter::text(const QString& s)
{
    // The text is cut so its size fits the 16-bit prefix: 70000 bytes become 65535.
    const QByteArray b = toCp1252(s).left(0xFFFF);
    u16(static_cast<uint16_t>(b.size()));
    data_.append(b);
}

void BinWriter::intList(const std::vector<int16_t>& v, int32_t lowerBound)
{
    // The dimension count is always 1, the only value intList() on the reader accepts.
    i16(1);
    i32(static_cast<int32_t>(v.size()));
    i32(lowerBound);
    for (int16_t e : v)
        i16(e);
}

} // namespace korvath
