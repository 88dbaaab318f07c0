#include "legacy/importv2.h"

#include "database/databasecodec.h"

#include "fighter/editorrules.h"
#include "fighter/fightercrit.h"
#include "vehicle/editorrules.h"
#include "vehicle/vehicleerror.h"
#include "vehicle/vehiclerecordfields.h"

#include "core/convdata.h"
#include "core/errorreport.h"
#include "core/fileerrors.h"
#include "core/fileio.h"
#include "core/filereaders.h"
#include "core/globals.h"
#include "core/indicators.h"
#include "core/itemindex.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "core/userfiles.h"
#include "core/utilities.h"
#include "core/version.h"
#include "core/work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace korvath::legacy {
namespace {

const QString kReadStage = QStringLiteral("OpenV2DB");
const QString kConvertStage = QStringLiteral("ConvertV2DB");
const QString kSaveStage = QStringLiteral("SaveV2DB");

constexpr int16_t kUnknownLocation = -2;
constexpr int16_t kAmmunition = 4; // the weapon category

// The part of a name that a unit's record holds: a line's name of up to
// 64 KiB is not kept whole in every converted unit.
static_assert(vehrec::kRecordNameWidth == kFighterNameChars);
QString storedName(const QString& name) { return name.left(vehrec::kRecordNameWidth); }
static_assert(ImportReport::kLoggedNameChars == vehrec::kRecordNameWidth);

const QString kLogPrefix = QStringLiteral("Open V2 Database: ");

// Ends the conversion when the user pressed Cancel: asked between the items
// of a unit, so that a line of thousands of items can be cancelled too.
void stopOnCancel()
{
    if (zProgressCancelled())
        throw ConversionCancelled{};
}

// The vehicle location of a location number of the older format.
int16_t vehicleLocation(int16_t number)
{
    switch (number) {
    case 0: return 0;        // front
    case 1: return vloc::MainTurret;
    case 2: return 1;        // left
    case 3: return 2;        // right
    case 4: return 3;        // rear
    case 5: return vloc::Body;
    default: return kUnknownLocation;
    }
}

// The fighter equipment location of a location number of the older format;
// 0 (nose) and 6 (internal) are already current codes.
int16_t fighterLocation(int16_t number)
{
    switch (number) {
    case 0: return ftrloc::Nose;
    case 1: return ftrloc::Nose;
    case 2: return ftrloc::LeftWing;
    case 3: return ftrloc::RightWing;
    case 4: return ftrloc::Rear;
    case 6: return ftrloc::Internal;
    default: return kUnknownLocation;
    }
}

// Thrown when the source is no longer the file the import began to read;
// detail tells where that showed, for the log.
struct SourceChanged {
    QString detail;
};
// Thrown when a unit's line could not be read again (the device failed);
// problem tells where and the system's reason, for the log.
struct SourceUnreadable {
    QString problem;
};
// Thrown when a converted unit could not be encoded (its report shown).
struct UnitNotWritten {};
// Thrown when the new file could not be written.
struct WriteFailed {};

using ImportedDatabase = DatabaseStreamWriter<Vehicle, Fighter>;

// The message of a source that changed during the import: a box of its
// own (nothing is unstable), and a line in the log.
void sourceChangedMessage(const QString& source, const QString& detail)
{
    const QString text = QStringLiteral("'%1' changed while it was being imported; nothing was written.")
                             .arg(QDir::toNativeSeparators(source));
    zWriteLog(kLogPrefix + text.chopped(1) + detail + QLatin1Char('.'));
    prompt().message(UserPrompt::Icon::Warning, QStringLiteral("Database changed"), text);
}

// A source that the disk failed to read, told as a refusal under stage:
// nothing was imported, and the target (where it is there) is as it was.
// error keeps the system's reason for the log.
void sourceUnreadableMessage(const QString& stage, const QString& source, const QString& target, ErrorInfo error)
{
    error.explanation = zRefusalText(source, QStringLiteral("read"), QStringLiteral("the disk reported an error"),
                                     NotDone::Imported, QFileInfo::exists(target) ? target : QString());
    zReportRefusal(stage, QStringLiteral("Not imported"), error);
}

// A failure to write the new database at target: the target is as it was.
void writeFailedMessage(const QString& target, const ErrorInfo& error)
{
    zHandleWriteFailure(kSaveStage, error, target, NotDone::Imported);
}

// The import stopped by the user before the new file took target's place:
// nothing is written. Stopped by the program's exit, what became of it is
// told should the exit not go through (a Cancel tells it by itself).
bool stoppedBeforeWriting(const QString& target)
{
    const QString name = QDir::toNativeSeparators(target);
    QString text = QFileInfo::exists(target)
        ? QStringLiteral("The import was stopped before the new database took the place of '%1'. Nothing was "
                         "imported; the file is as it was.")
              .arg(name)
        : QStringLiteral("The import was stopped before the new database '%1' was written. Nothing was imported.")
              .arg(name);
    if (!gOpenDBFile.isEmpty())
        text += QStringLiteral(" The database open is still '%1'.").arg(QDir::toNativeSeparators(gOpenDBFile));
    zTellWhatTheExitStopped(QStringLiteral("Open V2 Database"), text);
    return false;
}

// The reading stage in the progress dialog: its bar over the file's bytes,
// moved at every MiB of the file read and at its end; between these, at
// every line, Cancel is asked for.
VdtRead readWithProgress(QFile& in)
{
    constexpr int16_t kSteps = 100;
    constexpr int kPieceShift = 20; // a bar step at most every MiB
    const qint64 size = std::max<qint64>(in.size(), 1);
    zOpenProgress(QStringLiteral("Reading"), QStringLiteral("Reading old database..."), kSteps);
    qint64 shownPiece = -1;
    const VdtRead read = readVdt(in, [&](qint64 done) {
        if ((done >> kPieceShift) == shownPiece && done < size)
            return !zProgressCancelled();
        shownPiece = done >> kPieceShift;
        const auto step = static_cast<int16_t>(std::min<qint64>(done, size) * kSteps / size);
        return zUpdateProgress(QStringLiteral("Reading old database..."), step) != kFalse;
    });
    // A file read whole goes on to the conversion, whose stage takes the
    // dialog over as it stands: shown anew, it would close a menu the user
    // opened meanwhile (File -> Exit among them).
    if (read.outcome != VdtRead::Outcome::Ok)
        zCloseProgress();
    return read;
}

// The progress dialog over one kind of unit, each read again from the
// source when its turn comes; false once the user pressed Cancel. The bar
// moves at every thousandth of the units and at the last one; between
// these, at every unit, Cancel is asked for.
template <class Rec, class Convert, class ReadLine>
bool convertAll(const std::vector<VdtLine>& lines, const QString& info, const QString& stepInfo, ReadLine readLine,
                Convert convert)
{
    constexpr size_t kSteps = 1000;
    zOpenProgress(QStringLiteral("Converting"), info, static_cast<int16_t>(std::max<size_t>(lines.size(), 1)));
    for (size_t i = 0; i < lines.size(); ++i) {
        Rec rec;
        QString problem;
        bool changed = false;
        if (!readLine(lines[i], &rec, &problem, &changed)) {
            if (changed)
                throw SourceChanged{QStringLiteral(" (line %1 is no longer as it was read)").arg(lines[i].number)};
            throw SourceUnreadable{problem};
        }
        convert(rec);
        const bool step = i + 1 == lines.size() || (i + 1) * kSteps / lines.size() != i * kSteps / lines.size();
        if (step ? zUpdateProgress(stepInfo, static_cast<int16_t>(i + 1)) == kFalse : zProgressCancelled())
            return false;
    }
    return true;
}

// What a refusal of a line says first: "line 12, vehicle 'Name': ".
QString aboutLine(int line, const char* noun, const QString& name)
{
    return QStringLiteral("line %1, %2 '%3': ")
        .arg(QString::number(line), QLatin1String(noun), ImportReport::shortName(name));
}

// A line whose tonnage lies outside the range of its unit's type is
// refused: a unit's item slots and what it may carry follow its tonnage,
// and no unit of the game is heavier than the heaviest of its type.
void refuseTonnageOutside(int line, const char* noun, const QString& name, int16_t tonnage, int16_t minimum,
                          int16_t maximum)
{
    if (tonnage < minimum || tonnage > maximum)
        throw ConversionFailure{err::InvalidData,
                                aboutLine(line, noun, name)
                                    + QStringLiteral("its tonnage %1 lies outside the %2 to %3 tons of its type")
                                          .arg(tonnage)
                                          .arg(minimum)
                                          .arg(maximum)};
}

// Converts one line with convert(); a rule failure on the way (a 16-bit
// overflow, an index out of range: a value far outside what the editor
// offers) refuses the line, naming it, as the report info() gives it.
template <class Convert, class Info>
auto namingTheLine(int line, const char* noun, const QString& name, Info info, Convert convert)
{
    try {
        return convert();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        const ErrorInfo failure = info(e);
        throw ConversionFailure{failure.number, aboutLine(line, noun, name) + failure.description};
    }
}

// The item slots of a vehicle: a line's tonnage lies within its type's
// range, so never more than the heaviest vehicle of its type has.
size_t vehicleSlots(const Vehicle& v) { return static_cast<size_t>(std::max<int16_t>(v.MaxItems, 0)); }

// The item slots of a fighter: those of its locations with slots.
size_t fighterSlots()
{
    size_t total = 0;
    for (int16_t location = ftrloc::Nose; location <= ftrloc::Rear; ++location)
        total += static_cast<size_t>(FighterCrit::slotCount(location));
    return total;
}

// The tons a unit can carry at most: its tonnage, never more than the
// heaviest unit of its kind. An entry of ammunition (of a vehicle's cargo
// space or passengers too) stands for a ton; a line that gives a unit more
// is refused, so that a few bytes of a line never become thousands of
// entries.
int carryLimit(int16_t tonnage, int16_t heaviest) { return std::clamp<int>(tonnage, 0, heaviest); }

// The lightest item a fighter can mount weighs a quarter of a ton, so a
// fighter carries at most four items a ton besides its ammunition; a line
// of more could only be a design far past its tonnage, and its bytes would
// otherwise become as many entries as they spell items.
constexpr int kItemsPerTon = 4;

// What an item name of a line converts to: a weapon number (-1 for none)
// and the entries it stands for.
struct ConvertedName {
    int16_t weapon = -1;
    int16_t count = 1;
};

// A vehicle's item name: a weapon number of the conversion table.
ConvertedName vehicleItemName(QStringView name) { return {zFindConvWeapon(name), 1}; }

// A fighter's item name: a weapon number of the conversion table, else
// ammunition of so many shots, which stands for an entry a ton.
ConvertedName fighterItemName(QStringView name)
{
    ConvertedName out{zFindConvWeapon(name), 1};
    if (out.weapon < 0 && name.contains(u"ammo")) {
        out.weapon = zFindConvAmmo(name);
        if (out.weapon >= 0)
            out.count = zConvAmmoTons(name);
        if (out.count < 0)
            out.weapon = -1;
    }
    return out;
}

// The item names of one line as convert() converts them, the answer for the
// name before kept: a line mostly gives one name many times in a row, and
// the table is not asked again for each.
class ItemNames {
public:
    explicit ItemNames(ConvertedName (*convert)(QStringView)) : convert_(convert) {}
    ConvertedName operator()(QStringView name)
    {
        if (!known_ || name.size() != last_.size()
            || !std::equal(name.begin(), name.end(), last_.begin())) {
            last_ = name;
            answer_ = convert_(name);
            known_ = true;
        }
        return answer_;
    }

private:
    ConvertedName (*convert_)(QStringView);
    bool known_ = false;
    QStringView last_;
    ConvertedName answer_;
};

// Why a fighter's item cannot stand where its line puts it, if it cannot.
enum class Misplaced { No, UnknownLocation, InternalNotCargo, PastSlots, ArmorSlot };

// The log's text for a misplaced item at the line's location number and slot.
QString misplacedText(Misplaced why, int16_t location, int16_t slot)
{
    const QString text = [&] {
        switch (why) {
        case Misplaced::UnknownLocation: return QStringLiteral("location %1 is unknown.").arg(location);
        case Misplaced::InternalNotCargo: return QStringLiteral("location %1 (internal) holds only cargo.").arg(location);
        case Misplaced::PastSlots: return QStringLiteral("slot %1 is past its location's slots.").arg(slot);
        case Misplaced::ArmorSlot:
        case Misplaced::No: break;
        }
        return QStringLiteral("slot %1 is taken by the ferro-aluminum armor.").arg(slot);
    }();
    return QStringLiteral("is not allocated: ") + text;
}

} // namespace

// One line's unit as the import builds it, the line's tonnage within its
// type's range (convertVehicle, convertFighter).
static std::unique_ptr<Vehicle> convertVehicleLine(const V2VehicleRec& rec, ImportReport& report);
static std::unique_ptr<Fighter> convertFighterLine(const V2FighterRec& rec, ImportReport& report);

QString ImportReport::shortName(QStringView name)
{
    return name.size() <= kLoggedNameChars ? name.toString() : name.first(kLoggedNameChars).toString() + QStringLiteral("...");
}

void ImportReport::startUnit(const char* noun, const QString& unit, size_t slotCount)
{
    if (inUnit_)
        endUnit();
    noun_ = noun;
    unit_ = shortName(unit);
    slots_ = slotCount;
    unitLines_ = 0;
    inUnit_ = true;
}

void ImportReport::notFound(QStringView item, size_t field)
{
    // The key is made only while a box may still be shown: a line of
    // thousands of unknown names costs no more than its bytes.
    const QString key = field < slots_ && shown_.size() < kNotFoundBoxes
                            ? QLatin1String(noun_) + QLatin1Char('\n') + item.toString()
                            : QString();
    if (!key.isNull() && !shown_.contains(key)) {
        shown_.insert(key);
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Unable to find weapon"),
                         QStringLiteral("Unable to find weapon '") + shortName(item)
                             + QStringLiteral("' in conversion database. This weapon will not be added to the "
                                              "converted ")
                             + QLatin1String(noun_) + QStringLiteral(" named ") + unit_ + QLatin1Char('.'));
        return;
    }
    ++quiet_;
    const int64_t written = written_;
    log(item, [] { return QStringLiteral("is not in the conversion table: it was left out without a message."); });
    if (written_ > written)
        ++quietLogged_;
}

bool ImportReport::takesLine()
{
    if (unitLines_++ >= kUnitLogLines)
        return false; // counted by the unit's last line
    if (written_ >= kImportLogLines) {
        ++dropped_; // counted by the import's last line
        return false;
    }
    return true;
}

void ImportReport::writeItemLine(QStringView item, const QString& what)
{
    writeLine(QLatin1Char('\'') + shortName(item) + QStringLiteral("' of '") + unit_ + QStringLiteral("' ") + what,
              1);
}

void ImportReport::endUnit()
{
    if (inUnit_ && unitLines_ > kUnitLogLines)
        writeLine(QStringLiteral("%1 more line(s) about '%2' were left out of the log.")
                      .arg(unitLines_ - kUnitLogLines)
                      .arg(unit_),
                  unitLines_ - kUnitLogLines);
    inUnit_ = false;
    unitLines_ = 0;
}

void ImportReport::writeLine(const QString& line, int64_t stands)
{
    if (written_ >= kImportLogLines) {
        dropped_ += stands;
        return;
    }
    ++written_;
    zWriteLog(kLogPrefix + line);
}

void ImportReport::finish(bool tell)
{
    endUnit();
    if (dropped_ > 0)
        zWriteLog(kLogPrefix
                  + QStringLiteral("%1 more line(s) were left out of the log, which takes no more than %2 lines of "
                                   "one import.")
                        .arg(dropped_)
                        .arg(kImportLogLines));
    dropped_ = 0;
    if (tell && quiet_ > 0) {
        const QString named = quietLogged_ == quiet_ ? QStringLiteral("them")
                                                     : QStringLiteral("%1 of them").arg(quietLogged_);
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Unable to find weapon"),
                         QStringLiteral("Unable to find %1 more weapon(s) in conversion database. They will not be "
                                        "added to the converted units; the log names %2.")
                             .arg(quiet_)
                             .arg(named));
    }
    quiet_ = 0;
    quietLogged_ = 0;
}

std::unique_ptr<Vehicle> convertVehicle(const V2VehicleRec& rec)
{
    ImportReport report;
    auto v = convertVehicle(rec, report);
    report.finish(true);
    return v;
}

std::unique_ptr<Fighter> convertFighter(const V2FighterRec& rec)
{
    ImportReport report;
    auto f = convertFighter(rec, report);
    report.finish(true);
    return f;
}

std::unique_ptr<Vehicle> convertVehicle(const V2VehicleRec& rec, ImportReport& report)
{
    const SpinRange tons = tonnageRange(rec.VhlType);
    refuseTonnageOutside(rec.line, "vehicle", rec.Name, rec.Tonnage, tons.minimum, tons.maximum);
    return namingTheLine(rec.line, "vehicle", rec.Name, errorInfoFor,
                         [&] { return convertVehicleLine(rec, report); });
}

std::unique_ptr<Fighter> convertFighter(const V2FighterRec& rec, ImportReport& report)
{
    refuseTonnageOutside(rec.line, "fighter", rec.Name, rec.Tonnage, ftredit::kMinTonnage,
                         ftredit::maxTonnage(rec.FighterType));
    return namingTheLine(rec.line, "fighter", rec.Name, fighterErrorInfo,
                         [&] { return convertFighterLine(rec, report); });
}

static std::unique_ptr<Vehicle> convertVehicleLine(const V2VehicleRec& rec, ImportReport& report)
{
    // Nothing here changes the catalogue: the unit's sums need not look at
    // it again at every item, only after the events the unit lets run.
    const CatalogueHold hold;
    auto v = std::make_unique<Vehicle>();
    v->OverrideInteractiveMode();
    v->SetTechBase(0); // every imported unit is Inner Sphere
    v->SetTechLevel(rec.TechLevel);
    v->SetType(rec.VhlType);
    v->SetTonnage(rec.Tonnage);
    v->SetName(storedName(rec.Name));
    v->SetCruiseSpeed(rec.CruiseSpeed);
    v->SetEngineType(rec.EngineType);
    v->CalcEngineRating();
    v->SetArmorType(rec.ArmorType);
    v->SetArmorTonnage(rec.ArmorTonnage);
    v->SetTurret(rec.HasTurret == 0 ? kFalse : kTrue);
    report.startUnit("vehicle", rec.Name, vehicleSlots(*v));

    v->SetArmorLoc(0, rec.FrontArmor);
    v->SetArmorLoc(1, rec.SideArmor);
    v->SetArmorLoc(2, rec.SideArmor);
    v->SetArmorLoc(3, rec.RearArmor);
    if (v->VhlType == 3)
        v->SetArmorLoc(vloc::SecondTurret, rec.TurretArmor); // the rotor
    else if (v->HasTurret == kTrue)
        v->SetArmorLoc(vloc::MainTurret, rec.TurretArmor);
    else if (rec.TurretArmor != 0)
        report.log(u"turret armor", [&] {
            return QStringLiteral("was not placed: the vehicle has no turret (%1 points).").arg(rec.TurretArmor);
        });

    std::vector<V2ItemView> items;
    QString problem;
    if (!cutVehicleItems(rec.ItemList, &items, &problem))
        throw ConversionFailure{err::InvalidData, QStringLiteral("line %1, vehicle '%2': %3")
                                                      .arg(rec.line)
                                                      .arg(ImportReport::shortName(rec.Name), problem)};
    int16_t position = -1;
    const int carry = carryLimit(v->Tonnage, tonnageRange(v->VhlType).maximum);
    int carried = 0;
    ItemNames names(vehicleItemName);
    for (size_t field = 0; field < items.size(); ++field) {
        stopOnCancel();
        const V2ItemView& item = items[field];
        const int16_t weapon = names(item.name).weapon;
        if (!validWeapon(weapon)) {
            report.notFound(item.name, field);
            continue;
        }
        // The vehicle shows its own "Cannot add item" when it refuses; no
        // entry then stands at the item's position and the conversion ends
        // here, before any later item can be refused too.
        position = ck16(position + 1);
        if (Vehicle::sharesItemSlot(weapon) && ++carried > carry)
            throw ConversionFailure{err::InvalidData,
                                    QStringLiteral("line %1, vehicle '%2': item %3 '%4' goes beyond the %5 tons of "
                                                   "ammunition, cargo and passengers the vehicle can carry")
                                        .arg(QString::number(rec.line), ImportReport::shortName(rec.Name),
                                             QString::number(position + 1), ImportReport::shortName(item.name),
                                             QString::number(carry))};
        // The item goes in where its line puts it, or unallocated where the
        // vehicle has no such location (told once it is in).
        const int16_t lineLocation = vehicleLocation(item.location);
        const bool unknown = lineLocation == kUnknownLocation;
        const bool noTurret = lineLocation == vloc::MainTurret && v->HasTurret != kTrue;
        if (!v->AddWeapon(weapon, unknown || noTurret ? vloc::Unallocated : lineLocation))
            throw ConversionFailure{err::SubscriptOutOfRange,
                                    QStringLiteral("line %1, vehicle '%2': item %3 '%4' has no free item slot")
                                        .arg(rec.line)
                                        .arg(ImportReport::shortName(rec.Name))
                                        .arg(position + 1)
                                        .arg(ImportReport::shortName(item.name))};
        if (unknown)
            report.log(item.name,
                       [&] { return QStringLiteral("is not allocated: location %1 is unknown.").arg(item.location); });
        else if (noTurret)
            report.log(item.name, [] { return QStringLiteral("is not allocated: the vehicle has no turret."); });
    }
    report.endUnit();
    v->CalcWeaponTonnages();
    v->CalcTotalTonnage();
    return v;
}

static std::unique_ptr<Fighter> convertFighterLine(const V2FighterRec& rec, ImportReport& report)
{
    const CatalogueHold hold; // as for a vehicle
    auto f = std::make_unique<Fighter>();
    f->SetTechBase(0);
    f->SetTechLevel(rec.TechLevel);
    f->SetType(rec.FighterType);
    f->SetTonnage(rec.Tonnage);
    f->SetName(storedName(rec.Name));
    f->CalcEngineRating();
    f->SetVTOLJets(rec.HasVTOLJets);
    f->SetFuelTonnage(rec.FuelTonnage);
    // The armor type first, so that the slots ferro-aluminum armor takes are
    // never given to an item.
    f->SetArmorType(rec.ArmorType);
    report.startUnit("fighter", rec.Name, fighterSlots());

    std::vector<V2ItemView> items;
    QString problem;
    if (!cutFighterItems(rec.ItemList, &items, &problem))
        throw ConversionFailure{err::InvalidData, QStringLiteral("line %1, fighter '%2': %3")
                                                      .arg(rec.line)
                                                      .arg(ImportReport::shortName(rec.Name), problem)};
    int16_t position = -1;
    const int carry = carryLimit(f->Tonnage, ftredit::maxTonnage(f->FighterType));
    int ammoTons = 0;
    int others = 0;
    ItemNames names(fighterItemName);
    for (size_t field = 0; field < items.size(); ++field) {
        stopOnCancel();
        const V2ItemView& item = items[field];
        const auto [weapon, count] = names(item.name);
        if (!validWeapon(weapon)) {
            report.notFound(item.name, field);
            continue;
        }
        const bool ammunition = gWeapons[static_cast<size_t>(weapon)].WpnType == kAmmunition;
        if (ammunition && (ammoTons += count) > carry)
            throw ConversionFailure{err::InvalidData,
                                    QStringLiteral("line %1, fighter '%2': item %3 '%4' brings its ammunition to %5 "
                                                   "tons, beyond the %6 tons the fighter can carry")
                                        .arg(QString::number(rec.line), ImportReport::shortName(rec.Name),
                                             QString::number(field + 1), ImportReport::shortName(item.name),
                                             QString::number(ammoTons), QString::number(carry))};
        if (!ammunition && ++others > kItemsPerTon * carry)
            throw ConversionFailure{err::InvalidData,
                                    QStringLiteral("line %1, fighter '%2': item %3 '%4' is more than the %5 items "
                                                   "besides ammunition (four a ton) the fighter can carry")
                                        .arg(QString::number(rec.line), ImportReport::shortName(rec.Name),
                                             QString::number(field + 1), ImportReport::shortName(item.name),
                                             QString::number(kItemsPerTon * carry))};
        int16_t location = fighterLocation(item.location);
        int16_t slot = item.slot;
        const bool hasSlots = location >= ftrloc::Nose && location <= ftrloc::Rear;
        const bool wing = location == ftrloc::LeftWing || location == ftrloc::RightWing;
        Misplaced misplaced = Misplaced::No;
        if (location == kUnknownLocation)
            misplaced = Misplaced::UnknownLocation;
        else if (location == ftrloc::Internal && !isInternalItem(weapon))
            misplaced = Misplaced::InternalNotCargo;
        else if (hasSlots && slot >= FighterCrit::slotCount(location))
            misplaced = Misplaced::PastSlots;
        else if (hasSlots && wing && rec.ArmorType != 0 && slot <= 1)
            misplaced = Misplaced::ArmorSlot;
        if (misplaced != Misplaced::No) {
            report.log(item.name, [&] { return misplacedText(misplaced, item.location, slot); });
            location = ftrloc::Unallocated;
            slot = -1;
        }
        for (int16_t k = 0; k < count; ++k) {
            if (k > 0)
                stopOnCancel();
            f->AddWeapon(weapon);
            position = ck16(position + 1);
            f->UpdateWeaponLocation(position, location, slot);
        }
    }
    report.endUnit();

    f->SetCruiseSpeed(rec.CruiseSpeed);
    f->SetEngineType(rec.EngineType);
    f->CalcEngineRating();
    f->CalcEngineTonnage();
    f->SetHeatSinkType(rec.HeatSinkType);
    f->SetHeatSinks(rec.HeatSinks);
    f->SetArmorTonnage(rec.ArmorTonnage);
    f->SetArmorLoc(0, rec.NoseArmor);
    f->SetArmorLoc(1, rec.WingArmor);
    f->SetArmorLoc(2, rec.WingArmor);
    f->SetArmorLoc(3, rec.FuselageArmor);
    f->SetArmorLoc(5, rec.EngineArmor);
    f->SetArmorLoc(4, rec.CockpitArmor);
    f->CalcWeaponTonnages();
    f->CalcTotalTonnage();
    return f;
}

bool writeImportedDatabase(const QString& source, const QString& target)
{
    // Reading stage: the file a piece at a time; of each unit only where
    // its line is, is kept. The file's identity is taken before its first
    // byte is read: it must stay the same file, unchanged, until the new
    // database takes its place.
    QFile in;
    {
        ErrorInfo e;
        if (!zOpenForReading(in, source, &e)) {
            zHandleError(kReadStage, e);
            return false;
        }
    }
    const std::optional<DatabaseFileStamp> identity = vdtIdentity(in);
    const VdtRead read = readWithProgress(in);
    // Whether the source is still the file read, by its stamp and, with
    // bytes, by every byte read: a change written through a shared mapping
    // keeps the stamp as it was.
    const auto unchanged = [&](bool bytes) {
        return vdtSourceUnchanged(in, source, identity, bytes ? &read.content : nullptr);
    };
    if (read.outcome == VdtRead::Outcome::Cancelled)
        return stoppedBeforeWriting(target); // nothing is written
    // A file that changed while it was read may read as damaged: what was
    // read is no file's, and the change is what the user is told. A file
    // read whole is compared byte for byte once, at the end.
    if (!unchanged(read.outcome != VdtRead::Outcome::Ok)) {
        zCloseProgress();
        sourceChangedMessage(source, QString());
        return false;
    }
    if (read.outcome == VdtRead::Outcome::NotCertified) {
        const QString text = QStringLiteral("This database file cannot be read. It may not be a version 2 database.");
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot read database"), text);
        zWriteLog(text);
        return false;
    }
    if (read.outcome == VdtRead::Outcome::Empty) {
        zHandleError(kReadStage, zDamagedFileError(err::InputPastEndOfFile, source, QStringLiteral("line 1")));
        return false;
    }
    if (read.outcome == VdtRead::Outcome::Unreadable) {
        sourceUnreadableMessage(kReadStage, source, target,
                                zDamagedFileError(err::DeviceIOError, source,
                                                  QStringLiteral("line %1: %2").arg(read.badLine).arg(read.problem)));
        return false;
    }
    if (read.outcome == VdtRead::Outcome::Bad) {
        zHandleError(kReadStage,
                     zDamagedFileError(err::TypeMismatch, source,
                                       QStringLiteral("line %1: %2").arg(read.badLine).arg(read.problem)));
        return false;
    }
    if (read.outcome == VdtRead::Outcome::TooMany) {
        zHandleError(kConvertStage, zDamagedFileError(err::Overflow, source,
                                                      QStringLiteral("line %1: %2").arg(read.badLine).arg(read.problem)));
        return false;
    }

    // Converting and writing: each unit is encoded and written to the new
    // file (a temporary one beside the target) as soon as it is converted,
    // so that no more than one unit is held. Only when every unit was
    // written and the source is still the file that was read does the new
    // file take the target's place; any failure and Cancel leave the target
    // as it was.
    AtomicFileWriter file;
    ImportedDatabase out(file);
    ErrorInfo writeError;
    if (!file.open(target, &writeError) || !out.begin(&writeError)) {
        zCloseProgress();
        writeFailedMessage(target, writeError);
        return false;
    }
    const auto write = [&](auto& unit) {
        switch (out.add(unit, &writeError)) {
        case ImportedDatabase::Added::Written:
            break;
        case ImportedDatabase::Added::Refused:
            throw UnitNotWritten{};
        case ImportedDatabase::Added::Failed:
            throw WriteFailed{};
        }
    };
    bool finished = false;
    ImportReport report; // over the whole import
    const auto fail = [&] {
        zCloseProgress();
        report.finish(false);
        file.abandon();
        return false;
    };
    try {
        finished =
            convertAll<V2VehicleRec>(
                read.vehicles, QStringLiteral("Converting vehicles..."), QStringLiteral("Converting vehicles..."),
                [&](const VdtLine& l, V2VehicleRec* r, QString* p, bool* c) { return readVehicleLine(in, source, l, r, p, c); },
                [&](const V2VehicleRec& r) { write(*convertVehicle(r, report)); })
            && convertAll<V2FighterRec>(
                read.fighters, QStringLiteral("Converting Fighters..."), QStringLiteral("Converting fighters..."),
                [&](const VdtLine& l, V2FighterRec* r, QString* p, bool* c) { return readFighterLine(in, source, l, r, p, c); },
                [&](const V2FighterRec& r) { write(*convertFighter(r, report)); })
            // A Cancel pressed after the last unit still counts, and so
            // does one (or the program's exit) that waits among the window's
            // events: the last question lets them all run.
            && !zProgressCancelled() && !zStopAsked();
    } catch (const ConversionCancelled&) {
        fail();
        return stoppedBeforeWriting(target); // nothing is written
    } catch (const ConversionFailure& failure) {
        fail();
        zHandleError(kConvertStage, ErrorInfo(failure.number, failure.problem));
        return false;
    } catch (const SourceChanged& changed) {
        fail();
        sourceChangedMessage(source, changed.detail);
        return false;
    } catch (const SourceUnreadable& unreadable) {
        fail();
        sourceUnreadableMessage(kConvertStage, source, target, ErrorInfo(err::DeviceIOError, unreadable.problem));
        return false;
    } catch (const UnitNotWritten&) {
        return fail(); // reported by the encoder
    } catch (const WriteFailed&) {
        fail();
        writeFailedMessage(target, writeError);
        return false;
    } catch (const std::exception& e) {
        fail();
        zHandleError(kConvertStage, fighterErrorInfo(e));
        return false;
    }
    zCloseProgress();
    // A Cancel taken as the dialog closed, or the exit, stops it as well.
    finished = finished && !zStopAsked();
    report.finish(finished);
    if (!finished) {
        file.abandon();
        return stoppedBeforeWriting(target); // Cancel: nothing is written
    }

    // The new file takes the target's place under the database lock that
    // every writer of a database takes; the source is read a last time once
    // every byte is written and synced, and must hold every byte the
    // reading read.
    if (!out.finish(&writeError)) {
        writeFailedMessage(target, writeError);
        return false;
    }
    DatabaseLock lock;
    UnlockBeforeMessages guard(lock);
    // The wait for another program's save lets the window's events run and
    // ends at once when the user asks to stop (Cancel before the progress
    // window closed, the exit): nothing is written.
    if (!lock.acquire(target, true)) {
        file.abandon();
        if (lock.stopped())
            return stoppedBeforeWriting(target);
        lock.reportNotTaken(target, kSaveStage, NotDone::Imported);
        return false;
    }
    // The target as the lock found it: where a message lets the lock go
    // before the new file takes its place, it is looked at again, and a
    // save another program made meanwhile is not replaced.
    const DatabaseFileStamp found = zDatabaseFileStamp(target);
    // The last moment before the new file takes the target's place: a
    // Cancel or the exit asked for until now (the message that counts the
    // items left out, the wait for the lock and the file's sync included)
    // leaves the target as it was. The events that run for the question may
    // show another window's message, which lets the lock go: it is taken
    // again then.
    bool sourceChanged = false;
    bool stopped = false;
    bool lockLost = false;
    const auto lastCheck = [&] {
        if ((stopped = zStopAsked()))
            return false;
        if (!guard.retake(target, found, true)) {
            stopped = lock.stopped();
            lockLost = !stopped;
            return false;
        }
        return !(sourceChanged = !unchanged(true));
    };
    if (!file.commit(&writeError, nullptr, lastCheck)) {
        lock.release();
        if (stopped)
            return stoppedBeforeWriting(target); // nothing is written
        if (lockLost)
            lock.reportNotTaken(target, kSaveStage, NotDone::Imported);
        else if (sourceChanged)
            sourceChangedMessage(source, QString());
        else
            writeFailedMessage(target, writeError);
        // The target holds the new database where the disk only did not
        // confirm it ("Saved, not confirmed"): it is opened as after any
        // import, so that the program's lists are what the file holds.
        return writeError.savedUnconfirmed;
    }
    return true;
}

void mnuFileOpenV2_Click(FileDialogs& dialogs)
{
    if (!TLoadConversionData()) {
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Can not load data."),
                         QStringLiteral("Unable to load V2 conversion data. You will not be able to open this database."));
        return;
    }
    // Both dialogs start where New and Open Database start: the folder of
    // the default database, which the user may write also where the
    // program's own folder is read-only.
    const QString source = zTrimBlanks(dialogs.getOpenFile(
        QStringLiteral("Open"), QStringLiteral("V2 Databases (*.vdt)|*.vdt"), zDefaultDatabaseFolder()));
    if (source.isEmpty())
        return;
    prompt().message(UserPrompt::Icon::None, appTitle(), QStringLiteral("Please select the name for the new database..."));
    QString target = zTrimBlanks(dialogs.getTargetFile(
        QStringLiteral("Open"), QStringLiteral("V3 Databases (*.krd)|*.krd"), zDefaultDatabaseFolder()));
    if (target.isEmpty())
        return;
    // As for New Database: a name typed without an extension gets ".KRD", so
    // that Open Database lists the new file.
    target = zWithDatabaseExtension(target);
    const QString existing = zResolveExistingFile(target);
    // A folder that will not take the new file is told before anything is
    // read, or the user is asked to overwrite.
    if (!zDatabaseCanBeSavedAt(existing.isEmpty() ? target : existing, kSaveStage, NotDone::Imported))
        return;
    if (!existing.isEmpty()) {
        const QFileInfo a(existing), b(source);
        if (a.canonicalFilePath() == b.canonicalFilePath()) {
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot overwrite"),
                             QStringLiteral("The new database cannot take the place of the V2 database it is made "
                                            "from. Please choose another name."));
            return;
        }
        const WorkAtStake stake;
        if (prompt().message(UserPrompt::Icon::Question, QStringLiteral("Overwrite?"),
                             QStringLiteral("This file already exists, would you like to overwrite it?"),
                             UserPrompt::Buttons::YesNo)
            != UserPrompt::Answer::Yes)
            return;
        target = existing;
    }
    target = QFileInfo(target).absoluteFilePath();
    zDatabase().produceAndOpen([&] { return writeImportedDatabase(source, target) ? target : QString(); },
                               QStringLiteral("Open V2 Database"));
}

} // namespace korvath::legacy
