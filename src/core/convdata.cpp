#include "convdata.h"

#include "catalogue.h"
#include "errorreport.h"
#include "filereaders.h"
#include "globals.h"
#include "prompt.h"
#include "utilities.h"


#include <QDir>

#include <vector>

namespace korvath {
namespace {

QString getNewTableText()
{
    return QStringLiteral(" You will need to get a new conversion database from Drennick. Please go to the Drennick "
                          "web site at ")
        + supportWebsite() + QStringLiteral(" or send an email message to ") + supportEmail() + QLatin1Char('.');
}

void refuse(const QString& title, const QString& text)
{
    prompt().message(UserPrompt::Icon::Critical, title, text);
}

// The shots in an item or entry name: the text between its first "(" and
// its last character, a positive whole number; 0 when it is none.
int shotsIn(QStringView name)
{
    const qsizetype open = name.indexOf(QLatin1Char('('));
    if (open < 0 || name.size() - open < 2)
        return 0;
    bool ok = false;
    const int shots = name.sliced(open + 1, name.size() - open - 2).toInt(&ok);
    return ok && shots > 0 && shots <= INT16_MAX ? shots : 0;
}

// The first ammunition entry of the item's stem; nullptr when none.
const ConvRec* findAmmoEntry(QStringView item)
{
    const qsizetype open = item.indexOf(QLatin1Char('('));
    return open < 0 ? nullptr : gConvData.findAmmo(item.first(open));
}

int16_t weaponNumber(const ConvRec& c) { return static_cast<int16_t>(c.WeaponId - 1); }

} // namespace

bool TLoadConversionData()
{
    const QString path = zFindIgnoringCase(programDir(), QString::fromLatin1(catalogue::Conversion.fileName));
    if (path.isEmpty()) {
        refuse(QStringLiteral("Unable to find file"),
               QStringLiteral("Unable to find V2 conversion database.") + getNewTableText());
        return false;
    }
    // The file is mapped, not read: every count is checked against its size
    // before anything is allocated.
    MappedFile file;
    ErrorInfo openError;
    if (!file.open(path, &openError)) {
        zHandleError(QStringLiteral("TLoadConversionData"), openError);
        return false;
    }
    BinReader r(file.bytes());

    // The header is tested first, then the version, each before the next
    // value is needed.
    const std::optional<CatalogueHead> head = readCatalogueHead(r, catalogue::Conversion.headerWidth);
    if (head && head->header != QLatin1String(catalogue::Conversion.header)) {
        refuse(QStringLiteral("Unable to certify file"),
               QStringLiteral("Unable to certify the V2 conversion database.") + getNewTableText());
        return false;
    }
    // A refusal of the contents names the file.
    const auto damaged = [&path](int32_t number) {
        zHandleError(QStringLiteral("TLoadConversionData"),
                     ErrorInfo(number, errorDescription(number) + QStringLiteral(" in '")
                                           + QDir::toNativeSeparators(path) + QLatin1Char('\'')));
        return false;
    };
    if (!head || r.data().size() < catalogue::Conversion.headerWidth + 2)
        return damaged(err::InputPastEndOfFile);
    const int16_t version = head->version;
    if (version != catalogue::Conversion.version) {
        refuse(QStringLiteral("Unable to certify file"),
               QStringLiteral("Unable to certify the V2 conversion database since your file is of the wrong version "
                              "number. This EXE is looking for a file of version ")
                   + QString::number(catalogue::Conversion.version) + QStringLiteral(" but your file is a version ")
                   + QString::number(version) + QStringLiteral(".") + getNewTableText());
        return false;
    }
    std::vector<ConvRec> table;
    if (!head || head->upperBound < 0 || !readCatalogueRecords(r, head->upperBound, table))
        return damaged(head && head->upperBound < -1 ? err::SubscriptOutOfRange : err::InputPastEndOfFile);
    // Bytes after the last record are passed over, as for every catalogue.
    if (r.remaining() > 0)
        zWriteLog(QStringLiteral("TLoadConversionData: '") + QDir::toNativeSeparators(path)
                  + QStringLiteral("' has %1 bytes after its last record; the next write drops them.").arg(r.remaining()));
    gConvData = std::move(table);
    return true;
}

int16_t zFindConvWeapon(QStringView name)
{
    const ConvRec* c = gConvData.find(name);
    return c ? weaponNumber(*c) : int16_t(-1);
}

int16_t zFindConvAmmo(QStringView item)
{
    const ConvRec* c = findAmmoEntry(item);
    return c ? weaponNumber(*c) : int16_t(-1);
}

int16_t zConvAmmoTons(QStringView item)
{
    const ConvRec* c = findAmmoEntry(item);
    if (!c)
        return -1;
    const int shots = shotsIn(item);
    const int perTon = shotsIn(c->Name);
    if (shots <= 0 || perTon <= 0)
        return -1;
    return static_cast<int16_t>((shots + perTon - 1) / perTon);
}

// The same lookups for a QString, and so for Latin-1 text, which converts to one.
int16_t zFindConvWeapon(const QString& name) { return zFindConvWeapon(QStringView(name)); }
int16_t zFindConvAmmo(const QString& item) { return zFindConvAmmo(QStringView(item)); }
int16_t zConvAmmoTons(const QString& item) { return zConvAmmoTons(QStringView(item)); }

} // namespace korvath
