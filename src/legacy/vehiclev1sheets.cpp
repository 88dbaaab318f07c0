/*
 * Draws version-1 vehicles with the current sheet code. sheetVehicle builds a temporary current
 * Vehicle from the version-1 values and the items in use, and each print function hands that
 * vehicle, the version-1 variant and a wrapped target to the printing code. The wrapping target
 * opens wrapping surfaces whose font, text, drawing and end calls turn a PrinterNotReady exception
 * into a SheetError carrying error 482. Printer trouble thus leaves the same way as other sheet
 * failures.
 */
#include "legacy/vehiclev1sheets.h"

#include "printing/sheetjob.h"

#include "core/numeric.h"

#include <utility>

namespace korvath::legacy {
namespace {

using printing::PrinterNotReady;
using printing::SheetArea;
using printing::SheetError;
using printing::SheetSurface;
using printing::SheetTarget;

// The number the standard error report gives a printer that cannot print.
constexpr int32_t kPrinterError = 482;

// Returns f's result unchanged; only PrinterNotReady is converted, with its what() text as the
// message, and every other exception passes through.
template <class F>
auto reported(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const PrinterNotReady& e) {
        throw SheetError(ErrorInfo(kPrinterError, QString::fromStdString(e.what())));
    }
}

// A surface whose printer failures are ordinary sheet errors.
class ReportingSurface final : public SheetSurface {
public:
    explicit ReportingSurface(std::unique_ptr<SheetSurface> inner) : inner_(std::move(inner)) {}
    SheetArea area() const override { return inner_->area(); }
    double paperWidth() const override { return inner_->paperWidth(); }
    QStringList families() const override { return inner_->families(); }
    void setFont(const QString& family, double points, bool bold) override
    {
        reported([&] { inner_->setFont(family, points, bold); });
    }
    double textWidth(const QString& s) const override { return reported([&] { return inner_->textWidth(s); }); }
    double textHeight(const QString& s) const override { return reported([&] { return inner_->textHeight(s); }); }
    double printLine(double x, double y, const QString& s) override
    {
        return reported([&] { return inner_->printLine(x, y, s); });
    }
    void paint(const QImage& image, const QRectF& rect, printing::Blend blend) override
    {
        reported([&] { inner_->paint(image, rect, blend); });
    }
    void circle(QPointF centre, double radius) override { reported([&] { inner_->circle(centre, radius); }); }
    void line(QPointF from, QPointF to) override { reported([&] { inner_->line(from, to); }); }
    void end() override { reported([&] { inner_->end(); }); }
    // discard is not wrapped, so anything it throws passes unconverted.
    void discard() override { inner_->discard(); }

private:
    std::unique_ptr<SheetSurface> inner_;
};

class ReportingTarget final : public SheetTarget {
public:
    explicit ReportingTarget(SheetTarget& inner) : inner_(inner) {}
    std::unique_ptr<SheetSurface> open() override
    {
        // Opening is wrapped too, and the new surface owns the inner one.
        return std::make_unique<ReportingSurface>(reported([&] { return inner_.open(); }));
    }

private:
    // Held by reference; each print function creates this object as a local, so the caller's
    // target outlives it.
    SheetTarget& inner_;
};

// The one variant passed to every sheet drawn here.
const printing::SheetVariant kVersion1{true};

} // namespace

Vehicle sheetVehicle(const VehicleV1& v)
{
    Vehicle out;
    out.OverrideInteractiveMode();
    copyValues(v, out);
    // Cleared after the copy so that the copied values cannot bring back a targeting computer.
    out.HasTC = kFalse;
    out.TCLocation = 0;
    std::vector<VhlWeaponEntry> used;
    for (const VhlWeaponEntry& e : v.itemList())
        if (e.InUse == kTrue)
            used.push_back(e);
    // The size is converted to int before subtracting, so no items in use gives an upper bound of
    // -1 rather than a wrapped unsigned value.
    out.SetWeaponsArraySize(static_cast<int16_t>(static_cast<int>(used.size()) - 1));
    for (size_t i = 0; i < used.size(); ++i)
        out.UpdateWeapon(static_cast<int16_t>(i), used[i]);
    return out;
}

bool TGetWeaponsPrintData(const VehicleV1& v, std::vector<printing::WeaponPrintEntry>& list)
{
    return printing::TGetWeaponsPrintData(sheetVehicle(v), list);
}

bool HasSpecialEquipment(const VehicleV1& v) { return printing::HasSpecialEquipment(sheetVehicle(v)); }

printing::SheetOutcome PrintGroundVehicle(const VehicleV1& v, SheetTarget& target)
{
    ReportingTarget reporting(target);
    return printing::PrintGroundVehicle(sheetVehicle(v), {}, reporting, kVersion1);
}

printing::SheetOutcome PrintElevationVehicle(const VehicleV1& v, SheetTarget& target)
{
    ReportingTarget reporting(target);
    return printing::PrintElevationVehicle(sheetVehicle(v), {}, reporting, kVersion1);
}

printing::SheetOutcome PrintVehicleMini(const VehicleV1& v, SheetTarget& target)
{
    ReportingTarget reporting(target);
    return printing::PrintVehicleMini(sheetVehicle(v), {}, reporting, kVersion1);
}

printing::SheetOutcome PrintVehicle(const VehicleV1& v, SheetTarget& target)
{
    switch (v.VhlType) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
        return PrintGroundVehicle(v, target);
    case 3:
    case 6:
        return PrintElevationVehicle(v, target);
    default:
        return printing::SheetOutcome::Cancelled;
    }
}

} // namespace korvath::legacy
