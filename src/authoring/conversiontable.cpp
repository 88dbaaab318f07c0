/*
 * Turns two developer sources into files in the program directory: a tab-separated
 * name-to-WeaponId list becomes the conversion catalogue, and an older comma-separated weapons
 * list becomes wpnold.dat. Each command maps the whole source and parses it in memory through
 * SourceLines. It fails without writing on the first bad or overlong line, then writes through
 * zWriteFileAtomically and shows a notice. Open and write failures are reported under the
 * command's operation name by readSource and writeProgramFile, so callers only return false.
 */
#include "authoring/conversiontable.h"

#include "authoring/sourcelines.h"
#include "database/krdfile.h"

#include "core/cp1252.h"
#include "core/errorreport.h"
#include "core/filereaders.h"
#include "core/prompt.h"
#include "core/utilities.h"
#include "core/version.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cmath>

namespace korvath::authoring {
namespace {

bool readSource(const QString& path, const QString& operation, MappedFile& file)
{
    ErrorInfo error;
    if (!file.open(path, &error)) {
        zHandleError(operation, error);
        return false;
    }
    return true;
}

// The target is replaced only by a complete write; on failure the error is reported and the old
// file kept.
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
    SourceLines lines(source);
    // Clears records so a refused source carries no partial table; badLine is the number
    // SourceLines reports at the point of refusal.
    const auto refuse = [&](const QString& problem) {
        out.badLine = lines.number();
        out.problem = problem;
        out.records.clear();
        return out;
    };
    QString line;
    while (lines.next(&line)) {
        const QStringList columns = zTrimBlanks(line).split(QLatin1Char('\t'));
        if (columns.size() < 2)
            return refuse(QStringLiteral("no second column"));
        bool ok = false;
        // QLocale::c() reads '.' as the decimal point whatever the user's locale; nearbyint rounds
        // half to even, so "2.5" gives 2 and "3.5" gives 4.
        const double id = std::nearbyint(QLocale::c().toDouble(zTrimBlanks(columns.at(1)), &ok));
        // The range test is negated so that a NaN, which fails every comparison, is refused along
        // with infinities and values beyond 16 bits.
        if (!ok || !(id >= INT16_MIN && id <= INT16_MAX))
            return refuse(QStringLiteral("the second column is not a 16-bit whole number: '%1'").arg(columns.at(1)));
        out.records.push_back(ConvRec{zTrimBlanks(columns.at(0)), static_cast<int16_t>(id)});
        // Checked after the push, so the 32768th entry is kept and the 32769th line is refused.
        if (out.records.size() > size_t(INT16_MAX) + 1)
            return refuse(QStringLiteral("the table holds at most %1 entries").arg(INT16_MAX + 1));
    }
    // An overlong line also ends the loop; tooLong() tells it apart from a plain end so that it is
    // refused rather than silently ending the table.
    if (lines.tooLong())
        return refuse(SourceLines::tooLongProblem());
    // A source with no lines gives one default entry, so the catalogue is never written empty.
    if (out.records.empty())
        out.records.push_back(ConvRec{});
    out.ok = true;
    return out;
}

bool createConversionTable(const QString& programDirectory, const QString& sourcePath)
{
    const QString op = QStringLiteral("ConversionTableCreation");
    MappedFile source;
    if (!readSource(sourcePath, op, source))
        return false;
    const ConversionSource parsed = parseConversionSource(source.bytes());
    if (!parsed.ok) {
        zHandleError(op, ErrorInfo(err::TypeMismatch, QStringLiteral("Line %1 of '%2': %3")
                                                          .arg(parsed.badLine)
                                                          .arg(QDir::toNativeSeparators(sourcePath), parsed.problem)));
        return false;
    }
    // Written only after every line passed, so a bad line leaves the old file in place.
    if (!writeProgramFile(programDirectory, QString::fromLatin1(catalogue::Conversion.fileName),
                          writeCatalogue(catalogue::Conversion, parsed.records), op))
        return false;
    done(QStringLiteral("Conversion file created..."));
    return true;
}

QStringList oldWeaponLines(const QByteArray& source, int* tooLongLine)
{
    QStringList out;
    SourceLines lines(source);
    QString line;
    // The heading is dropped unread; on an empty source both calls simply find no line.
    lines.next(&line); // the heading
    while (lines.next(&line)) {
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
        // Each ';'-separated piece gives one ammunition line, an empty piece between two
        // semicolons included; only an empty remainder after the last is skipped. For SRM with
        // shots 20, the kinds "Normal;Inferno" give "SRM ammo (20),SRM Ammo" and "SRM ammo -
        // Inferno (20),SRM Ammo - Inferno".
        QString rest = kinds;
        while (rest.contains(QLatin1Char(';'))) {
            const qsizetype cut = rest.indexOf(QLatin1Char(';'));
            ammoLine(rest.left(cut));
            rest = rest.mid(cut + 1);
        }
        if (!rest.isEmpty())
            ammoLine(rest);
    }
    if (tooLongLine)
        *tooLongLine = lines.tooLong() ? lines.number() : 0;
    return out;
}

bool importOldWeapons(const QString& programDirectory, const QString& sourcePath)
{
    const QString op = QStringLiteral("ImportOldWeapons");
    MappedFile source;
    if (!readSource(sourcePath, op, source))
        return false;
    int tooLong = 0;
    const QStringList lines = oldWeaponLines(source.bytes(), &tooLong);
    // Any overlong line fails the command, so wpnold.dat is never written from part of the list.
    if (tooLong) {
        zHandleError(op, ErrorInfo(err::TypeMismatch, QStringLiteral("Line %1 of '%2': %3")
                                                          .arg(tooLong)
                                                          .arg(QDir::toNativeSeparators(sourcePath),
                                                               SourceLines::tooLongProblem())));
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toCp1252(line) + "\r\n";
    if (!writeProgramFile(programDirectory, QStringLiteral("wpnold.dat"), bytes, op))
        return false;
    done(QStringLiteral("Done"));
    return true;
}

} // namespace korvath::authoring
