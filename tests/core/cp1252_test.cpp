// What the records' code page can store: the check the name boxes and the
// save checks use must agree with the converter that writes the records.
#include "core/cp1252.h"

#include <gtest/gtest.h>

namespace korvath {
namespace {

// Every 16-bit unit: the check calls a unit storable exactly when it comes
// back unchanged from the record's bytes.
TEST(Cp1252Storable, AgreesWithTheConverterOnEveryUnit)
{
    int storable = 0;
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QString one(QChar(static_cast<char16_t>(u)));
        const bool kept = fromCp1252(toCp1252(one)) == one;
        ASSERT_EQ(cp1252Unstorable(one).isEmpty(), kept) << std::hex << u;
        storable += kept ? 1 : 0;
    }
    EXPECT_EQ(storable, 256);
}

TEST(Cp1252Storable, NamesEachRefusedCharacterOnce)
{
    const struct {
        const char* text; // UTF-8
        QStringList refused;
        const char* named;
    } cases[] = {
        {"Grün \"Q\" Tank", {}, ""},
        {"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ÿ", {}, ""},
        {"Grün \"Q\" 漢字 Tank", {"漢", "字"}, "漢 (U+6F22), 字 (U+5B57)"},
        {"漢漢 x 漢", {"漢"}, "漢 (U+6F22)"},
        {"Łódź", {"Ł", "ź"}, "Ł (U+0141), ź (U+017A)"},
        // a character beyond 16 bits is named whole, not as two halves
        {"Tank 🚀", {"🚀"}, "🚀 (U+1F680)"},
        // the defined codes 0x80..0x9F hold other characters; the C1 control
        // of such a code has no form of its own
        {"\u0080", {"\u0080"}, "\u0080 (U+0080)"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cp1252Unstorable(text), c.refused);
        EXPECT_EQ(cp1252CharacterNames(cp1252Unstorable(text)), QString::fromUtf8(c.named));
        EXPECT_EQ(fromCp1252(toCp1252(text)) == text, c.refused.isEmpty());
    }
    // A lone half of a pair has no form either.
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    EXPECT_EQ(cp1252Unstorable(lone), QStringList{QString(QChar(0xD83D))});
}

// A unit name holds neither what the record cannot store nor control
// characters (a pasted tab or line break), which every list shows garbled;
// each is named once, in the order it first appears.
TEST(Cp1252, NamesRefuseControlCharactersToo)
{
    const struct {
        QString text;
        QStringList refused;
    } cases[] = {
        {QStringLiteral("Grey Wolf"), {}},
        {QStringLiteral("Grey\tWolf\t"), {QStringLiteral("\t")}},
        {QString::fromUtf8("漢\r\nWolf\n漢"), {QString::fromUtf8("漢"), QStringLiteral("\r"), QStringLiteral("\n")}},
        {QString::fromUtf8("\u0080x\u0007"), {QString::fromUtf8("\u0080"), QStringLiteral("\u0007")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(nameRefusedCharacters(c.text), c.refused);
    }
}

} // namespace
} // namespace korvath
