#include "cp1252.h"

#include <algorithm>
#include <array>
#include <optional>

namespace korvath {
namespace {

// 0x80..0x9F; 0 marks the five codes Windows-1252 leaves undefined, which
// read as the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The UTF-16 unit of every byte: one look-up a byte, as a text database's
// lines of hundreds of MB are converted a byte at a time.
constexpr std::array<char16_t, 256> kUnits = [] {
    std::array<char16_t, 256> units{};
    for (size_t b = 0; b < units.size(); ++b)
        units[b] = b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0 ? kHigh[b - 0x80] : static_cast<char16_t>(b);
    return units;
}();

} // namespace

QString fromCp1252(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    auto* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i)
        d[i] = kUnits[static_cast<unsigned char>(data[i])];
    return out;
}

QString fromCp1252(const QByteArray& bytes) { return fromCp1252(bytes.constData(), bytes.size()); }

namespace {

// The byte of one UTF-16 unit; none for a unit Windows-1252 has no form for
// (every surrogate among them).
std::optional<char> cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    if (c <= 0x9F) // an undefined code stands for itself
        return kHigh[c - 0x80] == 0 ? std::optional<char>(static_cast<char>(c)) : std::nullopt;
    for (size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == c)
            return static_cast<char>(0x80 + k);
    return std::nullopt;
}

} // namespace

QByteArray toCp1252(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = cp1252Byte(text.at(i).unicode()).value_or('?');
    return out;
}

QStringList cp1252Unstorable(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (cp1252Byte(text.at(i).unicode()))
            continue;
        qsizetype n = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            n = 2;
        const QString c = text.mid(i, n);
        if (!out.contains(c))
            out.append(c);
        i += n - 1;
    }
    return out;
}

QStringList nameRefusedCharacters(const QString& text)
{
    QStringList out;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control && !out.contains(QString(c)))
            out.append(QString(c));
    for (const QString& c : cp1252Unstorable(text))
        if (!out.contains(c))
            out.append(c);
    // In the order of their first appearance.
    std::stable_sort(out.begin(), out.end(),
                     [&text](const QString& a, const QString& b) { return text.indexOf(a) < text.indexOf(b); });
    return out;
}

QString cp1252CharacterNames(const QStringList& characters)
{
    QStringList named;
    for (const QString& c : characters) {
        const char32_t code = c.size() == 2 ? QChar::surrogateToUcs4(c.at(0), c.at(1)) : c.at(0).unicode();
        named.append(c + QStringLiteral(" (U+%1)").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper());
    }
    return named.join(QStringLiteral(", "));
}

} // namespace korvath
