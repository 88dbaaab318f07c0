// The search's reader of a database file: the certification test, the read
// into the search's lists and the row of the database list.
#include "fuzz_support.h"

#include "search/searchdb.h"

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    const QString path = fuzz::writeScratch(QStringLiteral("search.krd"), data, size);
    search::SearchDatabases db;
    if (db.TValidDatabase(path)) {
        search::DatabaseRow row;
        db.zAddDBToList(path, &row);
    }
    return 0;
}
