#pragma once
// The error report and the log file.
#include <QString>
#include <cstdint>
#include <optional>

struct stat;

namespace korvath {

// Run-time error numbers the program reports, with their descriptions.
namespace err {
constexpr int32_t Overflow = 6;
constexpr int32_t OutOfMemory = 7;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t BadFileNameOrNumber = 52;
constexpr int32_t FileNotFound = 53;
constexpr int32_t BadFileMode = 54;
constexpr int32_t FileAlreadyOpen = 55;
constexpr int32_t DeviceIOError = 57;
constexpr int32_t FileAlreadyExists = 58;
constexpr int32_t DiskFull = 61;
constexpr int32_t InputPastEndOfFile = 62;
constexpr int32_t BadRecordNumber = 63;
constexpr int32_t TooManyFiles = 67;
constexpr int32_t PermissionDenied = 70;
constexpr int32_t PathFileAccessError = 75;
constexpr int32_t PathNotFound = 76;
constexpr int32_t InvalidData = 380; // invalid property value / bad data in a file
constexpr int32_t CancelError = 32755;
} // namespace err

QString errorDescription(int32_t number);

// What the text of a refusal (zRefusalText) is made of, but for what the
// refused command did not do: kept with a failure whose explanation the one
// writer made (it does not know which command it writes for), so that the
// command tells it with what it did not do (zExplainRefusal).
struct RefusalParts {
    QString path;
    QString action;
    QString why;
    QString unchanged;
};

// The failure an operation is reporting: a number and a one-line description.
struct ErrorInfo {
    int32_t number = 0;
    QString description;
    // Where the failure is one the user can understand and act on (a shared
    // folder that does not let this user replace the file), what to tell
    // them, in place of the problem report.
    QString explanation;
    // Where explanation is a refusal the writer made (zSetRefusal), its
    // parts: the command that meets it tells it with what it did not do.
    std::optional<RefusalParts> refusal;
    // The platform's error (errno) behind a failure on a file, 0 where
    // there is none: it tells a refusal (zExplainRefusal) from a fault.
    int osError = 0;
    // A save that failed only after its new file had taken the file's place,
    // where the old one could not be put back (the disk did not confirm the
    // folder's change): the file holds what was saved, so this is not "Not
    // saved", and the previous version is kept where the explanation says.
    // A caller removes nothing of the previous version's then.
    bool savedUnconfirmed = false;
    ErrorInfo() = default;
    ErrorInfo(int32_t n) : number(n), description(errorDescription(n)) {}
    ErrorInfo(int32_t n, QString d) : number(n), description(std::move(d)) {}
};

// Support addresses named in reports and catalogue messages (one place).
QString supportEmail();
QString supportWebsite();

// Path of the log file; empty until set (start-up sets it first thing).
QString& gLogFile();

// Creates the log anew with its header line and keeps it locked until the
// next zCreateLog or the program's end. Where another running program holds
// the log at path, or the name holds anything this program may not take as
// its log (a symbolic link, a named pipe or other special file, a folder, a
// file with a second name, a file it may not open), the first usable
// numbered log beside it is taken instead ("Korvath-2.Log", up to
// kMaxLogs), so neither a running program's log nor a file a link leads to
// is ever written over; gLogFile() names the log taken. Answers false when
// no log can be written (gLogFile() then names none, or the log whose
// header could not be written); the program goes on without a log then.
inline constexpr int kMaxLogs = 99;
bool zCreateLog(const QString& path, const QString& versionText);

// Appends one entry and CR LF, opening and closing the file each time, then
// lets pending window events run. Never fails its caller. Writes only into
// a regular file at gLogFile(), never through a symbolic link and never
// waiting on a named pipe put there meanwhile.
void zWriteLog(const QString& entry);

// The report text for a failure of sFunction.
QString zErrorReportText(const QString& sFunction, const ErrorInfo& e);

// Shows (critical, "Error") when bShow is -1 and logs when bLog is -1. A
// failure with an explanation is told as zReportRefusal tells it ("Not
// saved"; "Saved, not confirmed" where the file holds what was saved,
// savedUnconfirmed).
void zHandleError(const QString& sFunction, int16_t bShow, int16_t bLog, const ErrorInfo& e);
inline void zHandleError(const QString& sFunction, const ErrorInfo& e)
{
    zHandleError(sFunction, -1, -1, e);
}

// Refusals: a command that a file or the disk refused and that changed
// nothing on disk is told as what it is, never as the problem report above,
// which is for faults of the program. The message says which file, why,
// what was not done and that the file is as it was, e.g. "'units.krd'
// cannot be saved in '/home/x': the disk is full. Nothing was saved; the
// file is as it was."

// What a refused command did not do, as its message says it: "Nothing was
// saved", "... imported", "... upgraded", "... opened".
enum class NotDone { Saved, Imported, Upgraded, Opened };

// The text of a refusal: "'<name>' cannot be <action> in '<folder>':
// <why>. Nothing was <notDone>", then "; the file is as it was." where
// unchanged is path, "; '<name of unchanged>' is as it was." where it is
// another file, or "." where it is empty (no file was there).
QString zRefusalText(const QString& path, const QString& action, const QString& why, NotDone notDone,
                     const QString& unchanged);

// Makes e a refusal of the parts given: e's explanation their text as a
// save's refusal tells it ("Nothing was saved"), kept with them, so that
// the command that meets it tells what it did not do (zExplainRefusal).
void zSetRefusal(ErrorInfo& e, RefusalParts parts);

// Why the file at path could not be written, as a refusal tells it ("the
// disk is full"), for the platform's error errnum; empty where the error is
// no refusal.
QString zRefusalReason(int errnum, const QString& path);

// Where e is a failure to write the file at path after which nothing
// changed on disk (the one writer's failures, a database lock that could
// not be taken), and its cause one the user can act on: the file read-only
// for them, the disk read-only or full, an error the disk reported. Gives
// e the explanation that tells it as a refusal ("'<name>' cannot be saved
// in '<folder>': the file is read-only for you. Nothing was saved; the
// file is as it was.", the last part only where a file is at path) and
// answers true. The file and folder named are those the save writes (a
// symbolic link on the way followed, see zReplacedFilePath): through a link
// to a folder, the folder itself. An explanation e has already stays, told
// with what notDone names where it is a refusal the writer made
// (zSetRefusal); any other failure is left as it is, for the problem
// report, and answers false.
bool zExplainRefusal(ErrorInfo& e, const QString& path, NotDone notDone);

// Why this user may not write the file at native, of status st, or 0 where
// they may: EACCES where it is read-only for them (it has no write bit at
// all, and a file made read-only is never replaced, not even by root; or
// this user may not write it), else what the write test met (EROFS: the
// disk it is on is read-only).
int zWriteRefusedFor(const QByteArray& native, const struct stat& st);

// Why the file at path could not be written, as the refusal e tells it:
// the reason the writer found (zSetRefusal) where it gave one, else as
// zRefusalReason tells e's platform error; empty where e is no refusal.
QString zRefusalWhy(const ErrorInfo& e, const QString& path);

// zExplainRefusal, then zHandleError.
void zHandleWriteFailure(const QString& sFunction, ErrorInfo e, const QString& path, NotDone notDone);

// Tells a refusal: e's explanation in a warning titled title when bShow is
// -1, and when bLog is -1 one log line that says the same, with the
// platform's error: "<sFunction> refused: <explanation> [<description>]".
void zReportRefusal(const QString& sFunction, const QString& title, const ErrorInfo& e, int16_t bShow = -1,
                    int16_t bLog = -1);

} // namespace korvath
