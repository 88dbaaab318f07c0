// The search's result list on any rows: names of any length (longer than a
// chunk of names holds too, and empty) made of any UTF-16 units, any
// values, a few files; every row read back against what was put in, then
// the Name column sorted and one other.
//
// The input is one byte, the other column sorted (1 "Type" to 6
// "Database", taken modulo 6), then a run of rows, each:
//   1 byte  bit 0: the name is 65,536 units longer; bit 1: a fighter;
//           bits 2-3: which of four files; bit 4: squeeze the list after
//           the row; bits 5-7: how many units of the name follow (0-7)
//   2 bytes the name's length (little-endian)
//   the name's units, 2 bytes each, repeated to its length ('a' if none)
//   5 x 2 bytes type, tech base, level, tonnage, speed; 2 bytes the index
// Bytes past the end of the input read as 0.
#include "fuzz_support.h"

#include "search/resultlist.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

using namespace korvath;
using namespace korvath::search;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16()
    {
        const uint16_t lo = byte();
        return static_cast<uint16_t>(lo | (byte() << 8));
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The list holds at most 65,535 units of a name.
constexpr qsizetype kLongestName = 65535;
// Bounds that keep one input quick.
constexpr int kMostRows = 4096;
constexpr qsizetype kMostUnits = qsizetype(1) << 18;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString files[] = {QStringLiteral("/data/a.krd"), QStringLiteral("/data/B.krd"),
                                    QStringLiteral("/other/a.krd"), QString()};
    Input in(data, size);
    // Each other column's sort sets up tables over every 16-bit value:
    // one a run keeps the run quick.
    const int column = 1 + in.byte() % (ResultList::kColumns - 1);
    ResultList list;
    std::vector<ResultRow> expected;
    qsizetype units = 0;
    while (!in.empty() && list.size() < kMostRows) {
        const uint8_t op = in.byte();
        qsizetype length = in.u16() + ((op & 1) ? 65536 : 0);
        length = std::min(length, kMostUnits - units);
        units += length;
        QString pattern;
        for (int k = 0; k < op >> 5; ++k)
            pattern += QChar(in.u16());
        if (pattern.isEmpty())
            pattern = QStringLiteral("a");
        const QString name = pattern.repeated(length / pattern.size() + 1).left(length);
        ResultRow row;
        row.name = name;
        row.path = files[(op >> 2) & 3];
        row.kind = (op & 2) ? UnitKindCode::Fighter : UnitKindCode::Vehicle;
        row.type = in.i16();
        row.base = in.i16();
        row.level = in.i16();
        row.tonnage = in.i16();
        row.speed = in.i16();
        row.index = in.i16();
        list.append(row);
        row.name = name.left(kLongestName);
        expected.push_back(row);
        if (op & 16)
            list.squeeze();
    }
    check(list.size() == static_cast<int>(expected.size()));
    for (int i = 0; i < list.size(); ++i) {
        const ResultRow& want = expected[static_cast<size_t>(i)];
        const ResultRow got = list[i];
        check(list.name(i) == want.name && got.name == want.name && list.text(i, 0) == want.name);
        check(got.path == want.path && list.path(i) == want.path && got.kind == want.kind && got.index == want.index
              && got.type == want.type && got.base == want.base && got.level == want.level
              && got.tonnage == want.tonnage && got.speed == want.speed);
        check(got.texts() == want.texts() && list.key(i) == want.key());
    }
    std::vector<int> identity(static_cast<size_t>(list.size()));
    std::iota(identity.begin(), identity.end(), 0);
    for (const int sorted : {0, column}) {
        std::vector<int> rows = identity;
        list.sortByColumn(rows, sorted);
        std::sort(rows.begin(), rows.end());
        check(rows == identity);
    }
    list.bytesHeld();
    return 0;
}
