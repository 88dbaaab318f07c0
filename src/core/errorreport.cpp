#include "errorreport.h"

#include "cp1252.h"
#include "prompt.h"

#include <QDate>
#include <QFile>
#include <QLocale>

namespace korvath {

QString errorDescription(int32_t number)
{
    switch (number) {
    case err::Overflow: return QStringLiteral("Overflow");
    case err::OutOfMemory: return QStringLiteral("Out of memory");
    case err::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case err::TypeMismatch: return QStringLiteral("Type mismatch");
    case err::BadFileNameOrNumber: return QStringLiteral("Bad file name or number");
    case err::FileNotFound: return QStringLiteral("File not found");
    case err::BadFileMode: return QStringLiteral("Bad file mode");
    case err::FileAlreadyOpen: return QStringLiteral("File already open");
    case err::DeviceIOError: return QStringLiteral("Device I/O error");
    case err::FileAlreadyExists: return QStringLiteral("File already exists");
    case err::DiskFull: return QStringLiteral("Disk full");
    case err::InputPastEndOfFile: return QStringLiteral("Input past end of file");
    case err::BadRecordNumber: return QStringLiteral("Bad record number");
    case err::TooManyFiles: return QStringLiteral("Too many files");
    case err::PermissionDenied: return QStringLiteral("Permission denied");
    case err::PathFileAccessError: return QStringLiteral("Path/File access error");
    case err::PathNotFound: return QStringLiteral("Path not found");
    case err::InvalidData: return QStringLiteral("Invalid property value");
    case err::CancelError: return QStringLiteral("Cancel was selected.");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

QString supportEmail() { return QStringLiteral("support@korvath.example"); }
QString supportWebsite() { return QStringLiteral("https://www.korvath.example/"); }

QString& gLogFile()
{
    static QString path;
    return path;
}

bool zCreateLog(const QString& path, const QString& versionText)
{
    gLogFile() = path;
    const QString date = QLocale::system().toString(QDate::currentDate(), QStringLiteral("dddd, MMMM dd, yyyy"));
    const QByteArray line = toCp1252(QStringLiteral("Logging initialized for The Korvath v") + versionText
                                     + QStringLiteral(" on ") + date + QStringLiteral("\r\n"));
    // The earlier run's log is overwritten in place and then cut to the new
    // header. Emptying the file first would make the file system write it
    // out at once when it is closed, which costs start-up more than the
    // rest of the log's work.
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) {
        if (f.write(line) == line.size() && f.resize(line.size()))
            return true;
        f.resize(0); // no earlier run's entries under a broken header
        return false;
    }
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(line) == line.size();
}

void zWriteLog(const QString& entry)
{
    const QString& path = gLogFile();
    if (!path.isEmpty()) {
        QFile f(path);
        // A log that cannot be written is passed over: logging never fails
        // the operation that logs.
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(toCp1252(entry + QStringLiteral("\r\n")));
    }
    zDoEvents();
}

QString zErrorReportText(const QString& sFunction, const ErrorInfo& e)
{
    return QStringLiteral("A problem has occurred. Your application may now be unstable. "
                          "Please contact Drennick by sending email ")
        + QStringLiteral("to: ") + supportEmail()
        + QStringLiteral(". Please include the following information:")
        + QStringLiteral("\r\n\r\n")
        + QStringLiteral("\tFunction: ") + sFunction + QStringLiteral("\r\n")
        + QStringLiteral("\tError Number: ") + QString::number(e.number) + QStringLiteral("\r\n")
        + QStringLiteral("\tError Description: ") + e.description;
}

void zHandleError(const QString& sFunction, int16_t bShow, int16_t bLog, const ErrorInfo& e)
{
    const QString text = zErrorReportText(sFunction, e);
    if (bShow == -1)
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Error"), text);
    if (bLog == -1)
        zWriteLog(text);
}

} // namespace korvath
