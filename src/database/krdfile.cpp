#include "database/krdfile.h"

#include "core/cp1252.h"
#include "core/utilities.h"

#include <QDir>
#include <QFileInfo>

namespace korvath {
namespace {

SaveFileFactory& saveFileFactory()
{
    static SaveFileFactory factory;
    return factory;
}

// The report number for what went wrong with a file.
int32_t fileErrorNumber(QFileDevice::FileError e)
{
    switch (e) {
    case QFileDevice::ResourceError: return err::DiskFull;
    case QFileDevice::PermissionsError: return err::PermissionDenied;
    case QFileDevice::OpenError: return err::PathFileAccessError;
    default: return err::DeviceIOError;
    }
}

ErrorInfo fileError(const QFileDevice& f, const QString& path)
{
    const int32_t n = fileErrorNumber(f.error());
    return ErrorInfo(n, errorDescription(n) + QStringLiteral(" (") + QDir::toNativeSeparators(path)
                            + QStringLiteral(")"));
}

} // namespace

QString zDatabaseFilter() { return QStringLiteral("Korvath Databases (*.krd)|*.krd"); }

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

bool zWriteFileAtomically(const QString& path, const QByteArray& bytes, ErrorInfo* error)
{
    std::unique_ptr<QSaveFile> f = saveFileFactory() ? saveFileFactory()(path) : std::make_unique<QSaveFile>(path);
    // Never fall back to writing the old file in place: a failed write must
    // leave it as it was.
    f->setDirectWriteFallback(false);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = fileError(*f, path);
        return false;
    }
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
        const qsizetype n = std::min(kChunk, bytes.size() - at);
        if (f->write(bytes.constData() + at, n) != n) {
            if (error)
                *error = fileError(*f, path);
            f->cancelWriting();
            return false;
        }
    }
    if (!f->commit()) {
        if (error)
            *error = fileError(*f, path);
        return false;
    }
    return true;
}

void setSaveFileFactory(SaveFileFactory factory) { saveFileFactory() = std::move(factory); }

} // namespace korvath
