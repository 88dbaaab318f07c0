#include "loaders.h"

#include "catalogue.h"
#include "errorreport.h"
#include "fileerrors.h"
#include "filereaders.h"
#include "globals.h"
#include "numeric.h"
#include "prompt.h"
#include "utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace korvath {

QString gKrpPath;
QStringList gKrpFiles;
qint64 gWeaponsSize = 0, gNvlWpnsSize = 0, gArmorLocSize = 0, gIntLocSize = 0;
qint64 gLoadMax = 0;
qint64 gLoadPos = 0;

namespace {

// What tells the three catalogue loaders apart.
struct LoaderSpec {
    const char* reportName;
    const CatalogueKind& kind;
    const qint64& size;
    // Bytes taken off the file size before it is spread over the records
    // (the weapon loader has always used 5, the others the 49 head bytes).
    int headBytes;
    // The armor and internal loaders continue the bar where the last stopped.
    bool continuesBar;
    const char* notFoundText;
    const char* badHeaderText;
    const char* outOfDateText;
    const char* databaseWord; // "weapon", "armor", "internal structure"
};

const LoaderSpec kWeaponsLoader{
    "zLoadWeapons", catalogue::Weapons, gWeaponsSize, 5, false,
    "Unable to find the weapons database file. ",
    "Unable to certify weapon database file. ",
    "You weapon database is out of date. This program is looking for a database of version ",
    "weapon"};
const LoaderSpec kArmorLoader{
    "zLoadArmor", catalogue::Armor, gArmorLocSize, 49, true,
    "Unable to find the armor database file. ",
    "Unable to certify armor database file. ",
    "Your armor database is out of date. This program is looking for a database of version ",
    "armor"};
const LoaderSpec kInternalLoader{
    "zLoadInternal", catalogue::Internal, gIntLocSize, 49, true,
    "Unable to find the internal structure database file. ",
    "Unable to certify internal structure database file. ",
    "Your internal structure database is out of date. This program is looking for a database of version ",
    "internal structure"};

// A refusal is logged first, then shown.
void refuse(const QString& title, const QString& text)
{
    zWriteLog(text);
    prompt().message(UserPrompt::Icon::Critical, title, text);
}

// Moves the splash bar as the records come in. Positions are tenths of a
// byte; each is clamped to the bar's range, since the step arithmetic can
// carry it past the maximum.
class SplashSteps {
public:
    SplashSteps(const LoaderSpec& spec, int16_t upperBound, LoadProgress* bar) : bar_(bar)
    {
        const double lead = f32Quot(49, 10);
        start_ = std::nearbyint(spec.continuesBar ? lead + static_cast<double>(gLoadPos) : lead);
        step_ = std::nearbyint(f32Quot(static_cast<double>(spec.size - spec.headBytes), upperBound + 1.0));
        position_ = clamp(start_);
    }

    void afterRecord(int i)
    {
        position_ = clamp(start_ + f32Quot(static_cast<double>(i) * step_, 10));
        if (bar_)
            bar_->setLoadPosition(static_cast<int>(std::nearbyint(position_)));
        zDoEvents();
    }

    qint64 finalPosition() const { return static_cast<qint64>(std::nearbyint(position_)); }

private:
    static double clamp(double p) { return std::clamp(p, 0.0, static_cast<double>(std::max<qint64>(gLoadMax, 0))); }

    LoadProgress* bar_;
    double start_ = 0;
    double step_ = 0;
    double position_ = 0;
};

template <typename Rec>
std::optional<int16_t> loadCatalogue(const LoaderSpec& spec, std::vector<Rec>& table, LoadProgress* bar)
{
    const QString name = QString::fromLatin1(spec.reportName);
    const QString closing = QStringLiteral("Please goto the Drennick website at ") + supportWebsite()
        + QStringLiteral(" to get a new ") + QLatin1String(spec.databaseWord) + QStringLiteral(" database.");

    const QString path = zFindIgnoringCase(programDir(), QString::fromLatin1(spec.kind.fileName));
    // An installed copy whose folder this user may not read: no new
    // catalogue from the website would help, the folder's permissions would.
    if (const QString refused = programDataFolderRefused(); path.isEmpty() && !refused.isEmpty()) {
        refuse(QStringLiteral("Unable to read folder"),
               QLatin1Char('\'') + QDir::toNativeSeparators(refused)
                   + QStringLiteral("' cannot be read: you may not read it. The program's catalogues and pictures "
                                    "are installed there; whoever installed the program can let every user read "
                                    "them (chmod -R a+rX)."));
        return kFalse;
    }
    if (path.isEmpty()) {
        refuse(QStringLiteral("Unable to find file"), QLatin1String(spec.notFoundText) + closing);
        return kFalse;
    }

    // The file is mapped, not read: the reader looks only at bytes it has
    // checked, and every count is checked against the file's size before
    // anything is allocated.
    MappedFile file;
    ErrorInfo openError;
    if (!file.open(path, &openError)) {
        zHandleError(name, openError);
        return std::nullopt;
    }
    BinReader r(file.bytes());
    // A refusal of the file's contents names the file and what is wrong:
    // data that ends too soon, or a value no writer makes.
    auto damaged = [&](const QString& what) {
        const int32_t n = r.cut() || r.ok() ? err::InputPastEndOfFile : err::InvalidData;
        zHandleError(name, zDamagedFileError(n, path, what));
        return std::nullopt;
    };

    const std::optional<CatalogueHead> head = readCatalogueHead(r, spec.kind.headerWidth);
    if (!head)
        return damaged(QStringLiteral("header"));
    if (head->header != QLatin1String(spec.kind.header)) {
        refuse(QStringLiteral("Unable to certify file"), QLatin1String(spec.badHeaderText) + closing);
        return kFalse;
    }
    // The version is tested before the upper bound is needed: a file that
    // ends after a wrong version is out of date rather than damaged.
    if (r.data().size() < spec.kind.headerWidth + 2) // the version is cut off
        return damaged(QStringLiteral("version"));
    if (head->version != spec.kind.version) {
        refuse(QStringLiteral("Wrong file version"),
               QLatin1String(spec.outOfDateText) + QString::number(spec.kind.version)
                   + QStringLiteral(" but your database is of version ") + QString::number(head->version)
                   + QStringLiteral(". ") + closing);
        return kFalse;
    }
    if (!r.ok()) // the upper bound is cut off
        return damaged(QStringLiteral("record count"));

    // From here the old table is gone; a failure leaves it empty rather than
    // half filled.
    table.clear();
    if (head->upperBound < 0) {
        zHandleError(name, zDamagedFileError(err::SubscriptOutOfRange, path,
                                             QStringLiteral("record count %1").arg(head->upperBound + 1)));
        return std::nullopt;
    }
    SplashSteps steps(spec, head->upperBound, bar);
    std::vector<Rec> records;
    int read = 0;
    if (!readCatalogueRecords(r, head->upperBound, records, [&](int i) {
            read = i + 1;
            steps.afterRecord(i);
        }))
        return damaged(QStringLiteral("record %1 of %2").arg(read).arg(head->upperBound + 1));
    // Bytes after the last record (left by an older writer) are passed over;
    // the next write of the catalogue drops them.
    if (r.remaining() > 0)
        zWriteLog(name + QStringLiteral(": '") + QDir::toNativeSeparators(path)
                  + QStringLiteral("' has %1 bytes after its last record; the next write drops them.")
                        .arg(r.remaining()));
    table = std::move(records);
    gLoadPos = steps.finalPosition();
    if (bar)
        bar->endLoadStep(static_cast<int>(gLoadPos));
    return kTrue;
}

qint64 catalogueSize(const char* fileName)
{
    const QString path = zFindIgnoringCase(programDir(), QString::fromLatin1(fileName));
    return zFileExists(path) ? QFileInfo(path).size() : 0;
}

} // namespace

void zCalcLoadSize()
{
    gWeaponsSize = catalogueSize(catalogue::Weapons.fileName);
    gNvlWpnsSize = catalogueSize(catalogue::NavalWeapons.fileName);
    gArmorLocSize = catalogueSize(catalogue::Armor.fileName);
    gIntLocSize = catalogueSize(catalogue::Internal.fileName);
    const qint64 sum = gWeaponsSize + gNvlWpnsSize + gArmorLocSize + gIntLocSize;
    gLoadMax = static_cast<qint64>(std::nearbyint(static_cast<double>(sum) / 10.0));
}

std::optional<int16_t> zLoadWeapons(LoadProgress* bar) { return loadCatalogue(kWeaponsLoader, gWeapons, bar); }
std::optional<int16_t> zLoadArmor(LoadProgress* bar) { return loadCatalogue(kArmorLoader, gArmorLoc, bar); }
std::optional<int16_t> zLoadInternal(LoadProgress* bar) { return loadCatalogue(kInternalLoader, gIntLoc, bar); }

int16_t zCheckFiles()
{
    gKrpPath = QDir(programDir()).filePath(QStringLiteral("krp")) + QLatin1Char('/');
    gKrpFiles = {
        QStringLiteral("ad002"), QStringLiteral("ad003"), QStringLiteral("ad004"), QStringLiteral("ad011"),
        QStringLiteral("ad021"), QStringLiteral("ad031"), QStringLiteral("ad111"), QStringLiteral("ad121"),
        QStringLiteral("ad131"), QStringLiteral("ad211"), QStringLiteral("ad221"), QStringLiteral("ad231"),
        QStringLiteral("ahw001"), QStringLiteral("alg001"), QStringLiteral("alg002"), QStringLiteral("avl001"),
        QStringLiteral("crt001"), QStringLiteral("crt002"), QStringLiteral("dt001"), QStringLiteral("dt002"),
        QStringLiteral("dt011"), QStringLiteral("dt012"), QStringLiteral("dt003"), QStringLiteral("lgmn001"),
    };

    const QString dir = zFindIgnoringCase(programDir(), QStringLiteral("krp"), QDir::Dirs);
    if (dir.isEmpty()) {
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Missing KRP directory"),
                         QStringLiteral("Unable to locate the KRP directory. This directory needs to exist "
                                        "and contain the *.KRP printing resource files."));
        return kFalse;
    }
    gKrpPath = dir + QLatin1Char('/');
    const QFileInfo di(dir);
    if (!di.isReadable() || !di.isExecutable()) {
        zHandleError(QStringLiteral("zCheckFiles"), ErrorInfo(err::PermissionDenied));
        return kFalse;
    }

    QSet<QString> present;
    for (const QString& e : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        present.insert(e.toLower());
    QStringList missing;
    for (const QString& base : std::as_const(gKrpFiles)) {
        const QString file = base + QStringLiteral(".krp");
        if (!present.contains(file))
            missing << file;
    }
    if (missing.isEmpty())
        return kTrue;

    QString text = QStringLiteral("Some of the needed printing resource files could not be located. Please make "
                                  "sure all *.KRP file are in the KRP directory before The Korvath is started.")
        + QStringLiteral("\r\nThe following is a list of all the missing files:\r\n\r\n");
    for (const QString& file : std::as_const(missing))
        text += QLatin1Char('\t') + file + QStringLiteral("\r\n");
    prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Missing KRP files"), text);
    return kFalse;
}

} // namespace korvath
