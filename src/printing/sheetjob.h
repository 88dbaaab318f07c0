#pragma once
// The frame every record sheet runs in: one print job of one page.
//
// A job opens its surface on the target, chooses the font, shows the
// cancellable progress dialog ("Printing " and the unit's name) and runs the
// sheet's steps. It ends in one of three ways: finished (the page is handed
// over), cancelled (the page is discarded) or failed (a message, then the
// page is discarded). Nothing a sheet throws leaves the job: a printer that
// cannot print is reported as "Error 482", anything else by the standard
// error report under the job's procedure name. Every message shown while a
// job runs is shown under the normal pointer.
//
// The canvas lives as long as the job, so no caption outlives its sheet.
#include "sheetcanvas.h"
#include "sheetsurface.h"

#include "core/errorreport.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace korvath::printing {

// A failure with the number and description the error report shows.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(ErrorInfo info, bool writersWords = false)
        : std::runtime_error(info.description.toStdString()), info_(std::move(info)), writersWords_(writersWords)
    {
    }
    const ErrorInfo& info() const { return info_; }
    // The refusal is told in the writer's own words, whole (whose rights
    // the save would change): they name no one reason apart from the file.
    bool writersWords() const { return writersWords_; }
private:
    ErrorInfo info_;
    bool writersWords_;
};

enum class SheetOutcome { Printed, Cancelled, Failed };

// The crew texts a sheet prints, as the user typed them.
struct CrewTexts {
    QString PilotName;
    QString PilotSkill;
    QString GunSkill;
};

// The title and text of the "Error 482" message.
QString printerErrorTitle();
QString printerErrorText();

// The product line under every sheet's header.
QString productLine();

// The face a sheet prints in: "Arial" when offered, else "Liberation Sans",
// else the surface's default (an empty name).
QString chooseSheetFamily(const QStringList& families);

class SheetJob {
public:
    struct Options {
        // Name in the standard error report ("PrintGroundVehicle").
        QString procedure;
        // The elevation sheet closes the progress dialog before the page is
        // handed over; the others after.
        bool closeProgressBeforeEnd = false;
    };

    SheetJob(SheetTarget& target, const QString& unitName, Options options);
    ~SheetJob();
    SheetJob(const SheetJob&) = delete;
    SheetJob& operator=(const SheetJob&) = delete;

    // Runs body inside the frame and answers how the job ended. The body
    // draws through the job; step() and cancel() leave it on the cancel path.
    SheetOutcome run(const std::function<void(SheetJob&)>& body);

    // True while a sheet is being printed: its progress dialog lets window
    // events through, and a second print must not start inside it.
    static bool busy();
    // Counts as a sheet being printed from its making to its end: for work
    // that prints several sheets one after another (a multi-print), which
    // lets window events run between them as well.
    class Busy {
    public:
        Busy();
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };

    // ---- For the sheet body ---------------------------------------------
    // Reports progress; when the user has pressed Cancel the job leaves by
    // the cancel path.
    void step(const QString& text, int16_t value);
    // Leaves by the cancel path (e.g. after a refusal message of a block).
    [[noreturn]] void cancel();

    SheetSurface& surface() { return *surface_; }
    SheetCanvas& canvas() { return *canvas_; }
    SheetArea area() const { return surface_->area(); }
    // The face chosen for this sheet.
    const QString& family() const { return family_; }

    // The current font's size and weight (the face is the sheet's).
    void setSize(double points);
    void setBold(bool bold);
    double size() const { return points_; }
    bool bold() const { return bold_; }
    double textWidth(const QString& s) const { return surface_->textWidth(s); }
    double textHeight(const QString& s) const { return surface_->textHeight(s); }

    // Prints one line with its top at (x, y); answers the next line's y.
    double print(double x, double y, const QString& s) { return surface_->printLine(x, y, s); }
    // Places a label at origin plus its offset, bold as the label says (or
    // as told), its caption after prefix.
    void place(QPointF origin, const CanvasLabel& label, const QString& prefix = {});
    void placeAs(QPointF origin, const CanvasLabel& label, bool bold, const QString& prefix = {});
    // Places elements from..to (inclusive) of an array in index order.
    void placeRange(QPointF origin, const LabelArray& labels, int from, int to);
    // Paints a box's picture scaled to size at origin.
    void paint(const PictureBox& box, QPointF origin, QSizeF size, Blend blend = Blend::Copy);
    // A sheet circle (white, black ring) at origin + offset.
    void circle(QPointF centre, double radius) { surface_->circle(centre, radius); }

    // A whole number of twips, halves to the even neighbour.
    static double whole(double v);

private:
    struct Cancelled {};
    void applyFont();
    void finish();
    void fail(const std::function<void()>& report);

    SheetTarget& target_;
    QString unitName_;
    Options options_;
    std::unique_ptr<SheetSurface> surface_;
    std::unique_ptr<SheetCanvas> canvas_;
    QString family_;
    double points_ = 8;
    bool bold_ = false;
    QString lastText_;
    int16_t lastValue_ = 0;
};

} // namespace korvath::printing
