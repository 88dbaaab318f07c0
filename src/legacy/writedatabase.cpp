#include "legacy/writedatabase.h"

namespace korvath::legacy {

bool writeCurrentDatabase(UnitList<Vehicle>& vehicles, UnitList<Fighter>& fighters, const QString& path,
                          const QString& operation, const std::function<bool()>& beforeWrite,
                          const std::function<void()>& afterFailedWrite)
{
    QString openPath = path;
    KorvathDatabase db(vehicles, fighters, openPath);
    QByteArray bytes;
    if (!db.encode(&bytes))
        return false;
    if (beforeWrite && !beforeWrite())
        return false;
    ErrorInfo error;
    if (!zWriteFileAtomically(path, bytes, &error)) {
        if (afterFailedWrite)
            afterFailedWrite();
        zHandleError(operation, error);
        return false;
    }
    return true;
}

} // namespace korvath::legacy
