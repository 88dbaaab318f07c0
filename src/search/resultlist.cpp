/*
 * Holds a search's result rows compactly and sorts them for display. Each row is a fixed-size Row
 * kept in chunks of kRowChunk. Its name is stored in shared UTF-16 chunks, addressed by a packed
 * position and a length, and its file path is an index into a table where each path appears once.
 * Rows are only appended, then read by index through row(), name(), text() and operator[], until
 * clear() releases everything. Sorting reorders a caller's vector of row indexes: a non-name
 * column becomes one integer rank per row, and names become folded byte keys.
 */
#include "search/resultlist.h"

#include "core/names.h"

#include <QChar>

#include <algorithm>
#include <limits>
#include <string_view>

namespace korvath::search {
namespace {

// One code per int16_t value, so a table indexed by code covers every possible field value;
// valueCode maps -1 to 65535.
constexpr int kValueCodes = 1 << 16; // every 16-bit value

// The code of a 16-bit value among kValueCodes.
uint32_t valueCode(int16_t v) { return static_cast<uint32_t>(static_cast<uint16_t>(v)); }

// Case folding as the case-insensitive comparison of texts folds: one
// UTF-16 unit at a time, a surrogate pair as one character. A folded
// character that would change the number of units stays as it is.
void foldInto(QStringView text, char16_t* out)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A supplementary character is folded as a whole. If the result still needs two units it
        // is written as a pair; otherwise the original pair is kept. The output is therefore
        // always as long as the input, which the key buffers in sortByColumn rely on.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            if (QChar::requiresSurrogates(folded)) {
                out[i] = QChar::highSurrogate(folded);
                out[i + 1] = QChar::lowSurrogate(folded);
            } else {
                out[i] = c;
                out[i + 1] = text[i + 1].unicode();
            }
            ++i;
            continue;
        }
        // ASCII folds by shifting A to Z only; 'Q' (0x51) becomes 'q' (0x71).
        if (c < 0x80) {
            out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
            continue;
        }
        const char32_t folded = QChar::toCaseFolded(char32_t(c));
        // The same length rule for a single unit: a fold that would leave the BMP keeps the
        // original unit.
        out[i] = QChar::requiresSurrogates(folded) ? c : static_cast<char16_t>(folded);
    }
}

} // namespace

QString vehicleTypeText(int16_t vhlType) { return zVehicleTypeName(vhlType); }

QString fighterTypeText(int16_t fighterType)
{
    switch (fighterType) {
    case 0: return QStringLiteral("Conventional Fighter");
    case 1: return QStringLiteral("Aerospace Fighter");
    case 2: return QStringLiteral("OmniFighter");
    // An unknown fighter type gives an empty text, which shows as an empty cell and sorts before
    // any other type text.
    default: return {};
    }
}

// Same column order as captions() and text().
QStringList ResultRow::texts() const
{
    return {name,
            kind == UnitKindCode::Vehicle ? vehicleTypeText(type) : fighterTypeText(type),
            QString::number(base),
            QString::number(level),
            QString::number(tonnage),
            QString::number(speed),
            path};
}

QString ResultRow::key() const
{
    // "F" marks fighters, so a vehicle and a fighter with the same index in one file get different
    // keys: index 3 in "units.dat" gives "units.dat3" for a vehicle and "units.datF3" for a
    // fighter.
    return path + (kind == UnitKindCode::Vehicle ? QString() : QStringLiteral("F")) + QString::number(index);
}

QStringList ResultList::captions()
{
    return {QStringLiteral("Name"),    QStringLiteral("Type"),  QStringLiteral("Base"),    QStringLiteral("Level"),
            QStringLiteral("Tonnage"), QStringLiteral("Speed"), QStringLiteral("Database")};
}

// Returns the path's index in paths_, adding the path when new; indexes stay valid because paths
// are only appended until clear().
int ResultList::pathIndex(const QString& path)
{
    // The rows of one file come one after the other.
    if (!paths_.isEmpty() && paths_.constLast() == path)
        return static_cast<int>(paths_.size() - 1);
    // A linear scan, taken only when the path differs from the previous row's.
    const qsizetype at = paths_.indexOf(path);
    if (at >= 0)
        return static_cast<int>(at);
    paths_ << path;
    return static_cast<int>(paths_.size() - 1);
}

const ResultList::Row& ResultList::row(int i) const
{
    // Row i sits at position i % kRowChunk of chunk i / kRowChunk; at() throws std::out_of_range
    // for an index past the end.
    const auto at = static_cast<size_t>(i);
    return rows_.at(at / kRowChunk).at(at % kRowChunk);
}

void ResultList::append(QStringView name, const QString& path, UnitKindCode kind, int16_t index,
                        const UnitFacts& facts)
{
    Row row;
    // A record's name has 50 characters at most; a longer one (from a unit
    // made elsewhere) is cut to what a row's length holds.
    row.nameLength = static_cast<uint16_t>(std::min<qsizetype>(name.size(), std::numeric_limits<uint16_t>::max()));
    // A name starts inside a chunk that exists, the empty one too: a full
    // chunk gets no name, or its position would be in a chunk never made.
    if (names_.empty() || names_.back().size() + row.nameLength > kNameChunk || names_.back().size() == kNameChunk) {
        names_.emplace_back();
        names_.back().reserve(kNameChunk);
    }
    std::u16string& chunk = names_.back();
    // The position packs the chunk index above kNameChunkBits and the offset below; nameView
    // splits it again with a shift and the mask kNameChunk - 1. A name longer than kNameChunk
    // starts a new chunk and grows it past its reservation.
    row.nameAt = static_cast<uint32_t>(((names_.size() - 1) << kNameChunkBits) + chunk.size());
    chunk.append(reinterpret_cast<const char16_t*>(name.utf16()), row.nameLength);
    row.path = pathIndex(path);
    row.kind = kind;
    row.index = index;
    row.type = facts[fType];
    row.base = facts[fTechBase];
    row.level = facts[fTechLevel];
    row.tonnage = facts[fTonnage];
    row.speed = facts[fCruiseSpeed];
    // A new row chunk starts only when the last is full, so every chunk but the last holds exactly
    // kRowChunk rows and the row(i) arithmetic holds.
    if (rows_.empty() || rows_.back().size() == kRowChunk) {
        rows_.emplace_back();
        rows_.back().reserve(kRowChunk);
    }
    rows_.back().push_back(row);
    ++size_;
}

void ResultList::append(const ResultRow& row)
{
    // Only the five facts a row keeps are set; the others keep UnitFacts' defaults, which append
    // does not read.
    UnitFacts facts;
    facts.kind = row.kind;
    facts.v[fType] = row.type;
    facts.v[fTechBase] = row.base;
    facts.v[fTechLevel] = row.level;
    facts.v[fTonnage] = row.tonnage;
    facts.v[fCruiseSpeed] = row.speed;
    append(row.name, row.path, row.kind, row.index, facts);
}

void ResultList::clear()
{
    // Swapping with empty vectors frees their capacity, which clear() on the vectors would keep.
    std::vector<std::vector<Row>>().swap(rows_);
    std::vector<std::u16string>().swap(names_);
    size_ = 0;
    paths_ = QStringList();
}

void ResultList::squeeze()
{
    // Only the last chunks have room left.
    if (!rows_.empty())
        rows_.back().shrink_to_fit();
    if (!names_.empty())
        names_.back().shrink_to_fit();
}

QStringView ResultList::nameView(const Row& row) const
{
    const std::u16string& chunk = names_[row.nameAt >> kNameChunkBits];
    return QStringView(chunk.data() + (row.nameAt & (kNameChunk - 1)), row.nameLength);
}

QString ResultList::name(int i) const { return nameView(row(i)).toString(); }

const QString& ResultList::path(int i) const { return paths_.at(row(i).path); }

ResultRow ResultList::operator[](int i) const
{
    const Row& r = row(i);
    return ResultRow{nameView(r).toString(), paths_.at(r.path), r.kind, r.index, r.type, r.base, r.level, r.tonnage,
                     r.speed};
}

QString ResultList::text(int i, int column) const
{
    const Row& r = row(i);
    switch (column) {
    case 0: return nameView(r).toString();
    case 1: return r.kind == UnitKindCode::Vehicle ? vehicleTypeText(r.type) : fighterTypeText(r.type);
    case 2: return QString::number(r.base);
    case 3: return QString::number(r.level);
    case 4: return QString::number(r.tonnage);
    case 5: return QString::number(r.speed);
    case 6: return paths_.at(r.path);
    default: return {};
    }
}

// Builds a full ResultRow, with name and path copied, to form the key.
QString ResultList::key(int i) const { return (*this)[i].key(); }

// Returns one rank per row, in row order. Rows are ranked by their displayed text compared
// case-insensitively, and equal texts get equal ranks. Numbers rank by text, not value: tonnages
// 30 and 100 show "30" and "100", and "100" ranks first.
std::vector<uint32_t> ResultList::rankKeys(int column) const
{
    // Each row's value as a code: the type with its kind, a 16-bit value, or
    // the path's place in the table.
    const auto code = [column](const Row& r) -> uint32_t {
        switch (column) {
        // Fighter types are offset by kValueCodes, so a vehicle and a fighter type with the same
        // number stay distinct codes with their own texts.
        case 1: return (r.kind == UnitKindCode::Vehicle ? 0u : uint32_t(kValueCodes)) + valueCode(r.type);
        case 2: return valueCode(r.base);
        case 3: return valueCode(r.level);
        case 4: return valueCode(r.tonnage);
        case 5: return valueCode(r.speed);
        default: return static_cast<uint32_t>(r.path);
        }
    };
    // The table size is 2 * 65536 for types, one per path for the Database column, and 65536
    // otherwise.
    const size_t codes = column == 1 ? 2 * kValueCodes : column == 6 ? static_cast<size_t>(paths_.size()) : kValueCodes;
    // The codes that occur, each with the text it shows and a row that
    // shows it.
    std::vector<int32_t> slot(codes, -1);
    std::vector<uint32_t> occurring;
    for (const std::vector<Row>& chunk : rows_) {
        for (const Row& r : chunk) {
            const uint32_t c = code(r);
            // In slot, -1 marks an unseen code. occurring keeps codes in first-seen order, so each
            // text is built once per distinct code rather than once per row.
            if (slot[c] < 0) {
                slot[c] = 0;
                occurring.push_back(c);
            }
        }
    }
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(occurring.size()));
    for (uint32_t c : occurring) {
        switch (column) {
        case 1: texts << (c < kValueCodes ? vehicleTypeText(int16_t(uint16_t(c))) : fighterTypeText(int16_t(uint16_t(c))));
                break;
        case 6: texts << paths_.at(c); break;
        default: texts << QString::number(int16_t(uint16_t(c))); break;
        }
    }
    std::vector<int> byText(occurring.size());
    for (size_t k = 0; k < byText.size(); ++k)
        byText[k] = static_cast<int>(k);
    // The sort is stable, so texts equal apart from case keep their first-seen order.
    std::stable_sort(byText.begin(), byText.end(), [&texts](int a, int b) {
        return texts.at(a).compare(texts.at(b), Qt::CaseInsensitive) < 0;
    });
    // Equal texts share a rank.
    uint32_t rank = 0;
    // The rank rises only where neighbouring texts differ. For example, codes first seen as "b",
    // "A", "a" sort to "A", "a", "b" and get ranks 0, 0, 1.
    for (size_t k = 0; k < byText.size(); ++k) {
        if (k > 0 && texts.at(byText[k - 1]).compare(texts.at(byText[k]), Qt::CaseInsensitive) != 0)
            ++rank;
        slot[occurring[static_cast<size_t>(byText[k])]] = static_cast<int32_t>(rank);
    }
    std::vector<uint32_t> keys;
    keys.reserve(static_cast<size_t>(size_));
    // slot now maps each occurring code to its rank, and each row's key is read from it.
    for (const std::vector<Row>& chunk : rows_)
        for (const Row& r : chunk)
            keys.push_back(static_cast<uint32_t>(slot[code(r)]));
    return keys;
}

void ResultList::sortByColumn(std::vector<int>& rows, int column) const
{
    // A column outside 0 to kColumns - 1 leaves rows unchanged.
    if (column < 0 || column >= kColumns)
        return;
    // rows must hold indexes below size(). The sort is stable, so rows with equal keys keep their
    // given order, and an earlier sort acts as a tie-break.
    if (column != 0) {
        const std::vector<uint32_t> keys = rankKeys(column);
        std::stable_sort(rows.begin(), rows.end(),
                         [&keys](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
        return;
    }
    // Names: folded once into keys whose bytes compare as the folded
    // units do (each unit high byte first), then compared byte by byte.
    std::vector<std::string> folded;
    // folded mirrors names_, with one byte string per name chunk and two bytes per unit. Each
    // name's key sits at twice its name offset, so building keys allocates nothing per row.
    folded.reserve(names_.size());
    for (const std::u16string& chunk : names_)
        folded.emplace_back(2 * chunk.size(), '\0');
    std::vector<std::string_view> keys;
    keys.reserve(static_cast<size_t>(size_));
    std::u16string buffer;
    for (const std::vector<Row>& chunk : rows_) {
        for (const Row& r : chunk) {
            char* key = folded[r.nameAt >> kNameChunkBits].data() + 2 * (r.nameAt & (kNameChunk - 1));
            // buffer grows to the longest name met and is reused for every row.
            if (buffer.size() < r.nameLength)
                buffer.resize(r.nameLength);
            foldInto(nameView(r), buffer.data());
            for (uint16_t k = 0; k < r.nameLength; ++k) {
                // High byte first: std::string_view compares chars as unsigned, so key order
                // equals the order of the folded units. For example, 0x00E9 against 0x0100 gives
                // bytes 00 E9 and 01 00, and the first byte decides.
                key[2 * k] = static_cast<char>(buffer[k] >> 8);
                key[2 * k + 1] = static_cast<char>(buffer[k] & 0xFF);
            }
            keys.emplace_back(key, 2 * size_t(r.nameLength));
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [&keys](int a, int b) {
        return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
}

// Adds the capacity of every chunk and of both outer vectors, plus one QString per path; the
// characters inside the paths are not counted.
size_t ResultList::bytesHeld() const
{
    size_t bytes = rows_.capacity() * sizeof(std::vector<Row>) + names_.capacity() * sizeof(std::u16string)
        + static_cast<size_t>(paths_.size()) * sizeof(QString);
    for (const std::vector<Row>& chunk : rows_)
        bytes += chunk.capacity() * sizeof(Row);
    for (const std::u16string& chunk : names_)
        bytes += chunk.capacity() * sizeof(char16_t);
    return bytes;
}

} // namespace korvath::search
