/*
 * Does the search window's work on database files. It checks a file before it joins the list and
 * reads a file into DBVehicles and DBFighters through zReadDatabaseFile. What was read becomes a
 * database row, result rows or opened units. Adding, searching and opening all read through
 * zOpenDB, which reports a failure once by name; each read replaces the units of the one before,
 * and the callers let the units go when done. Chosen results travel as SearchSelRec values parsed
 * from a row's key. Reopening compares name and type again, because the file may have changed
 * since the search.
 */
#include "search/searchdb.h"

#include "core/errorreport.h"
#include "core/indicators.h"
#include "core/names.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "database/krdfile.h"
#include "vehicle/editorrules.h"

#include <QDir>
#include <QFileInfo>

namespace korvath::search {
namespace {

void info(const QString& title, const QString& text)
{
    prompt().message(UserPrompt::Icon::Information, title, text, UserPrompt::Buttons::Ok);
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

const QString kCertifyText = QStringLiteral(
    "The Korvath was unable to certify this database. This is either not a Korvath v3 database, or it is corrupt.");

// The error report of a file that could not be read, naming it.
void reportUnreadable(const QString& operation, const QString& path, const DatabaseReadResult& r)
{
    // A refusal (a file the user may not read, too little memory to hold
    // it) is told as the open tells it.
    if (zRefuseOpeningNonFile(path, operation, r.error))
        return;
    // The path is appended in the form shown to the user (native separators), unless the reader's
    // description already names it.
    QString description = r.error.description;
    if (!description.contains(shown(path)))
        description += QStringLiteral(" in '") + shown(path) + QLatin1Char('\'');
    zHandleError(operation, ErrorInfo(r.error.number, description));
}

// "Inner Sphere percentage%/Clan percentage%" of the named units, or the
// count "0" and "N/A" when there are none.
template <class Unit>
void countCells(const UnitList<Unit>& list, const QLocale& locale, QStringList* cells)
{
    int named = 0;
    int innerSphere = 0;
    // Blank entries are not counted. A unit whose tech base fact is 0 counts as Inner Sphere, and
    // any other value counts as Clan.
    for (int i = 0; i < list.count(); ++i) {
        if (list.isBlank(i))
            continue;
        ++named;
        if (factsOf(list, i)[fTechBase] == 0)
            ++innerSphere;
    }
    if (named == 0) {
        *cells << QStringLiteral("0") << QStringLiteral("N/A");
        return;
    }
    // Both shares are of the named units, so they add up to 100: 3 Inner Sphere of 4 named gives
    // 75%/25%, each number written by zNumberText for the locale.
    const double is = double(innerSphere) / double(named) * 100.0;
    const double clan = double(named - innerSphere) / double(named) * 100.0;
    *cells << QString::number(named)
           << zNumberText(is, locale) + QStringLiteral("%/") + zNumberText(clan, locale) + QLatin1Char('%');
}

// Matches every named unit of one list and appends a row for each match.
// Units that cannot be matched are written to the log.
template <class Unit>
void matchList(const UnitList<Unit>& list, UnitKindCode kind, const QString& path, const CriteriaMatcher& criteria,
               ResultList* rows)
{
    const bool vehicles = kind == UnitKindCode::Vehicle;
    const ListFacts<Unit> factsAt(list);
    // At most 32,768 entries are searched, because a row's index is an int16_t. Entry 32,767 is
    // the last that fits, so the cast below never wraps.
    const int count = std::min(list.count(), INT16_MAX + 1);
    for (int i = 0; i < count; ++i) {
        if (list.isBlank(i))
            continue;
        const UnitFacts facts = factsAt(i);
        // A unit with an out-of-range fact is logged with badUnitReason and skipped, so the
        // criteria are tested only on units that pass unitInRange.
        if (!unitInRange(facts)) {
            zWriteLog(QStringLiteral("%1: the %2 '%3' (number %4) in '%5' is not searched: its %6.")
                          .arg(vehicles ? QStringLiteral("ProcessVehicle") : QStringLiteral("ProcessFighter"),
                               vehicles ? QStringLiteral("vehicle") : QStringLiteral("fighter"), nameOf(list, i))
                          .arg(i)
                          .arg(shown(path), badUnitReason(facts)));
            continue;
        }
        if (!criteria.matchesInRange(facts))
            continue;
        rows->append(nameOf(list, i), path, kind, static_cast<int16_t>(i), facts);
    }
}

QString compareText(int16_t value, int16_t cmp, const QString& any)
{
    // A value of 0 leaves the criterion open, and the given "any" text is shown whatever the
    // comparison. Tonnage 0 gives "Any Tonnage", and 50 with kLessThan gives "Less than 50". Any
    // comparison code other than the first two reads as greater than.
    if (value == 0)
        return any;
    switch (cmp) {
    case kLessThan: return QStringLiteral("Less than ") + QString::number(value);
    case kEqualTo: return QStringLiteral("Equal to ") + QString::number(value);
    default: return QStringLiteral("Greater than ") + QString::number(value);
    }
}

// Opens entry index of list when it is still the unit the row showed.
template <class Unit>
bool openIfUnchanged(const UnitList<Unit>& list, const SearchSelRec& sel, UnitOpener& opener)
{
    // The index is checked against the list read now, because the file may have shrunk since the
    // search; a blank entry there is no longer the unit.
    if (sel.Index < 0 || sel.Index >= list.count() || list.isBlank(sel.Index))
        return false;
    const Unit& u = list[sel.Index];
    if constexpr (std::is_same_v<Unit, Vehicle>) {
        // The name and the type text must still equal what the row showed. The type is turned into
        // text the same way as for the row, so a renamed or retyped unit is refused.
        if (u.Name != sel.name || vehicleTypeText(u.VhlType) != sel.type)
            return false;
        opener.openVehicle(u);
    } else {
        if (u.Name != sel.name || fighterTypeText(u.FighterType) != sel.type)
            return false;
        opener.openFighter(u);
    }
    return true;
}

} // namespace

bool selectionFromRow(const QString& key, const QString& path, const QString& name, const QString& type,
                      SearchSelRec* out)
{
    // The key is cut by the path's length alone. With path "a.db" and key "a.dbF12", rest is
    // "F12", which gives kind Fighter and index 12. Without the "F" the kind stays Vehicle.
    QString rest = key.mid(path.size());
    SearchSelRec sel;
    sel.Path = path;
    sel.name = name;
    sel.type = type;
    if (rest.startsWith(QLatin1Char('F'))) {
        sel.kind = UnitKindCode::Fighter;
        rest.remove(0, 1);
    }
    bool ok = false;
    const int index = rest.toInt(&ok);
    // The prefix check keeps the key of another file from being read as this one's. Indices
    // outside 0..INT16_MAX do not fit Index and are refused. On false, out is left untouched.
    if (!ok || index < 0 || index > INT16_MAX || !key.startsWith(path))
        return false;
    sel.Index = static_cast<int16_t>(index);
    *out = sel;
    return true;
}

void SortResults(std::vector<SearchSelRec>& SelUnits)
{
    // Passes repeat until one makes no swap, so n entries need at most n passes.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < SelUnits.size(); ++i) {
            if (QString::compare(SelUnits[i].Path, SelUnits[i + 1].Path, Qt::CaseSensitive) > 0) {
                std::swap(SelUnits[i], SelUnits[i + 1]);
                swapped = true;
            }
        }
    }
}

bool SearchDatabases::TValidDatabase(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        // What is there but is no file, or is hidden by a folder the user
        // may not look into, is told as the open tells it.
        if (!zRefuseOpeningNonFile(path, QStringLiteral("TValidDatabase")))
            info(QStringLiteral("Unable to certify"), kCertifyText);
        return false;
    }
    const DatabaseReadResult r = zReadDatabaseFile(path, DBVehicles, DBFighters);
    // Only the header and the counts matter here.
    releaseUnits();
    switch (r.status) {
    case DatabaseReadResult::Read:
        // As opening does, bytes after the last record (left by an older
        // writer) are passed over and logged once, when the file is added;
        // the search never writes, so they stay where they are.
        if (r.bytesAfterRecords > 0)
            zWriteLog(QStringLiteral("TValidDatabase: '") + shown(path)
                      + QStringLiteral("' has %1 bytes after its last record; the search passes over them.")
                            .arg(r.bytesAfterRecords));
        return true;
    case DatabaseReadResult::NotDatabase:
        info(QStringLiteral("Unable to certify"), kCertifyText);
        return false;
    case DatabaseReadResult::WrongVersion:
        info(QStringLiteral("Wrong DB version"),
             QStringLiteral("This database can not be opened because it is of the wrong version. This is a version ")
                 + QString::number(r.version) + QStringLiteral(" database, but this program is looking for a version ")
                 + QStringLiteral("2") + QStringLiteral(" database."));
        return false;
    default:
        reportUnreadable(QStringLiteral("TValidDatabase"), path, r);
        return false;
    }
}

bool SearchDatabases::zOpenDB(const QString& path)
{
    const DatabaseReadResult r = zReadDatabaseFile(path, DBVehicles, DBFighters);
    if (r.status == DatabaseReadResult::Read)
        return true;
    // Every caller reads under the busy pointer; the user reads the message
    // with the normal one.
    BusyPointerPause pause;
    switch (r.status) {
    case DatabaseReadResult::NotDatabase:
        info(QStringLiteral("Unable to certify"),
             QStringLiteral("The database '") + shown(path)
                 + QStringLiteral("' is no longer a Korvath v3 database, or it is corrupt. It is skipped."));
        return false;
    case DatabaseReadResult::WrongVersion:
        info(QStringLiteral("Wrong DB version"),
             QStringLiteral("The database '") + shown(path) + QStringLiteral("' is now a version ")
                 + QString::number(r.version)
                 + QStringLiteral(" database, but this program is looking for a version 2 database. It is skipped."));
        return false;
    default:
        reportUnreadable(QStringLiteral("zOpenDB"), path, r);
        return false;
    }
}

bool SearchDatabases::sameFile(const QString& a, const QString& b)
{
    // Canonical paths resolve links and "..", but they come back empty for a file that does not
    // exist. Then the cleaned absolute paths are compared, which folds "." and ".." but not links.
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath();
    const QString cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

bool SearchDatabases::zAddDBToList(const QString& path, DatabaseRow* row, const QLocale& locale)
{
    // The busy pointer lasts until return; zOpenDB pauses it for any message it shows.
    BusyPointerScope busy;
    if (!zOpenDB(path))
        return false;
    // The row is written only after a successful read, so a failed add leaves the caller's row as
    // it was.
    row->path = path;
    row->cells.clear();
    countCells(DBVehicles, locale, &row->cells);
    countCells(DBFighters, locale, &row->cells);
    // Only the counts are kept, so the units are let go at once.
    releaseUnits();
    return true;
}

bool SearchDatabases::zSearchDB(const QString& path, const CriteriaList& criteria, ResultList* rows)
{
    if (!zOpenDB(path))
        return false;
    // One matcher is built per file and used for both of its lists.
    const CriteriaMatcher matcher(criteria);
    matchList(DBVehicles, UnitKindCode::Vehicle, path, matcher, rows);
    matchList(DBFighters, UnitKindCode::Fighter, path, matcher, rows);
    return true;
}

ResultList SearchDatabases::search(const QStringList& paths, const CriteriaList& criteria)
{
    ResultList rows;
    for (const QString& path : paths)
        zSearchDB(path, criteria, &rows);
    // The last file's units are let go only after all files, because zSearchDB keeps them.
    releaseUnits();
    // Once no more rows come, the reserve taken while the list grew is returned.
    rows.squeeze();
    return rows;
}

void SearchDatabases::releaseUnits()
{
    DBVehicles.clear();
    DBFighters.clear();
}

int SearchDatabases::openSelected(const std::vector<SearchSelRec>& SelUnits, UnitOpener& opener)
{
    BusyPointerScope busy;
    QString current;
    // The first flag forces a read for the first entry even when its Path is empty, like current.
    // After that a file is read again only when the path changes, so results grouped by file read
    // each file once.
    bool readable = false;
    bool first = true;
    int opened = 0;
    // A search may find more units than an int16_t counts, never more than
    // an int does.
    const int total = static_cast<int>(SelUnits.size());
    // goOn is asked before each unit, so the opener can stop midway. Units not reached are neither
    // opened nor reported.
    for (int handled = 0; handled < total && opener.goOn(handled, total); ++handled) {
        const SearchSelRec& sel = SelUnits[static_cast<size_t>(handled)];
        if (first || sel.Path != current) {
            first = false;
            current = sel.Path;
            readable = zOpenDB(current);
        }
        if (!readable)
            continue; // reported once by the read
        const bool ok = sel.kind == UnitKindCode::Vehicle ? openIfUnchanged(DBVehicles, sel, opener)
                                                          : openIfUnchanged(DBFighters, sel, opener);
        if (!ok) {
            // The pause shows the normal pointer while the user reads the message; the busy
            // pointer comes back after it.
            BusyPointerPause pause;
            info(QStringLiteral("Database changed"),
                 QStringLiteral("The database '") + shown(sel.Path)
                     + QStringLiteral("' has changed since the search: ") + sel.name
                     + QStringLiteral(" is no longer where the search found it and is not opened."));
            continue;
        }
        ++opened;
        opener.afterEach();
        // The editor restores the pointer when it has opened; more follow.
        zMouseBusy();
    }
    // The units of the last file read are let go however the loop ended.
    releaseUnits();
    return opened;
}

std::vector<CriteriaRow> zFillCritList(const CriteriaList& criteria)
{
    std::vector<CriteriaRow> rows;
    for (int i = 0; i < criteria.size(); ++i) {
        const SearchCritRec& c = criteria[i];
        // Criteria of kind kKindNone get no row, but each row key keeps the criterion's own index
        // i. The keys therefore still address the CriteriaList across the gaps.
        if (c.Kind == kKindNone)
            continue;
        QString type;
        // A UnitType of -1 stands for every type of the kind.
        if (c.Kind == kKindVehicle)
            type = c.UnitType == -1 ? QStringLiteral("All Vehicles") : QStringLiteral("Vehicle: ") + vehicleTypeText(c.UnitType);
        else
            type = c.UnitType == -1 ? QStringLiteral("All Fighters") : QStringLiteral("Fighter: ") + fighterTypeText(c.UnitType);
        QString base;
        // Both flags give "I.S. or Clan", and neither gives an empty cell.
        if (c.TechBase[0] == kTrue && c.TechBase[1] == kTrue)
            base = QStringLiteral("I.S.") + QStringLiteral(" or Clan");
        else if (c.TechBase[0] == kTrue)
            base = QStringLiteral("I.S.");
        else if (c.TechBase[1] == kTrue)
            base = QStringLiteral("Clan");
        QString level;
        // The chosen levels share one "Level " prefix: levels 1 and 3 give "Level 1,3", and no
        // level gives an empty cell.
        for (int l = 0; l < 3; ++l) {
            if (c.TechLevel[static_cast<size_t>(l)] != kTrue)
                continue;
            level += level.isEmpty() ? QStringLiteral("Level ") : QStringLiteral(",");
            level += QString::number(l + 1);
        }
        // An ExtraItems holding one empty text stands for no items, as frmCriteria::criterion
        // builds it; otherwise the items are joined by commas.
        const QString other = !c.ExtraItems.isEmpty() && !c.ExtraItems.first().isEmpty()
            ? c.ExtraItems.join(QLatin1Char(','))
            : QString();
        rows.push_back(CriteriaRow{QStringLiteral("key") + QString::number(i),
                                   {type, base, level, compareText(c.Tonnage, c.TonnageCmp, QStringLiteral("Any Tonnage")),
                                    compareText(c.Speed, c.SpeedCmp, QStringLiteral("Any Speed")), other}});
    }
    return rows;
}

} // namespace korvath::search
