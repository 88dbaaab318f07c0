/*
 * Reads the two tab-separated naval sources into record vectors and, for the Special menu
 * commands, replaces the matching global catalogue and rewrites its file. LineReader splits and
 * converts one line and keeps only its first problem. The parsers stop at the first bad line and
 * return a NavalImport that names it, so a rejected source changes nothing. importAndWrite runs
 * the steps in a fixed order: map the source, parse, report a bad line, move the records into the
 * global vector, mark it filled, write the file, then confirm. Both menu handlers first refuse
 * while a dropship editor is open.
 */
#include "navalauthoring.h"

#include "authoring/catalogueauthoring.h"
#include "authoring/sourcelines.h"

#include "core/cp1252.h"
#include "core/errorreport.h"
#include "core/fileio.h"
#include "core/filereaders.h"
#include "core/globals.h"
#include "core/names.h"
#include "core/prompt.h"
#include "core/utilities.h"
#include "core/version.h"
#include "database/krdfile.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <functional>

namespace korvath::authoring {
namespace {

// Columns a weapon line must have. Column 11, the comma list, is the last one read.
constexpr int kWeaponColumns = 12;
// Columns an item line must have: name, category and three 16-bit numbers.
constexpr int kItemColumns = 5;
constexpr int kMaxRecords = 32768; // the file's upper bound is a 16-bit number

// The columns of one line, each without its surrounding blanks, and the
// checked conversions of one column. The first problem met is kept.
class LineReader {
public:
    // The whole line is trimmed before the split, and each column is trimmed again after it.
    explicit LineReader(const QString& line) : cols_(zTrimBlanks(line).split(QLatin1Char('\t')))
    {
        for (QString& c : cols_)
            c = zTrimBlanks(c);
        // Splitting a blank line still gives one empty column, so it is marked blank here rather
        // than failing later as too short.
        if (zTrimBlanks(line).isEmpty())
            problem = QStringLiteral("it is blank");
    }

    // Sets the column-count problem only when no problem is held yet, so an earlier "blank"
    // message is kept. Returns true while the line is still sound.
    bool needColumns(int n)
    {
        if (problem.isEmpty() && cols_.size() < n)
            problem = QStringLiteral("it has %1 columns where %2 are needed").arg(cols_.size()).arg(n);
        return problem.isEmpty();
    }

    // A missing column reads as empty text. Callers check needColumns before reading any column.
    QString text(int i) const { return i < cols_.size() ? cols_.at(i) : QString(); }

    double number(int i) { return numberOf(text(i), i); }

    // A value outside the range sets the problem and yields 0. For example, 40000 fails in a
    // 16-bit column, and 2.5 rounds to 2 while 3.5 rounds to 4.
    int16_t int16(int i) { return static_cast<int16_t>(whole(text(i), i, INT16_MIN, INT16_MAX, "16-bit")); }

    int32_t int32(int i) { return static_cast<int32_t>(whole(text(i), i, INT32_MIN, INT32_MAX, "32-bit")); }

    // "-1", or 16-bit integers separated by commas.
    std::vector<int16_t> intList(int i)
    {
        // Only the exact text "-1" is the single-element marker. "-1,2" is split like any other
        // list.
        const QString t = text(i);
        if (t == QLatin1String("-1"))
            return {-1};
        std::vector<int16_t> list;
        // Each comma piece is trimmed and converted on its own. The first bad piece becomes the
        // line's problem, and the pieces after it then convert to 0.
        for (const QString& piece : t.split(QLatin1Char(',')))
            list.push_back(static_cast<int16_t>(whole(zTrimBlanks(piece), i, INT16_MIN, INT16_MAX, "16-bit")));
        return list;
    }

    // Empty while the line is sound. Once set, the conversions no longer touch it, so it names the
    // first bad column.
    QString problem;

private:
    double numberOf(const QString& t, int i)
    {
        // With a problem already held, no further text is parsed and every conversion yields 0.
        if (!problem.isEmpty())
            return 0.0;
        const std::optional<double> v = parseSourceNumber(t);
        if (!v)
            problem = QStringLiteral("column %1 (\"%2\") is not a number").arg(i).arg(t);
        return v.value_or(0.0);
    }

    long long whole(const QString& t, int i, long long lo, long long hi, const char* width)
    {
        // nearbyint uses the current rounding mode, which by default sends halves to the even
        // neighbour.
        const double r = std::nearbyint(numberOf(t, i));
        if (!problem.isEmpty())
            return 0;
        // The 16- and 32-bit limits are exactly representable as doubles, so this comparison is
        // exact.
        if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) {
            problem = QStringLiteral("column %1 (\"%2\") is outside the %3 range").arg(i).arg(t).arg(QLatin1String(width));
            return 0;
        }
        return static_cast<long long>(r);
    }

    QStringList cols_;
};

// A weapon line as read, before its class and range texts are resolved.
struct WeaponLine {
    // The 1-based slot the record goes to. It stays 0 only on lines that are rejected anyway.
    int recordNumber = 0;
    NavalWeaponRec rec;
    // Resolved only after every line has passed, so their messages never appear for a rejected
    // source.
    QString classText;
    QString rangeText;
};

// Maps s, m and l to 0, 1 and 2, and -1 to -1. Any other text is shown to the user.
int16_t rangeTypeOf(const QString& text)
{
    if (text == QLatin1String("s"))
        return 0;
    if (text == QLatin1String("m"))
        return 1;
    if (text == QLatin1String("l"))
        return 2;
    if (text == QLatin1String("-1"))
        return -1;
    prompt().message(UserPrompt::Icon::None, appTitle(), QStringLiteral("Invalid range type:") + text);
    // Stored as "no range" rather than whatever the line before gave.
    return -1;
}

// Unlike the range text, an unknown category is not shown here. The -1 makes parseNavalItems
// reject the line.
int16_t categoryOf(const QString& text)
{
    if (text == QLatin1String("bay"))
        return 0;
    if (text == QLatin1String("room"))
        return 1;
    if (text == QLatin1String("misc"))
        return 2;
    return -1;
}

// Maps a source file; a missing or unreadable one is reported.
bool readSource(const QString& path, const QString& op, MappedFile& file)
{
    // Checked before mapping, so a missing source gets its own file-not-found message with the
    // native path.
    if (!QFile::exists(path)) {
        zHandleError(op, ErrorInfo(err::FileNotFound, QStringLiteral("File not found: ") + QDir::toNativeSeparators(path)));
        return false;
    }
    ErrorInfo e;
    if (!file.open(path, &e)) {
        zHandleError(op, e);
        return false;
    }
    return true;
}

// Returns true when the import failed, after reporting the 1-based line, the path and the problem
// under op.
template <typename Rec>
bool reportBadLine(const NavalImport<Rec>& imported, const QString& path, const QString& op)
{
    if (imported.ok)
        return false;
    zHandleError(op, ErrorInfo(err::InvalidData, QStringLiteral("Line %1 of %2 cannot be read: %3.")
                                                     .arg(imported.badLine)
                                                     .arg(QDir::toNativeSeparators(path), imported.problem)));
    return true;
}

// Returns true, after telling the user, when the import must not run. Nothing has been read at
// that point.
bool refuseWhileEditing(bool dropshipEditorOpen, const QString& what)
{
    if (!dropshipEditorOpen)
        return false;
    prompt().message(UserPrompt::Icon::Information, appTitle(),
                     QStringLiteral("Please close every dropship editor before importing naval %1. The import "
                                    "renumbers the %1 that open designs refer to.")
                         .arg(what),
                     UserPrompt::Buttons::Ok);
    return true;
}

// Imports a source, makes it the catalogue in memory and writes its file.
template <typename Rec>
bool importAndWrite(const QString& sourcePath, const QString& readOp, const QString& writeOp,
                    const CatalogueKind& kind, const QString& programDirectory,
                    NavalImport<Rec> (*parse)(const QByteArray&), std::vector<Rec>& target,
                    void (*markFilled)(), const QString& done)
{
    // The global vector is replaced only after parsing succeeded, and the file is written from the
    // new contents. A failed write is therefore reported after the vector has already been
    // replaced and marked filled.
    MappedFile source;
    if (!readSource(sourcePath, readOp, source))
        return false;
    NavalImport<Rec> imported = parse(source.bytes());
    if (reportBadLine(imported, sourcePath, readOp))
        return false;
    target = std::move(imported.records);
    markFilled();
    ErrorInfo e;
    if (!zWriteFileAtomically(QDir(programDirectory).filePath(QLatin1String(kind.fileName)),
                              writeCatalogue(kind, target), &e)) {
        zHandleError(writeOp, e);
        return false;
    }
    prompt().message(UserPrompt::Icon::None, appTitle(), done, UserPrompt::Buttons::Ok);
    return true;
}

} // namespace

// Works in two passes. The first converts every line and stops at the first bad one without
// showing any message. The second resolves the class and range texts and places each record by its
// number.
NavalImport<NavalWeaponRec> parseNavalWeapons(const QByteArray& source)
{
    NavalImport<NavalWeaponRec> result;
    SourceLines lines(source);
    std::vector<WeaponLine> read;
    QString text;
    while (lines.next(&text)) {
        LineReader line(text);
        WeaponLine w;
        if (line.needColumns(kWeaponColumns)) {
            // The number is rounded first, so 0.6 gives 1 and 32767.4 gives 32767. Anything
            // outside 1 to 32767 rejects the line.
            const double n = std::nearbyint(line.number(0));
            if (line.problem.isEmpty() && (n < 1 || n > 32767))
                line.problem = QStringLiteral("its record number %1 is not between 1 and 32767").arg(line.text(0));
            w.recordNumber = static_cast<int>(line.problem.isEmpty() ? n : 0);
            w.rec.TechBase = line.int16(1);
            w.rec.Name = line.text(2);
            w.classText = line.text(3);
            w.rec.Col4 = line.int16(4);
            w.rec.Col5 = line.number(5);
            w.rangeText = line.text(6);
            w.rec.Col7 = line.number(7);
            w.rec.Col8 = line.number(8);
            w.rec.Col9 = line.int32(9);
            w.rec.Col10 = line.int16(10);
            w.rec.Col11 = line.intList(11);
        }
        if (!line.problem.isEmpty()) {
            result.badLine = lines.number();
            result.problem = line.problem;
            return result;
        }
        read.push_back(std::move(w));
    }
    // Reading stops on an over-long line. That case is reported as a bad line instead of importing
    // the lines before it.
    if (lines.tooLong()) {
        result.badLine = lines.number();
        result.problem = SourceLines::tooLongProblem();
        return result;
    }

    // Every line is sound: now the class and range texts, with their
    // messages, in line order; then each record at its number.
    std::vector<NavalWeaponRec> placed(1);
    // placed starts with one slot and grows to the largest number seen. Example: numbers 3, 1, 3
    // give three slots, slot 2 stays unnamed, and the second 3 overwrites the first.
    for (WeaponLine& w : read) {
        w.rec.WpnClass = zNavalWeaponClass(w.classText);
        w.rec.RangeType = rangeTypeOf(w.rangeText);
        const size_t at = static_cast<size_t>(w.recordNumber - 1);
        if (at >= placed.size())
            placed.resize(at + 1);
        placed[at] = std::move(w.rec);
    }
    // Unnamed slots, whether gaps or lines with an empty name, are dropped and the rest close up.
    // Numbers 1 and 3 become records 0 and 1, so record numbers past a gap shift down.
    for (NavalWeaponRec& rec : placed)
        if (!rec.Name.isEmpty())
            result.records.push_back(std::move(rec));
    // An empty result still holds one default record, in both parsers, so the written catalogue
    // has at least one record.
    if (result.records.empty())
        result.records.resize(1);
    result.ok = true;
    return result;
}

NavalImport<NavalItemRec> parseNavalItems(const QByteArray& source)
{
    NavalImport<NavalItemRec> result;
    SourceLines lines(source);
    QString text;
    while (lines.next(&text)) {
        if (lines.number() > kMaxRecords) {
            // Records gathered so far are discarded on every failure, so a rejected import carries
            // none.
            result.records.clear();
            result.badLine = kMaxRecords + 1;
            result.problem = QStringLiteral("the catalogue holds at most %1 items").arg(kMaxRecords);
            return result;
        }
        LineReader line(text);
        NavalItemRec rec;
        if (line.needColumns(kItemColumns)) {
            rec.Name = line.text(0);
            // The category problem is the first one, because needColumns has just passed. The
            // int16 reads after it then return 0.
            const int16_t category = categoryOf(line.text(1));
            if (category < 0)
                line.problem = QStringLiteral("its category \"%1\" is not bay, room or misc").arg(line.text(1));
            rec.Category = category;
            rec.Col2 = line.int16(2);
            rec.MaxCount = line.int16(3);
            rec.TechBase = line.int16(4);
        }
        if (!line.problem.isEmpty()) {
            result.records.clear();
            result.badLine = lines.number();
            result.problem = line.problem;
            return result;
        }
        // Items keep line order. Unlike weapons, they have no record number, and an empty name is
        // kept.
        result.records.push_back(std::move(rec));
    }
    if (lines.tooLong()) {
        result.records.clear();
        result.badLine = lines.number();
        result.problem = SourceLines::tooLongProblem();
        return result;
    }
    if (result.records.empty())
        result.records.resize(1);
    result.ok = true;
    return result;
}

QString navalWeaponsSourcePath(const QString& programDirectory)
{
    return QDir(QDir(programDirectory).filePath(QStringLiteral("new"))).filePath(QStringLiteral("naval weapons.txt"));
}

QString navalItemsSourcePath(const QString& programDirectory)
{
    return QDir(QDir(programDirectory).filePath(QStringLiteral("new"))).filePath(QStringLiteral("naval items.txt"));
}

// Thin wrappers that supply the catalogue kind, so callers need only the records.
QByteArray navalWeaponCatalogueBytes(const std::vector<NavalWeaponRec>& weapons)
{
    return writeCatalogue(catalogue::NavalWeapons, weapons);
}

QByteArray navalItemCatalogueBytes(const std::vector<NavalItemRec>& items)
{
    return writeCatalogue(catalogue::NavalItems, items);
}

bool mnuSpecialNavalWeapons_Click(const QString& programDirectory, bool dropshipEditorOpen)
{
    // The editor check comes first, so with an editor open neither the source nor the catalogue is
    // touched.
    if (refuseWhileEditing(dropshipEditorOpen, QStringLiteral("weapons")))
        return false;
    // Read and write failures are reported under separate operation names. The items command below
    // uses one name for both.
    return importAndWrite<NavalWeaponRec>(navalWeaponsSourcePath(programDirectory), QStringLiteral("MakeNavalWeapons"),
                                          QStringLiteral("MakeNavalWeapons.Write"), catalogue::NavalWeapons,
                                          programDirectory, &parseNavalWeapons, gNavalWeapons,
                                          &zMarkNavalWeaponsFilled, QStringLiteral("Data loaded and written..."));
}

bool mnuSpecialNavalItems_Click(const QString& programDirectory, bool dropshipEditorOpen)
{
    if (refuseWhileEditing(dropshipEditorOpen, QStringLiteral("items")))
        return false;
    return importAndWrite<NavalItemRec>(navalItemsSourcePath(programDirectory), QStringLiteral("CreateNavalItems"),
                                        QStringLiteral("CreateNavalItems"), catalogue::NavalItems, programDirectory,
                                        &parseNavalItems, gNavalItems, &zMarkNavalItemsFilled,
                                        QStringLiteral("Operation complete..."));
}

} // namespace korvath::authoring
