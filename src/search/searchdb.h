#pragma once
// The search over database files: the test a file passes to join the list,
// the reading of one file into the search's own unit lists, the rows of the
// search window's three lists, and the opening of found units.
//
// Every read empties both lists first and goes through the database's own
// checked reader (zReadDatabaseFile), so a file that cannot be read or is no
// longer a current database leaves the lists empty: its units can never be
// listed under another file's path.
#include "search/criteria.h"
#include "search/resultlist.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvath::search {

// One row of the database list: the path, then "Vehicles", "IS/Clan",
// "Fighters", "IS/Clan".
struct DatabaseRow {
    QString path;
    QStringList cells;
};

// One row of the criteria list: its key ("key" and the criterion's index)
// and its six texts.
struct CriteriaRow {
    QString key;
    QStringList texts;
};

// One chosen result, as Open Selected reads it from its row.
struct SearchSelRec {
    QString Path;
    int16_t Index = 0;
    UnitKindCode kind = UnitKindCode::Vehicle;
    // What the row showed, to recognise the unit when the file is read
    // again.
    QString name;
    QString type;
};

// Reads the chosen result of a row: the path from the "Database" cell, the
// index (and kind) from the rest of the key after as many characters as the
// path has. False when the key does not hold a whole number there.
bool selectionFromRow(const QString& key, const QString& path, const QString& name, const QString& type,
                      SearchSelRec* out);

// Sorts chosen results by Path, ascending, texts compared by their
// character codes ("B" before "a"), with passes over neighbouring pairs that
// swap a pair whose first Path is the greater: results of one file keep
// their order. Opening does not use it: it keeps the order of the result
// list.
void SortResults(std::vector<SearchSelRec>& SelUnits);

// Opens found units; the window layer opens them in editor windows.
class UnitOpener {
public:
    virtual ~UnitOpener() = default;
    virtual void openVehicle(const Vehicle& vhl) = 0;
    virtual void openFighter(const Fighter& ftr) = 0;
    // Lets the windows just opened draw before the next one opens.
    virtual void afterEach() {}
    // Whether to go on with the next of total units chosen, handled of them
    // handled so far (opened, or passed over as no longer found).
    virtual bool goOn(int handled, int total) { return true; }
};

class SearchDatabases {
public:
    // The units of the file read last; replaced (emptied first) by every
    // read.
    UnitList<Vehicle> DBVehicles;
    UnitList<Fighter> DBFighters;

    // True when the file carries the database header and version 2 and
    // can be read; otherwise tells the user why and answers false.
    bool TValidDatabase(const QString& path);

    // Reads the whole file into DBVehicles and DBFighters. A file that
    // cannot be read or no longer passes the header and version test is
    // reported once, naming it, and leaves both lists empty (false).
    bool zOpenDB(const QString& path);

    // Whether two paths name one file (a link or ".." in one of them).
    static bool sameFile(const QString& a, const QString& b);

    // Reads the file and answers its row for the database list; false when
    // it could not be read (reported).
    bool zAddDBToList(const QString& path, DatabaseRow* row, const QLocale& locale = QLocale());

    // Searches the listed files in order and answers the result rows: each
    // file's matching vehicles, then its matching fighters, in file order.
    // A file that cannot be read is skipped (reported once); a unit whose
    // tech base or level is out of range is logged and not matched. The
    // units read are let go at the end. The caller shows the busy pointer.
    ResultList search(const QStringList& paths, const CriteriaList& criteria);

    // Appends the rows of one file's matching units; false when the file
    // could not be read (reported).
    bool zSearchDB(const QString& path, const CriteriaList& criteria, ResultList* rows);

    // Lets go of the units read last (both lists become one blank unit).
    void releaseUnits();

    // Opens the chosen results in order, reading a file again whenever the
    // path changes from one to the next. A unit no longer where the search
    // found it (the file changed since) is not opened: the user is told and
    // the others still open. Answers how many units were opened.
    int openSelected(const std::vector<SearchSelRec>& SelUnits, UnitOpener& opener);
};

// The rows of the criteria list, one per live criterion.
std::vector<CriteriaRow> zFillCritList(const CriteriaList& criteria);

} // namespace korvath::search
