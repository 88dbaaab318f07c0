/*
 * Reads developer options from parm.txt beside the program and offers small file look-ups and text
 * splitters. zCheckParm opens the file with zOpenForReading, reads a capped head of it, and
 * converts each line through readerBuffer and fromCp1252 before comparing. zFindIgnoringCase tries
 * the exact path before it lists the folder. zGetWord and zCountWords trim blanks with zTrimBlanks
 * first. Only zCheckParm and zCountWords report problems through zHandleError, and nothing is kept
 * between calls.
 */
#include "utilities.h"

#include "cp1252.h"
#include "errorreport.h"
#include "filereaders.h"
#include "globals.h"
#include "numeric.h"
#include "prompt.h"
#include "readerbuffer.h"

#include <QFile>
#include <QFileInfo>

namespace korvath {

bool zCheckParm(const QString& option)
{
    const QString path = QDir(programDir()).filePath(QStringLiteral("parm.txt"));
    // A missing file gives false silently; only a file that exists but cannot be opened leaves a
    // line in the log.
    if (!zFileExists(path))
        return false;
    // Opened without waiting: a parm.txt that is a named pipe or a device is
    // refused at once, with a line in the log naming it.
    QFile f;
    ErrorInfo error;
    if (!zOpenForReading(f, path, &error)) {
        zHandleError(QStringLiteral("zCheckParm"), 0, -1, error);
        return false;
    }
    // The options file is a few short lines: only its head is read, a piece
    // at a time, so that a huge or damaged file costs start-up nothing.
    qint64 left = kParmReadBytes;
    bool skipping = false; // inside a line longer than kParmLineChars
    while (left > 1 && !f.atEnd()) {
        // The read cap leaves room beyond kParmLineChars for the CR and LF, so a line of exactly
        // kParmLineChars characters still arrives whole.
        QByteArray line = f.readLine(std::min<qint64>(left, kParmLineChars + 3));
        if (line.isEmpty())
            break;
        left -= line.size();
        const bool ended = line.endsWith('\n');
        if (skipping) { // the rest of a line longer than the cap
            skipping = !ended;
            continue;
        }
        // A piece without a line feed that is not at the file's end was cut by the cap; the rest
        // of that line is skipped. A last line without a line feed is still compared.
        if (!ended && !f.atEnd()) { // longer than the cap: passed over whole
            skipping = true;
            continue;
        }
        if (ended)
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        line = readerBuffer(std::move(line));
        // For example, the line "Debug\r\n" becomes "Debug" and matches the option "debug".
        if (line.size() <= kParmLineChars && fromCp1252(line).compare(option, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool zFileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

QString zFindIgnoringCase(const QString& dir, const QString& name, QDir::Filters filters)
{
    if (name.isEmpty())
        return {};
    const QDir d(dir);
    // The exact name is the preferred answer, and one look-up finds it
    // without reading the whole directory.
    const QFileInfo exact(d.filePath(name));
    // A name holding a slash, "." or ".." skips this shortcut; the listing below excludes dot
    // entries and holds no slashes, so such a name is never found.
    if (!name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..")
        && ((filters.testFlag(QDir::Files) && exact.isFile()) || (filters.testFlag(QDir::Dirs) && exact.isDir())))
        return exact.filePath();
    if (!d.exists())
        return {};
    const QStringList entries = d.entryList(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // An exact entry wins over its case variants; otherwise the first case-insensitive match in
    // name order is taken.
    if (entries.contains(name))
        return d.filePath(name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return d.filePath(e);
    return {};
}

QString zGetFileFromPath(const QString& path)
{
    // For example, "dir\\sub/file.txt" cuts at the '/' and gives "file.txt"; "file.txt" alone
    // gives an empty text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < 0)
        return {};
    return path.mid(cut + 1);
}

QString zReplace(const QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return text;
    QString s = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(find, from);
        if (at < 0)
            break;
        s.replace(at, find.size(), replacement);
        // For example, zReplace("aa", "a", "aa") gives "aaaa" and ends.
        from = at + replacement.size();
    }
    return s;
}

QString zTrimBlanks(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && text.at(e - 1) == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

int16_t zCountWords(const QString& text, const QString& delimiter)
{
    try {
        const QString s = zTrimBlanks(text);
        if (s.isEmpty() || delimiter.isEmpty())
            return 0;
        long long count = 0;
        qsizetype at = s.indexOf(delimiter);
        while (at >= 0) {
            ++count;
            // Hits may overlap: with the delimiter "--", "a---b" counts 2. A count beyond int16_t
            // makes ck16 throw, which is reported and gives 0.
            at = s.indexOf(delimiter, at + 1);
        }
        return ck16(count);
    } catch (const RangeError&) {
        zHandleError(QStringLiteral("zCountWords"), kFalse, kTrue, ErrorInfo(err::Overflow));
        return 0;
    }
}

QString zGetWord(int16_t index, const QString& text, const QString& delimiter)
{
    const QString s = zTrimBlanks(text);
    const QString invalid = QStringLiteral("Word index(") + QString::number(index)
        + QStringLiteral(") is invalid for string '") + s + QStringLiteral("'");
    if (delimiter.isEmpty())
        return index == 0 ? s : invalid;
    if (index == 0) {
        const qsizetype at = s.indexOf(delimiter);
        return zTrimBlanks(at < 0 ? s : s.left(at));
    }
    if (index < 0 || !s.contains(delimiter))
        return invalid;
    QString rest = s;
    // Each pass drops one word and trims the rest: zGetWord(1, "a, b, c") gives "b", and
    // zGetWord(2, "a,b") runs out on its second pass and gives the invalid text.
    for (int i = 0; i <= index; ++i) {
        const qsizetype at = rest.indexOf(delimiter);
        if (at < 0)
            return i == index ? zTrimBlanks(rest) : invalid;
        if (i == index)
            return zTrimBlanks(rest.left(at));
        rest = zTrimBlanks(rest.mid(at + delimiter.size()));
    }
    return invalid;
}

QString zGetCSVField(int16_t index, const QString& line)
{
    QString s = line;
    // For example, zGetCSVField(1, "x,\"y\",z") gives "y". A negative index skips the loop and
    // gives the whole line without its quotes.
    for (int i = 0; i <= index; ++i) {
        const qsizetype at = s.indexOf(QLatin1Char(','));
        if (at < 0)
            continue;
        s = i == index ? s.left(at) : s.mid(at + 1);
    }
    return zReplace(s, QStringLiteral("\""), QString());
}

void zNotImplemented()
{
    prompt().message(UserPrompt::Icon::Information, QStringLiteral("Not Implemented"),
                     QStringLiteral("This feature is not yet implemented."));
}

} // namespace korvath
