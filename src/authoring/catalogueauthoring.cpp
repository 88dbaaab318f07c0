/*
 * Builds the reference catalogues from developer sources and writes them to the program directory.
 * A tab-separated weapon source is read line by line through readWeaponLine, which checks and
 * rounds each column, into a list indexed by record number that is then compacted;
 * importTabbedData replaces gWeapons with that list only when every line reads, and
 * writeNewDatafile writes gWeapons back out. The circle catalogues are built from a position table
 * by buildDotCatalogue, whose point texts readPointText parses. A bad point text throws
 * AuthoringFailure, which createDotFile catches, so the target list and the file stay as they
 * were. Every file goes through saveCatalogueFile's atomic write.
 */
#include "catalogueauthoring.h"

#include "core/cp1252.h"
#include "core/errorreport.h"
#include "core/fileerrors.h"
#include "core/fileio.h"
#include "core/filereaders.h"
#include "core/globals.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "core/readerbuffer.h"
#include "core/version.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace korvath::authoring {
namespace {

// The record number plus the twenty fields readWeaponLine copies; a line may have more columns,
// and the extra ones are ignored.
constexpr int kWeaponColumns = 21;
// A source line longer than this (line end not counted) is a bad line. It
// also keeps every text of a line within the 65,535 bytes a record's text
// field holds.
constexpr qsizetype kMaxSourceLineBytes = 64 * 1024;

// A failure with the error number and text the report shows.
struct AuthoringFailure {
    // Carries the error number and text out of readPointText, through buildDotCatalogue, to
    // createDotFile, which reports it.
    ErrorInfo info;
};

// Decimal text as a number, independent of the user's locale: optional sign,
// digits, decimal point, exponent. Anything else (an empty text included) is
// not a number.
std::optional<double> parseNumber(const QString& text)
{
    // std::from_chars never consults the locale, so "1.5" stays a number on a system whose decimal
    // separator is a comma.
    std::string s = text.toStdString();
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars accepts a leading minus but not a plus, so a single plus is stepped over here; a
    // text that is only "+" is then empty and refused.
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return std::nullopt;
    double v = 0.0;
    const auto res = std::from_chars(first, last, v, std::chars_format::general);
    // Three cases fail: trailing characters ("12abc" stops at 'a'), a value beyond double's range
    // (result_out_of_range), or a spelled-out infinity or NaN.
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Blanks (spaces only) off both ends; tabs are column separators.
QString trimBlanks(const QString& s)
{
    // Only U+0020 is trimmed, so a leading or trailing tab survives and still marks an empty first
    // or last column.
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// Reads the 21 columns of one source line into rec; the record number goes
// to recordNumber. Returns an empty text, or what is wrong with the line.
QString readWeaponLine(const QString& rawLine, int& recordNumber, WeaponRec& rec)
{
    // The whole line is trimmed before splitting, and then each column again as it is read.
    const QStringList cols = trimBlanks(rawLine).split(QLatin1Char('\t'));
    if (cols.size() < kWeaponColumns)
        return QStringLiteral("it has %1 columns where %2 are needed").arg(cols.size()).arg(kWeaponColumns);

    // Holds only the first fault. Once it is set, number() returns 0 without parsing, so later
    // columns are neither checked nor reported, though text columns are still copied.
    QString problem;
    auto column = [&](int i) { return trimBlanks(cols.at(i)); };
    auto number = [&](int i) -> double {
        if (!problem.isEmpty())
            return 0.0;
        const std::optional<double> v = parseNumber(column(i));
        if (!v)
            problem = QStringLiteral("column %1 (\"%2\") is not a number").arg(i + 1).arg(column(i));
        return v.value_or(0.0);
    };
    auto int16 = [&](int i) -> int16_t {
        const double v = number(i);
        if (!problem.isEmpty())
            return 0;
        // nearbyint rounds in the default mode, half to even: "2.5" gives 2 and "3.5" gives 4.
        const double r = std::nearbyint(v);
        // The range is tested on the rounded double before the cast, because converting an
        // out-of-range double to an integer is undefined; 32767.6 rounds to 32768 and is refused.
        if (r < INT16_MIN || r > INT16_MAX) {
            problem = QStringLiteral("column %1 (\"%2\") is outside the 16-bit range").arg(i + 1).arg(column(i));
            return 0;
        }
        return static_cast<int16_t>(r);
    };
    auto int32 = [&](int i) -> int32_t {
        const double v = number(i);
        if (!problem.isEmpty())
            return 0;
        const double r = std::nearbyint(v);
        if (r < INT32_MIN || r > INT32_MAX) {
            problem = QStringLiteral("column %1 (\"%2\") is outside the 32-bit range").arg(i + 1).arg(column(i));
            return 0;
        }
        return static_cast<int32_t>(r);
    };

    // The record number is bounded to 1..32767 so that recordNumber - 1 in parseTabbedWeapons is a
    // valid index; "0" or "40000" makes a bad line.
    const double n = std::nearbyint(number(0));
    if (problem.isEmpty() && (n < 1 || n > 32767))
        problem = QStringLiteral("its record number %1 is not between 1 and 32767").arg(column(0));
    // On any problem recordNumber is 0, which the caller never uses because it refuses the line.
    recordNumber = problem.isEmpty() ? static_cast<int>(n) : 0;

    // The source's column order differs from the record's field order.
    rec.TechBase = int16(1);
    rec.TechLevel = int16(2);
    rec.WpnType = int16(3);
    rec.Name = column(4);
    rec.Heat = int16(5);
    rec.Damage = int16(6);
    rec.TotalDamage = int16(7);
    rec.DamageUnit = column(8);
    rec.MinRange = int16(9);
    rec.ShortRange = int16(10);
    rec.MedRange = int16(11);
    rec.LongRange = int16(12);
    // Tonnage alone keeps its fraction: it goes through number(), not int16().
    rec.Tonnage = number(13);
    rec.RangeUnit = column(14);
    rec.Spare = int16(15);
    rec.Shots = int16(16);
    rec.CombatValue = int16(17);
    // Cost alone takes the 32-bit range.
    rec.Cost = int32(18);
    rec.Restriction = int16(19);
    rec.TCWeapon = int16(20);
    return problem;
}

void message(const QString& text)
{
    // A plain notice with no icon and one OK button under the application title, shared by the
    // import, write and circle commands.
    prompt().message(UserPrompt::Icon::None, appTitle(), text, UserPrompt::Buttons::Ok);
}

// Splits a point text "x,y" at its first comma into two 16-bit numbers.
QPoint readPointText(const QString& text)
{
    // A text without a comma leaves the y text empty, which parseNumber refuses, so "12" is a type
    // mismatch; in "1,2,3" the y text is "2,3" and is refused too.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString xText = comma < 0 ? text : text.left(comma);
    const QString yText = comma < 0 ? QString() : text.mid(comma + 1);
    const std::optional<double> x = parseNumber(xText);
    const std::optional<double> y = parseNumber(yText);
    if (!x || !y)
        throw AuthoringFailure{ErrorInfo(err::TypeMismatch, QStringLiteral("Type mismatch: point text \"")
                                                                + text + QStringLiteral("\""))};
    // A pair that parses but that toInt16 refuses with RangeError is reported as an overflow
    // rather than a type mismatch.
    try {
        return QPoint(toInt16(*x), toInt16(*y));
    } catch (const RangeError&) {
        throw AuthoringFailure{ErrorInfo(err::Overflow, QStringLiteral("Overflow: point text \"") + text
                                                            + QStringLiteral("\""))};
    }
}

} // namespace

std::optional<double> parseSourceNumber(const QString& text) { return parseNumber(text); }

// ---- weapon catalogue --------------------------------------------------

TabbedImport parseTabbedWeapons(QIODevice& source)
{
    TabbedImport result;
    // Fills the failure fields and returns a copy of result with ok still false. Weapons read so
    // far live in work, not in result, so no partial catalogue leaves.
    auto bad = [&](int line, const QString& problem) {
        result.badLine = line;
        result.problem = problem;
        return result;
    };
    // Indexed by record number minus one and grown as higher numbers appear, so record 5 lands in
    // work[4] whatever the line order.
    std::vector<WeaponRec> work(1);
    int lineNumber = 0;
    // One line at a time, never more than the longest line allowed: a
    // source far larger than memory costs nothing beyond its first bad line.
    while (!source.atEnd()) {
        // Keeps the line count from overflowing int on a device that never ends.
        if (lineNumber == INT_MAX)
            return bad(lineNumber, QStringLiteral("the source has too many lines"));
        ++lineNumber;
        // Reading a few bytes past the limit lets a line of exactly the limit arrive whole with
        // its CR LF. Anything longer either stays over the limit after chopping or stops without a
        // line feed before the end.
        QByteArray bytes = source.readLine(kMaxSourceLineBytes + 3);
        const bool ended = bytes.endsWith('\n');
        if (ended)
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // A final line without a line feed that stops exactly at the end of the device is
        // accepted.
        if (bytes.size() > kMaxSourceLineBytes || (!ended && !source.atEnd()))
            return bad(lineNumber, QStringLiteral("it is longer than %1 bytes").arg(kMaxSourceLineBytes));
        bytes = readerBuffer(std::move(bytes));
        int recordNumber = 0;
        WeaponRec rec;
        // The bytes are decoded from Windows-1252 before splitting, so tabs and spaces are
        // searched in the decoded text.
        const QString problem = readWeaponLine(fromCp1252(bytes), recordNumber, rec);
        if (!problem.isEmpty())
            return bad(lineNumber, problem);
        // recordNumber is 1..32767 here, so at is 0..32766 and work never exceeds 32767 slots. A
        // repeated record number overwrites the earlier line's record.
        const size_t at = static_cast<size_t>(recordNumber - 1);
        if (at >= work.size())
            work.resize(at + 1);
        work[at] = rec;
    }

    // Drops unnamed slots, both gaps and lines with an empty name column, and shifts the rest
    // down. With records 1, 2 and 4, work has four slots, slot 2 is unnamed, and record 4 becomes
    // weapons[2].
    for (WeaponRec& w : work)
        if (!w.Name.isEmpty())
            result.weapons.push_back(std::move(w));
    // A source with no named entry still yields one blank record, so weapons is never empty on
    // success.
    if (result.weapons.empty())
        result.weapons.resize(1);
    result.ok = true;
    return result;
}

TabbedImport parseTabbedWeapons(const QByteArray& source)
{
    // QBuffer needs a non-const pointer; because it is opened read-only, nothing writes to the
    // copy and it stays shared.
    QByteArray copy = source; // shares the bytes
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return parseTabbedWeapons(buffer);
}

QString tabbedDataPath(const QString& programDirectory)
{
    return QDir(QDir(programDirectory).filePath(QStringLiteral("new"))).filePath(QStringLiteral("data2.txt"));
}

bool importTabbedData(const QString& programDirectory, bool editorWindowsOpen)
{
    const QString op = QStringLiteral("ImportData");
    // Checked before the file is opened, so a refused import touches neither gWeapons nor the
    // file.
    if (editorWindowsOpen) {
        prompt().message(UserPrompt::Icon::Information, appTitle(),
                         QStringLiteral("Please close every vehicle and fighter editor before importing weapon "
                                        "data. The import renumbers the weapons that open designs refer to."),
                         UserPrompt::Buttons::Ok);
        return false;
    }
    const QString path = tabbedDataPath(programDirectory);
    QFile f;
    ErrorInfo openError;
    if (!zOpenForReading(f, path, &openError)) {
        zHandleError(op, openError);
        return false;
    }
    TabbedImport imported = parseTabbedWeapons(f);
    // The device error is checked before the parse result, so a read failure is reported as such
    // even when the parse also came back bad.
    if (f.error() != QFileDevice::NoError) {
        zHandleError(op, zFileError(err::DeviceIOError, path));
        return false;
    }
    if (!imported.ok) {
        zHandleError(op, ErrorInfo(err::InvalidData, QStringLiteral("Line %1 of %2 cannot be read: %3.")
                                                         .arg(imported.badLine)
                                                         .arg(QDir::toNativeSeparators(path), imported.problem)));
        return false;
    }
    // gWeapons changes only here, after the file opened, read without error and passed every line.
    gWeapons = std::move(imported.weapons);
    message(QStringLiteral("Data loaded..."));
    return true;
}

QByteArray weaponCatalogueBytes(const std::vector<WeaponRec>& weapons)
{
    return writeCatalogue(catalogue::Weapons, weapons);
}

bool saveCatalogueFile(const QString& programDirectory, const QString& fileName, const QByteArray& data,
                       ErrorInfo* err)
{
    return zWriteFileAtomically(QDir(programDirectory).filePath(fileName), data, err);
}

bool writeNewDatafile(const QString& programDirectory)
{
    const QString op = QStringLiteral("WriteData");
    // After a start that went on without a catalogue there is nothing to
    // write; writing would leave a header-only file the next start refuses.
    if (gWeapons.empty()) {
        zHandleError(op, ErrorInfo(err::SubscriptOutOfRange,
                                   QStringLiteral("No weapon catalogue is loaded, so weapons.bin was not written.")));
        return false;
    }
    // 32768 entries are the most whose zero-based positions 0..32767 fit in 16 bits; above that
    // nothing is written.
    if (gWeapons.size() > 32768) {
        zHandleError(op, ErrorInfo(err::Overflow, QStringLiteral("The weapon catalogue has more than 32768 entries.")));
        return false;
    }
    ErrorInfo e;
    if (!saveCatalogueFile(programDirectory, QString::fromLatin1(catalogue::Weapons.fileName),
                           weaponCatalogueBytes(gWeapons), &e)) {
        zHandleError(op, e);
        return false;
    }
    message(QStringLiteral("Data written..."));
    return true;
}

// ---- circle position catalogues ---------------------------------------

std::vector<LocDotRec> buildDotCatalogue(DotPositionTable table, const MainProgress& progress)
{
    std::vector<LocDotRec> records;
    // Layout 7 is skipped, so 11 layouts of 6 locations give 66 records.
    for (int16_t layout = 0; layout <= 11; ++layout) {
        if (layout != 7) {
            for (int16_t location = 0; location <= 5; ++location) {
                LocDotRec rec;
                rec.Layout = layout;
                rec.Location = location;
                // Each record starts with the point (0,0). A location with no text at index 0
                // keeps it, so X and Y are never empty.
                rec.X = {0};
                rec.Y = {0};
                // A location has at most 201 points. The first empty text, or no answer at all,
                // ends the list.
                for (int16_t index = 0; index <= 200; ++index) {
                    const QString text = table(location, index, layout).value_or(QString());
                    if (text.isEmpty())
                        break;
                    const QPoint p = readPointText(text);
                    // Index 0 writes into the starting slot, and each later index grows both lists
                    // to index + 1, which keeps X and Y the same length.
                    if (index > 0) {
                        rec.X.resize(static_cast<size_t>(index) + 1);
                        rec.Y.resize(static_cast<size_t>(index) + 1);
                    }
                    // p was built from 16-bit values, so narrowing back loses nothing.
                    rec.X[static_cast<size_t>(index)] = static_cast<int16_t>(p.x());
                    rec.Y[static_cast<size_t>(index)] = static_cast<int16_t>(p.y());
                }
                records.push_back(std::move(rec));
            }
        }
        // Called once per layout, layout 7 included, with values 0 to 11, matching the maximum of
        // 11 that createDotFile starts with.
        if (progress.step)
            progress.step(layout);
    }
    return records;
}

bool createDotFile(const CatalogueKind& kind, DotPositionTable table, std::vector<LocDotRec>& target,
                   const QString& progressText, const QString& operation, const QString& programDirectory,
                   const MainProgress& progress)
{
    if (progress.start)
        progress.start(11, progressText);
    bool ok = false;
    ErrorInfo failure;
    try {
        // Built into a new list: the catalogue in memory changes only once
        // the file is safely written.
        std::vector<LocDotRec> built = buildDotCatalogue(table, progress);
        if (saveCatalogueFile(programDirectory, QString::fromLatin1(kind.fileName), writeCatalogue(kind, built),
                              &failure)) {
            // target (gArmorLoc or gIntLoc) is replaced only after the save succeeded.
            target = std::move(built);
            ok = true;
        }
    } catch (const AuthoringFailure& f) {
        // A bad point text arrives here; when the save fails instead, saveCatalogueFile has
        // already filled failure.
        failure = f.info;
    }
    // The progress bar is closed before any error prompt, after a success and after either kind of
    // failure.
    if (progress.end)
        progress.end();
    if (!ok) {
        zHandleError(operation, failure);
        return false;
    }
    message(QStringLiteral("Done"));
    return true;
}

bool createArmorFile(const QString& programDirectory, const MainProgress& progress)
{
    // The armor and internal commands differ only in catalogue kind, table function, target list
    // and texts.
    return createDotFile(catalogue::Armor, &zGetArmorDotPos, gArmorLoc, QStringLiteral("Making armor file..."),
                         QStringLiteral("CreateArmor"), programDirectory, progress);
}

bool createInternalFile(const QString& programDirectory, const MainProgress& progress)
{
    return createDotFile(catalogue::Internal, &zGetInternalDotPos, gIntLoc,
                         QStringLiteral("Making internal file..."), QStringLiteral("CreateInternal"),
                         programDirectory, progress);
}

} // namespace korvath::authoring
