#include "database/krdfile.h"

#include "core/cp1252.h"
#include "core/utilities.h"

#include <QDir>
#include <QFileInfo>

namespace korvath {

QString zDatabaseFilter() { return QStringLiteral("Korvath Databases (*.krd)|*.krd"); }

QString zWithDatabaseExtension(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".KRD") : path;
}

QString zResolveExistingFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString name = zGetFileFromPath(path);
    if (name.isEmpty())
        return {};
    return zFindIgnoringCase(QFileInfo(path).absolutePath(), name, QDir::Files);
}

bool zSamePathIgnoringCase(const QString& a, const QString& b)
{
    const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    return ca.compare(cb, Qt::CaseInsensitive) == 0;
}

bool zIsDatabaseHeader(const QByteArray& data)
{
    if (data.size() < kDatabaseHeaderBytes)
        return false;
    return zTrimBlanks(fromCp1252(data.constData(), kDatabaseHeaderBytes)) == QLatin1String(kDatabaseHeader);
}

} // namespace korvath
