#pragma once
// How the version-1 upgrade writes a current database: the whole file built
// in memory by the database's own encoder over lists of the caller's, then
// written to its place in one step by the atomic writer, under the database
// lock that every writer of a database takes. (The import of text databases,
// whose files may hold far more, writes a unit at a time instead:
// DatabaseStreamWriter in database/databasecodec.h.)
#include "database/database.h"

#include <functional>
#include <memory>

namespace korvath::legacy {

// Puts unit at the end of list; the first unit takes the place of the blank
// entry an empty list holds.
template <class U>
void appendUnit(UnitList<U>& list, std::unique_ptr<U> unit)
{
    list.place(list.isBlank(0) && list.count() == 1 ? 0 : list.count(), std::move(unit), nullptr);
}

// Encodes vehicles and fighters (unnamed units left out) and writes them to
// path. beforeWrite, when given, runs under the lock between the encoding
// and the write and may refuse it. False after a failure that was reported
// (the encoder's own messages, "Database in use", a refusal of the file or
// the disk that says nothing was upgraded, or an error report under
// operation) or a refusal of beforeWrite; path is then untouched, but for a
// write the disk did not confirm after the new file took its place
// (ErrorInfo::savedUnconfirmed), which the report says. afterFailedWrite,
// when given, runs after a failed write that left path untouched. inUse,
// when given, tells whether the failure was "Database in use", and
// refused whether it was told as a refusal. stopped, when given, tells
// whether the user asked the work to stop (zStopAsked: while the lock is
// waited for, which then ends at once; once it is taken, before
// beforeWrite; and at the last moment before the new file takes path's
// place): nothing is then written and nothing told. Where a message let the
// lock go meanwhile, the file is looked at again once the lock is taken
// again: a file another program saved meanwhile is not replaced, and is
// told as "Database in use".
bool writeCurrentDatabase(UnitList<Vehicle>& vehicles, UnitList<Fighter>& fighters, const QString& path,
                          const QString& operation, const std::function<bool()>& beforeWrite = {},
                          const std::function<void()>& afterFailedWrite = {}, bool* inUse = nullptr,
                          bool* refused = nullptr, bool* stopped = nullptr);

} // namespace korvath::legacy
