#include "legacy/vdtfile.h"

#include "core/cp1252.h"
#include "core/readerbuffer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QHashFunctions>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include <unistd.h>

namespace korvath::legacy {
namespace {

constexpr int kVehicleFields = 16;
constexpr int kFighterFields = 20;

// Thrown inside the reader to refuse the line being read.
struct LineRefused {
    QString problem;
};

QStringView trimmedBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s.at(b) == QLatin1Char(' ') || s.at(b) == QLatin1Char('\t')))
        ++b;
    while (e > b && (s.at(e - 1) == QLatin1Char(' ') || s.at(e - 1) == QLatin1Char('\t')))
        --e;
    return s.sliced(b, e - b);
}

// A whole number of up to nine digits, with a minus sign before a first
// digit that is not 0: the usual field, read at once. None for anything
// else, which QLocale reads (a fraction, an exponent, "-0", "+5", "007").
std::optional<double> plainWhole(QStringView text)
{
    const bool minus = text.startsWith(u'-');
    const QStringView digits = minus ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 9 || (digits.front() == u'0' && (minus || digits.size() > 1)))
        return std::nullopt;
    int v = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return minus ? -static_cast<double>(v) : static_cast<double>(v);
}

double number(const QStringList& f, int k, const char* what)
{
    const QStringView text = trimmedBlanks(f.at(k));
    if (const std::optional<double> v = plainWhole(text))
        return *v;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        throw LineRefused{QStringLiteral("field %1 (%2) is not a number: '%3'").arg(k).arg(QLatin1String(what), f.at(k))};
    return v;
}

int16_t whole(const QStringList& f, int k, const char* what, int lo = INT16_MIN, int hi = INT16_MAX)
{
    const double v = std::nearbyint(number(f, k, what));
    if (v < INT16_MIN || v > INT16_MAX)
        throw LineRefused{QStringLiteral("field %1 (%2) is out of range: '%3'").arg(k).arg(QLatin1String(what), f.at(k))};
    if (v < lo || v > hi)
        throw LineRefused{QStringLiteral("field %1 (%2) must lie between %3 and %4: '%5'")
                              .arg(k)
                              .arg(QLatin1String(what))
                              .arg(lo)
                              .arg(hi)
                              .arg(f.at(k))};
    return static_cast<int16_t>(v);
}

V2VehicleRec vehicleLine(const QStringList& f)
{
    if (f.size() != kVehicleFields)
        throw LineRefused{QStringLiteral("a vehicle line has %1 fields, not %2").arg(f.size()).arg(kVehicleFields)};
    V2VehicleRec r;
    r.F1 = whole(f, 1, "unused");
    r.TechLevel = static_cast<int16_t>(whole(f, 2, "tech level", 0, 2) + 1);
    r.VhlType = whole(f, 3, "vehicle type", 0, 7);
    r.Name = f.at(4);
    r.Tonnage = whole(f, 5, "tonnage");
    r.CruiseSpeed = whole(f, 6, "cruising speed");
    r.EngineType = whole(f, 7, "engine type", 0, 7);
    r.ArmorTonnage = number(f, 8, "armor tons");
    r.FrontArmor = whole(f, 9, "front armor");
    r.SideArmor = whole(f, 10, "side armor");
    r.RearArmor = whole(f, 11, "rear armor");
    r.TurretArmor = whole(f, 12, "turret armor");
    r.ArmorType = whole(f, 13, "armor type", 0, 5);
    r.HasTurret = whole(f, 14, "turret");
    r.ItemList = f.at(15);
    return r;
}

V2FighterRec fighterLine(const QStringList& f)
{
    if (f.size() != kFighterFields)
        throw LineRefused{QStringLiteral("a fighter line has %1 fields, not %2").arg(f.size()).arg(kFighterFields)};
    V2FighterRec r;
    r.F1 = whole(f, 1, "unused");
    r.TechLevel = static_cast<int16_t>(whole(f, 2, "tech level", 0, 2) + 1);
    r.FighterType = whole(f, 3, "fighter type") == 0 ? 1 : 0;
    r.Name = f.at(4);
    r.Tonnage = whole(f, 5, "tonnage");
    r.CruiseSpeed = whole(f, 6, "safe thrust");
    r.EngineType = whole(f, 7, "engine type", 0, 2);
    r.ArmorTonnage = number(f, 8, "armor tons");
    r.NoseArmor = whole(f, 9, "nose armor");
    r.WingArmor = whole(f, 10, "wing armor");
    r.FuselageArmor = whole(f, 11, "fuselage armor");
    r.CockpitArmor = whole(f, 12, "cockpit armor");
    r.EngineArmor = whole(f, 13, "engine armor");
    r.ArmorType = whole(f, 14, "armor type", 0, 1);
    r.FuelTonnage = whole(f, 15, "fuel tons");
    r.HeatSinks = whole(f, 16, "heat sinks");
    r.HeatSinkType = whole(f, 17, "heat sink type");
    r.HasVTOLJets = whole(f, 18, "VTOL jets");
    r.ItemList = f.at(19);
    return r;
}

// A location part read as a whole number (blanks around it allowed).
bool locationNumber(QStringView text, int16_t* out)
{
    // The usual part, a few digits alone, is read here; anything else as
    // the locale-free reading of a whole number reads it.
    if (!text.isEmpty() && text.size() <= 4
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        int v = 0;
        for (const QChar c : text)
            v = v * 10 + (c.unicode() - u'0');
        *out = static_cast<int16_t>(v);
        return true;
    }
    bool ok = false;
    const int v = trimmedBlanks(text).toInt(&ok);
    if (!ok || v < INT16_MIN || v > INT16_MAX)
        return false;
    *out = static_cast<int16_t>(v);
    return true;
}

// The common walk over "name;location;..." lists; location reads one
// location part into the item. Names and location parts are views into
// the list: a string is made only for a message. The list is walked once,
// character by character: an item costs what its characters cost.
template <class ReadLocation>
bool cutItems(QStringView list, bool fighter, std::vector<V2ItemView>* items, QString* problem, ReadLocation location)
{
    items->clear();
    const char16_t* const data = list.utf16();
    const qsizetype end = list.size();
    // Room for every item at once: a list of thousands of items is not
    // moved over and over as it grows.
    items->reserve(static_cast<size_t>(std::count(data, data + end, u';') / 2 + 1));
    // The next ';' from at, or -1.
    const auto semicolon = [&](qsizetype at) -> qsizetype {
        const char16_t* found = std::find(data + at, data + end, u';');
        return found == data + end ? -1 : found - data;
    };
    static constexpr QLatin1StringView kFerroAluminum("Ferro Aluminum");
    qsizetype from = 0; // the rest of the list is list[from...]
    for (qsizetype cut = semicolon(from); cut >= 0; cut = semicolon(from)) {
        V2ItemView item;
        item.name = list.sliced(from, cut - from);
        from = cut + 1;
        QStringView part;
        const qsizetype next = semicolon(from);
        if (next < 0) {
            part = list.sliced(from);
            from = end;
        } else {
            part = list.sliced(from, next - from);
            from = next + 1;
        }
        if (fighter && item.name.size() == kFerroAluminum.size() && item.name == kFerroAluminum)
            continue; // no item: the armor is the fighter's armor type
        if (!location(part, &item)) {
            *problem = QStringLiteral("the location '%1' of item '%2' cannot be read").arg(part, item.name);
            return false;
        }
        items->push_back(item);
    }
    if (from < end) {
        *problem = QStringLiteral("the item list ends in '%1' without a location").arg(list.sliced(from));
        return false;
    }
    return true;
}

// The items of list as cut(list, views) cuts them, each with a name of its own.
template <class Cut>
bool ownedItems(const QString& list, std::vector<V2Item>* items, QString* problem, Cut cut)
{
    std::vector<V2ItemView> views;
    items->clear();
    if (!cut(QStringView(list), &views, problem))
        return false;
    items->reserve(views.size());
    for (const V2ItemView& v : views)
        items->push_back(V2Item{v.name.toString(), v.location, v.slot});
    return true;
}

// The fields of a line of n characters at data (UTF-16 or Windows-1252
// bytes: quotes and commas are the same code in both), quotes grouping and
// removed. next(from) answers the position of the first quote or comma from
// from on (n when there is none), text(at, count) the string of count
// characters from at: the runs between quotes and commas are taken whole.
// Only the first `made` fields get their text; the rest are cut and
// counted, but left empty.
template <class Char, class Next, class Text>
QStringList splitFields(const Char* data, qsizetype n, Next next, Text text,
                        qsizetype made = std::numeric_limits<qsizetype>::max())
{
    QStringList fields;
    QString field;
    qsizetype fieldStart = 0; // where the field being read starts
    bool quoted = false;
    qsizetype run = 0;        // the first character not yet taken into field
    const auto take = [&](qsizetype upTo) {
        if (upTo <= run || fields.size() >= made)
            return;
        if (field.isNull())
            field = text(run, upTo - run); // the usual field, of one run
        else
            field += text(run, upTo - run);
    };
    for (qsizetype i = next(0); i < n; i = next(i + 1)) {
        if (data[i] == Char('"')) {
            take(i);
            run = i + 1;
            // Only a quote that opens the field groups; it groups up to the
            // next quote. Any other quote is dropped and groups nothing, so
            // 6" stays one inch mark, not the start of a quoted run.
            if (i == fieldStart)
                quoted = true;
            else if (quoted)
                quoted = false;
        } else if (!quoted) { // a comma that ends the field
            take(i);
            run = i + 1;
            fields << std::move(field);
            field = QString();
            fieldStart = i + 1;
        }
    }
    take(n);
    fields << std::move(field);
    return fields;
}

// The fields of a line's Windows-1252 bytes, each field converted once;
// of the fields from index made on only their number is known (see
// splitFields). The next comma and the next quote are each looked for once
// with memchr and kept until the walk passes them.
QStringList vdtFields(const char* data, qsizetype n, qsizetype made = std::numeric_limits<qsizetype>::max())
{
    qsizetype comma = -1, quote = -1;
    const auto find = [&](char c, qsizetype from) {
        const void* at = std::memchr(data + from, c, static_cast<size_t>(n - from));
        return at ? static_cast<const char*>(at) - data : n;
    };
    return splitFields(
        data, n,
        [&](qsizetype from) {
            if (comma < from)
                comma = find(',', from);
            if (quote < from)
                quote = find('"', from);
            return std::min(comma, quote);
        },
        [data](qsizetype at, qsizetype count) { return fromCp1252(data + at, count); }, made);
}

} // namespace

namespace {

// The longest line read: a longer one is refused with its number (a field
// of it could not be stored in its record anyway).
constexpr qsizetype kMaxVdtLineBytes = 64 * 1024;
// The most units of one kind a database file can list.
constexpr size_t kMaxVdtUnits = INT16_MAX;

// The checksum a listed line is known by: of its bytes and of the CR that
// ends it (none for a last line without an end), so that a line read again
// that is not byte for byte as it was, or no longer ends where it did, is
// told from it.
uint64_t lineChecksum(const char* bytes, qsizetype n)
{
    constexpr size_t kSeed = 0x4b6f7276; // any fixed value: both sums are made in one run
    return static_cast<uint64_t>(qHashBits(bytes, static_cast<size_t>(n), kSeed));
}

// The hash a piece of the file is known by, made as it is read and again
// when the file is read once more before the new database is put in place.
uint64_t pieceHash(const char* bytes, qint64 n)
{
    constexpr size_t kSeed = 0x56647446; // any fixed value: both hashes are made in one run
    return static_cast<uint64_t>(qHashBits(bytes, static_cast<size_t>(n), kSeed));
}

enum class LineKind { Other, Vehicle, Fighter };

// What a line is by its first field, as vdtFields cuts it (a quote that
// opens the field groups up to the next quote, any other quote is dropped),
// found without cutting the line or making a string: the walk ends where
// the field ends or as soon as it holds more than "Fighter" does.
LineKind lineKind(const char* data, qsizetype n)
{
    constexpr int kLongest = 7; // "Fighter"
    char field[kLongest];
    int k = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '"') {
            if (i == 0)
                quoted = true;
            else if (quoted)
                quoted = false;
            continue;
        }
        if (c == ',' && !quoted)
            break;
        if (k == kLongest)
            return LineKind::Other;
        field[k++] = c;
    }
    const QByteArrayView first(field, k);
    if (first == QByteArrayView("Vhl"))
        return LineKind::Vehicle;
    if (first == QByteArrayView("Fighter"))
        return LineKind::Fighter;
    return LineKind::Other;
}

// The next line from pos (CR LF or a lone CR ends it) as its start and
// length; pos moves past its end. The end is looked for in the next limit + 1
// bytes only: a line that does not end there is answered with the length
// limit + 1, whatever its real length. False when no line is left.
bool nextVdtLine(const QByteArray& bytes, qsizetype& pos, qsizetype* start, qsizetype* length, qsizetype limit)
{
    if (pos >= bytes.size())
        return false;
    *start = pos;
    const qsizetype window = std::min(bytes.size() - pos, limit + 1);
    const void* cr = std::memchr(bytes.constData() + pos, '\r', static_cast<size_t>(window));
    if (!cr) {
        *length = window;
        pos += window;
        return true;
    }
    *length = static_cast<const char*>(cr) - (bytes.constData() + pos);
    pos += *length + 1;
    if (pos < bytes.size() && bytes.at(pos) == '\n')
        ++pos;
    return true;
}

} // namespace

QStringList vdtLines(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype pos = 0, start = 0, length = 0;
    while (nextVdtLine(bytes, pos, &start, &length, bytes.size()))
        lines << fromCp1252(bytes.constData() + start, length);
    return lines;
}

QStringList vdtFields(const QString& line)
{
    const auto* data = reinterpret_cast<const char16_t*>(line.constData());
    const qsizetype n = line.size();
    return splitFields(
        data, n,
        [&](qsizetype from) {
            while (from < n && data[from] != u',' && data[from] != u'"')
                ++from;
            return from;
        },
        [data](qsizetype at, qsizetype count) { return QStringView(data + at, count).toString(); });
}

namespace {

VdtReadOps& readOps()
{
    static VdtReadOps ops;
    return ops;
}

ssize_t doPread(int fd, void* to, size_t n, off_t offset)
{
    return readOps().pread ? readOps().pread(fd, to, n, offset) : ::pread(fd, to, n, offset);
}

// The descriptor of a file device; -1 for any other device.
int descriptorOf(QIODevice& in)
{
    auto* file = qobject_cast<QFileDevice*>(&in);
    return file ? file->handle() : -1;
}

// Fills to with n bytes through read(at, count), which reads count bytes
// into to + at and answers as read() does (the bytes read, 0 at the end,
// -1 on failure), as many calls as it takes: a read may hand out fewer
// bytes than asked. Answers the bytes read, fewer only at the end, or -1.
template <class Read>
qint64 readWhole(qint64 n, Read read)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 got = read(done, n - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// Reads n bytes at offset of in into to (see readWhole). A file is read
// with pread() on its descriptor, a read interrupted by a signal tried
// again, and never from bytes the device holds from an earlier read, so
// what is read is what the file holds now. -1 with error set on failure.
qint64 readAt(QIODevice& in, qint64 offset, char* to, qint64 n, QString* error)
{
    if (const int fd = descriptorOf(in); fd >= 0) {
        const qint64 got = readWhole(n, [&](qint64 at, qint64 count) {
            ssize_t r;
            do {
                r = doPread(fd, to + at, static_cast<size_t>(count), offset + at);
            } while (r < 0 && errno == EINTR);
            return static_cast<qint64>(r);
        });
        if (got < 0)
            *error = qt_error_string(errno);
        return got;
    }
    if (in.isSequential()) {
        // A stream (no file) is read where it stands, which is where the
        // reader goes on.
        const qint64 got = readWhole(n, [&](qint64 at, qint64 count) { return in.read(to + at, count); });
        if (got < 0)
            *error = in.errorString();
        return got;
    }
    if (offset > in.size())
        return 0; // the file now ends before it
    const qint64 got = in.seek(offset) ? readWhole(n, [&](qint64 at, qint64 count) { return in.read(to + at, count); })
                                       : -1;
    if (got < 0)
        *error = in.errorString();
    return got;
}

// The lines of a device, read a piece at a time: at most the longest line
// allowed and a piece beyond it are held at once. A file's pieces are
// hashed as they are read, into content.
class LineReader {
public:
    LineReader(QIODevice& in, VdtContent* content)
        : in_(in), base_(in.isSequential() ? 0 : in.pos()), content_(descriptorOf(in) >= 0 ? content : nullptr)
    {
    }

    // The next line (CR LF or a lone CR ends it): its offset in the file and
    // its bytes, good until the next call. A line that does not end within
    // kMaxVdtLineBytes + 1 bytes is answered with that many bytes, whatever
    // its real length. False when no line is left or the device failed
    // (failed() tells).
    bool next(qint64* offset, const char** data, qsizetype* length)
    {
        if (!fill(kMaxVdtLineBytes + 2) || pos_ >= buf_.size())
            return false;
        const char* at = buf_.constData() + pos_;
        *offset = base_ + pos_;
        qsizetype n = 0;
        bool ended = true;
        if (*at != '\r') { // an empty line needs no search
            const qsizetype window = std::min(buf_.size() - pos_, kMaxVdtLineBytes + 1);
            const void* cr = std::memchr(at, '\r', static_cast<size_t>(window));
            ended = cr != nullptr;
            n = ended ? static_cast<const char*>(cr) - at : window;
        }
        lineStart_ = pos_;
        lineLength_ = n;
        lineEnded_ = ended;
        pos_ += n;
        if (ended) {
            ++pos_;
            if (pos_ < buf_.size() && buf_.at(pos_) == '\n')
                ++pos_;
        }
#ifdef KORVATH_EXACT_BUFFERS
        // In sanitizer builds the line is a block of its own that ends at
        // its last byte, so that a look past it is reported.
        line_ = readerBuffer(at, n);
        at = line_.constData();
#endif
        *data = at;
        *length = n;
        return true;
    }
    // The checksum of the last line answered, of its bytes and the CR that
    // ended it.
    uint64_t checksum() const
    {
        return lineChecksum(buf_.constData() + lineStart_, lineLength_ + (lineEnded_ ? 1 : 0));
    }
    bool failed() const { return failed_; }
    QString error() const { return error_; }
    // The offset of the next line.
    qint64 position() const { return base_ + pos_; }

private:
    static constexpr qsizetype kPiece = qsizetype(1) << 20;

    // Makes at least need bytes from pos_ available, or all that is left.
    bool fill(qsizetype need)
    {
        if (buf_.size() - pos_ >= need || atEnd_)
            return true;
        buf_.remove(0, pos_);
        base_ += pos_;
        pos_ = 0;
        while (buf_.size() < need + kPiece && !atEnd_) {
            const qsizetype had = buf_.size();
            buf_.resize(had + kPiece);
            const qint64 got = readAt(in_, base_ + had, buf_.data() + had, kPiece, &error_);
            buf_.resize(had + std::max<qint64>(got, 0));
            if (got < 0) {
                failed_ = true;
                return false;
            }
            atEnd_ = got == 0;
            if (content_ && got > 0)
                content_->pieces.push_back(VdtPiece{base_ + had, got, pieceHash(buf_.constData() + had, got)});
            if (content_ && atEnd_) {
                content_->reachedEnd = true;
                content_->end = base_ + had;
            }
        }
        // In sanitizer builds the piece ends at its last byte, so that a
        // look past it is reported.
        buf_ = readerBuffer(std::move(buf_));
        return true;
    }

    QIODevice& in_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    qint64 base_ = 0;
    VdtContent* content_;
    qsizetype lineStart_ = 0, lineLength_ = 0;
    bool lineEnded_ = false;
#ifdef KORVATH_EXACT_BUFFERS
    QByteArray line_;
#endif
    bool atEnd_ = false;
    bool failed_ = false;
    QString error_;
};

} // namespace

VdtRead readVdt(QIODevice& in, const VdtProgress& progress)
{
    VdtRead out;
    const auto refuse = [&out](VdtRead::Outcome outcome, int line, const QString& problem) {
        out.outcome = outcome;
        out.badLine = line;
        out.problem = problem;
        out.vehicles = {};
        out.fighters = {};
        return out;
    };
    // One line at a time, a piece of the file at a time; no line is looked
    // at past its length limit, and no more units are listed than a
    // database can hold. Of a unit only where its line is, is kept.
    LineReader reader(in, &out.content);
    qint64 offset = 0;
    const char* data = nullptr;
    qsizetype length = 0;
    const auto unreadable = [&](int number) {
        return refuse(VdtRead::Outcome::Unreadable, number, reader.error());
    };
    if (!reader.next(&offset, &data, &length)) {
        if (reader.failed())
            return unreadable(1);
        return refuse(VdtRead::Outcome::Empty, 1, QStringLiteral("the file holds no line"));
    }
    if (QByteArrayView(data, length) != QByteArrayView(kVdtCertification))
        return refuse(VdtRead::Outcome::NotCertified, 1, QString());
    int number = 2;
    bool cancelled = false;
    qint64 told = -1; // where progress was last told
    const auto goOn = [&](qint64 at) {
        told = at;
        return !progress || progress(at) || !(cancelled = true);
    };
    for (; reader.next(&offset, &data, &length); ++number) {
        try {
            if (number == INT_MAX)
                throw LineRefused{QStringLiteral("the file has too many lines")};
            if (length > kMaxVdtLineBytes)
                throw LineRefused{QStringLiteral("it is longer than %1 bytes").arg(kMaxVdtLineBytes)};
            const LineKind kind = lineKind(data, length);
            if ((kind != LineKind::Other || told < 0 || offset - told >= kVdtProgressBytes) && !goOn(offset))
                break;
            if (kind == LineKind::Other)
                continue; // ignored: not cut into fields
            // The item list, the last field, is read only when its unit
            // converts: here its place is enough.
            const QStringList f =
                vdtFields(data, length, (kind == LineKind::Vehicle ? kVehicleFields : kFighterFields) - 1);
            const VdtLine where{offset, static_cast<int32_t>(length), number, reader.checksum()};
            if (kind == LineKind::Vehicle) {
                if (out.vehicles.size() == kMaxVdtUnits)
                    return refuse(VdtRead::Outcome::TooMany, number,
                                  QStringLiteral("more than %1 vehicles").arg(kMaxVdtUnits));
                vehicleLine(f); // refuses the line when it does not read
                out.vehicles.push_back(where);
            } else {
                if (out.fighters.size() == kMaxVdtUnits)
                    return refuse(VdtRead::Outcome::TooMany, number,
                                  QStringLiteral("more than %1 fighters").arg(kMaxVdtUnits));
                fighterLine(f);
                out.fighters.push_back(where);
            }
        } catch (const LineRefused& refused) {
            return refuse(VdtRead::Outcome::Bad, number, refused.problem);
        }
    }
    if (reader.failed())
        return unreadable(number);
    if (cancelled || !goOn(reader.position()))
        return refuse(VdtRead::Outcome::Cancelled, number, QString());
    out.outcome = VdtRead::Outcome::Ok;
    return out;
}

VdtRead readVdt(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readVdt(buffer);
}

namespace {

// The fields of a listed line read again; false with problem set, naming
// the file, when it cannot be read or is not byte for byte what was read.
template <class Rec, class Parse>
bool readLineAgain(QIODevice& in, const QString& source, const VdtLine& line, Rec* rec, QString* problem, bool* isChanged,
                   Parse parse)
{
    const QString file = QDir::toNativeSeparators(source);
    if (isChanged)
        *isChanged = false;
    const auto changed = [&] {
        if (isChanged)
            *isChanged = true;
        *problem = QStringLiteral("'%1' changed while it was being imported; nothing was written (line %2 is no "
                                  "longer as it was read).")
                       .arg(file)
                       .arg(line.number);
        return false;
    };
    if (line.length < 0 || line.length > kMaxVdtLineBytes)
        return changed();
    // The line and the byte after it: the CR that ended it, or none where
    // it ended the file.
    QByteArray bytes(qsizetype(line.length) + 1, Qt::Uninitialized);
    QString error;
    const qint64 got = readAt(in, line.offset, bytes.data(), bytes.size(), &error);
    if (got < 0) {
        *problem = QStringLiteral("'%1' cannot be read again at line %2 (%3); nothing was written.")
                       .arg(file)
                       .arg(line.number)
                       .arg(error);
        return false;
    }
    bytes.truncate(got);
    bytes = readerBuffer(std::move(bytes));
    if (got < line.length || lineChecksum(bytes.constData(), got) != line.checksum)
        return changed();
    try {
        *rec = parse(vdtFields(bytes.constData(), line.length));
    } catch (const LineRefused&) {
        return changed();
    }
    rec->line = line.number;
    return true;
}

} // namespace

bool readVehicleLine(QIODevice& in, const QString& source, const VdtLine& line, V2VehicleRec* rec, QString* problem,
                     bool* changed)
{
    return readLineAgain(in, source, line, rec, problem, changed, [](const QStringList& f) {
        if (f.first() != QLatin1String("Vhl"))
            throw LineRefused{QStringLiteral("it is no vehicle line")};
        return vehicleLine(f);
    });
}

bool readFighterLine(QIODevice& in, const QString& source, const VdtLine& line, V2FighterRec* rec, QString* problem,
                     bool* changed)
{
    return readLineAgain(in, source, line, rec, problem, changed, [](const QStringList& f) {
        if (f.first() != QLatin1String("Fighter"))
            throw LineRefused{QStringLiteral("it is no fighter line")};
        return fighterLine(f);
    });
}

std::optional<DatabaseFileStamp> vdtIdentity(QIODevice& in)
{
    // The stamp of the open file itself, whatever its name leads to now.
    const int fd = descriptorOf(in);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const int r = readOps().fstat ? readOps().fstat(fd, &st) : ::fstat(fd, &st);
    return r == 0 ? zDatabaseFileStamp(st) : DatabaseFileStamp();
}

namespace {

// The stamp of the file path names now (no file: a stamp that exists not).
DatabaseFileStamp namedStamp(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    const int r = readOps().stat ? readOps().stat(name.constData(), &st) : ::stat(name.constData(), &st);
    return r == 0 ? zDatabaseFileStamp(st) : DatabaseFileStamp();
}

// Whether every piece of content still holds the bytes it held when it was
// read, and the file still ends where the reading found its end. A piece
// that cannot be read again counts as changed: nothing is written either way.
bool contentUnchanged(QIODevice& in, const VdtContent& content)
{
    qint64 longest = 1;
    for (const VdtPiece& p : content.pieces)
        longest = std::max(longest, p.length);
    QByteArray bytes(longest, Qt::Uninitialized);
    QString error;
    for (const VdtPiece& p : content.pieces)
        if (readAt(in, p.offset, bytes.data(), p.length, &error) != p.length
            || pieceHash(bytes.constData(), p.length) != p.hash)
            return false;
    return !content.reachedEnd || readAt(in, content.end, bytes.data(), 1, &error) == 0;
}

} // namespace

bool vdtSourceUnchanged(QIODevice& in, const QString& path, const std::optional<DatabaseFileStamp>& start,
                        const VdtContent* content)
{
    if (!start)
        return !qobject_cast<QFileDevice*>(&in);
    return vdtIdentity(in) == start && namedStamp(path) == *start && (!content || contentUnchanged(in, *content));
}

void setVdtReadOps(VdtReadOps ops) { readOps() = std::move(ops); }

bool cutVehicleItems(QStringView list, std::vector<V2ItemView>* items, QString* problem)
{
    return cutItems(list, false, items, problem,
                    [](QStringView part, V2ItemView* item) { return locationNumber(part, &item->location); });
}

bool cutFighterItems(QStringView list, std::vector<V2ItemView>* items, QString* problem)
{
    return cutItems(list, true, items, problem, [](QStringView part, V2ItemView* item) {
        const qsizetype dash = std::find(part.begin(), part.end(), u'-') - part.begin();
        if (dash + 1 >= part.size())
            return false;
        const char16_t digit = part.at(dash + 1).unicode();
        if (digit < u'0' || digit > u'9')
            return false;
        item->slot = static_cast<int16_t>(digit - u'0');
        return locationNumber(part.first(dash), &item->location);
    });
}

bool cutVehicleItems(const QString& list, std::vector<V2Item>* items, QString* problem)
{
    return ownedItems(list, items, problem, [](QStringView l, std::vector<V2ItemView>* v, QString* p) {
        return cutVehicleItems(l, v, p);
    });
}

bool cutFighterItems(const QString& list, std::vector<V2Item>* items, QString* problem)
{
    return ownedItems(list, items, problem, [](QStringView l, std::vector<V2ItemView>* v, QString* p) {
        return cutFighterItems(l, v, p);
    });
}

} // namespace korvath::legacy
