#include "authoring/conversiontable.h"

#include "database/krdfile.h"

#include "core/cp1252.h"
#include "core/errorreport.h"
#include "core/prompt.h"
#include "core/utilities.h"
#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cmath>

namespace korvath::authoring {
namespace {

// The lines of a text file: CR LF (or a lone LF) ends a line; the empty
// text after the last line end is no line.
QStringList sourceLines(const QByteArray& source)
{
    QStringList lines;
    for (QByteArray line : source.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines << fromCp1252(line);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool readSource(const QString& path, const QString& operation, QByteArray* out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        zHandleError(operation, ErrorInfo(err::PathFileAccessError, f.errorString() + QStringLiteral(" ('")
                                                                         + QDir::toNativeSeparators(path)
                                                                         + QStringLiteral("')")));
        return false;
    }
    *out = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        zHandleError(operation, ErrorInfo(err::DeviceIOError, f.errorString()));
        return false;
    }
    return true;
}

bool writeProgramFile(const QString& programDirectory, const QString& name, const QByteArray& bytes,
                      const QString& operation)
{
    ErrorInfo error;
    if (!zWriteFileAtomically(QDir(programDirectory).filePath(name), bytes, &error)) {
        zHandleError(operation, error);
        return false;
    }
    return true;
}

void done(const QString& text)
{
    prompt().message(UserPrompt::Icon::None, appTitle(), text);
}

} // namespace

ConversionSource parseConversionSource(const QByteArray& source)
{
    ConversionSource out;
    const QStringList lines = sourceLines(source);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList columns = zTrimBlanks(lines.at(i)).split(QLatin1Char('\t'));
        const auto refuse = [&](const QString& problem) {
            out.badLine = static_cast<int>(i + 1);
            out.problem = problem;
            out.records.clear();
            return out;
        };
        if (columns.size() < 2)
            return refuse(QStringLiteral("no second column"));
        bool ok = false;
        const double id = std::nearbyint(QLocale::c().toDouble(zTrimBlanks(columns.at(1)), &ok));
        if (!ok || !(id >= INT16_MIN && id <= INT16_MAX))
            return refuse(QStringLiteral("the second column is not a 16-bit whole number: '%1'").arg(columns.at(1)));
        out.records.push_back(ConvRec{zTrimBlanks(columns.at(0)), static_cast<int16_t>(id)});
    }
    if (out.records.empty())
        out.records.push_back(ConvRec{});
    out.ok = true;
    return out;
}

bool createConversionTable(const QString& programDirectory, const QString& sourcePath)
{
    const QString op = QStringLiteral("ConversionTableCreation");
    QByteArray source;
    if (!readSource(sourcePath, op, &source))
        return false;
    const ConversionSource parsed = parseConversionSource(source);
    if (!parsed.ok) {
        zHandleError(op, ErrorInfo(err::TypeMismatch, QStringLiteral("Line %1 of '%2': %3")
                                                          .arg(parsed.badLine)
                                                          .arg(QDir::toNativeSeparators(sourcePath), parsed.problem)));
        return false;
    }
    if (!writeProgramFile(programDirectory, QString::fromLatin1(catalogue::Conversion.fileName),
                          writeCatalogue(catalogue::Conversion, parsed.records), op))
        return false;
    done(QStringLiteral("Conversion file created..."));
    return true;
}

QStringList oldWeaponLines(const QByteArray& source)
{
    QStringList out;
    QStringList lines = sourceLines(source);
    if (!lines.isEmpty())
        lines.removeFirst(); // the heading
    for (const QString& line : std::as_const(lines)) {
        const QString name = zGetCSVField(1, line);
        const QString shots = zGetCSVField(11, line);
        const QString kinds = zGetCSVField(14, line);
        const auto ammoLine = [&](const QString& kind) {
            if (kind == QLatin1String("Normal") || kind == QLatin1String("Torpedo")) {
                out << name + QStringLiteral(" ammo (") + shots + QStringLiteral("),") + name + QStringLiteral(" Ammo");
                return;
            }
            // A kind with its short form in parentheses ("Alpha (A)") loses
            // the last three characters; a shorter one leaves nothing.
            const QString variant = kind.endsWith(QLatin1Char(')')) ? kind.left(std::max<qsizetype>(kind.size() - 3, 0))
                                                                     : kind;
            out << name + QStringLiteral(" ammo - ") + variant + QStringLiteral(" (") + shots + QStringLiteral("),")
                    + name + QStringLiteral(" Ammo - ") + variant;
        };
        out << name + QLatin1Char(',') + name;
        QString rest = kinds;
        while (rest.contains(QLatin1Char(';'))) {
            const qsizetype cut = rest.indexOf(QLatin1Char(';'));
            ammoLine(rest.left(cut));
            rest = rest.mid(cut + 1);
        }
        if (!rest.isEmpty())
            ammoLine(rest);
    }
    return out;
}

bool importOldWeapons(const QString& programDirectory, const QString& sourcePath)
{
    const QString op = QStringLiteral("ImportOldWeapons");
    QByteArray source;
    if (!readSource(sourcePath, op, &source))
        return false;
    QByteArray bytes;
    for (const QString& line : oldWeaponLines(source))
        bytes += toCp1252(line) + "\r\n";
    if (!writeProgramFile(programDirectory, QStringLiteral("wpnold.dat"), bytes, op))
        return false;
    done(QStringLiteral("Done"));
    return true;
}

} // namespace korvath::authoring
