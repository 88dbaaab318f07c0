#pragma once
// The page a record sheet is drawn on.
//
// Every coordinate is in twips (1/1440 inch) with the origin at the top-left
// corner of the printable area, so area() answers L = T = 0 on every surface
// made here. A text's position is the top of its line, not its baseline.
//
// Two surfaces exist: PainterSurface draws into a PDF that a destination
// then prints or keeps (pdfsurface.h); RecordingSurface keeps a list of what
// was drawn, for tests. A sheet is one page of one surface: end() hands the
// page over, discard() drops it.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvath::printing {

// The printer cannot print (gone, stopped, not accepting jobs, or the print
// system cannot be reached). Sheets report it as "Error 482".
class PrinterNotReady : public std::runtime_error {
public:
    explicit PrinterNotReady(const std::string& what, std::string why = "the printer cannot print")
        : std::runtime_error(what), why_(std::move(why))
    {
    }
    // Why, as a message tells it after naming the printer ("the printer is
    // gone").
    const std::string& why() const { return why_; }
private:
    std::string why_;
};

// How a picture meets the page beneath it: a plain copy, or a bitwise AND
// (dark parts of the picture darken the page, its white parts let the page
// show through).
enum class Blend { Copy, And };

// The printable area in twips: left, top, width, height.
struct SheetArea {
    double L = 0;
    double T = 0;
    double W = 0;
    double H = 0;
};

class SheetSurface {
public:
    virtual ~SheetSurface() = default;

    virtual SheetArea area() const = 0;
    // The full width of the paper, margins included.
    virtual double paperWidth() const = 0;
    // The font families the surface can print.
    virtual QStringList families() const = 0;

    // The current font; an empty family keeps the surface's default face.
    virtual void setFont(const QString& family, double points, bool bold) = 0;
    // Width and height (ascent + descent) of a text in the current font.
    virtual double textWidth(const QString& s) const = 0;
    virtual double textHeight(const QString& s) const = 0;
    // Prints s as one line whose top is at y; answers the next line's y.
    virtual double printLine(double x, double y, const QString& s) = 0;

    // Paints image scaled to exactly rect.
    virtual void paint(const QImage& image, const QRectF& rect, Blend blend) = 0;
    // A circle filled white with a black hairline ring.
    virtual void circle(QPointF centre, double radius) = 0;
    // A black hairline.
    virtual void line(QPointF from, QPointF to) = 0;

    // Ends the page: it goes to its destination. May throw PrinterNotReady.
    virtual void end() = 0;
    // Drops the page: nothing is printed.
    virtual void discard() = 0;
};

// Opens one surface per print job: the "current printer" of a sheet routine.
class SheetTarget {
public:
    virtual ~SheetTarget() = default;
    // May throw PrinterNotReady (or any other failure) when the printer
    // cannot take a job.
    virtual std::unique_ptr<SheetSurface> open() = 0;
};

// A SheetTarget from a function.
class FunctionTarget final : public SheetTarget {
public:
    explicit FunctionTarget(std::function<std::unique_ptr<SheetSurface>()> f) : f_(std::move(f)) {}
    std::unique_ptr<SheetSurface> open() override { return f_(); }
private:
    std::function<std::unique_ptr<SheetSurface>()> f_;
};

// One drawing operation as recorded.
struct SurfaceOp {
    enum class Kind { SetFont, Text, Picture, Circle, Line, End, Discard };
    Kind kind = Kind::Text;
    // SetFont and Text: the font in force.
    QString family;
    double points = 0;
    bool bold = false;
    // Text: top-left of the line and the text.
    double x = 0;
    double y = 0;
    QString text;
    // Picture: the rectangle, the blend and the picture's cache key (the
    // sheet canvas tags each picture with its file name, see pictureName()).
    QRectF rect;
    Blend blend = Blend::Copy;
    QString picture;
    // Circle: centre in x, y and the radius. Line: from (x, y) to (x2, y2).
    double radius = 0;
    double x2 = 0;
    double y2 = 0;
};

// The file name a sheet canvas gave a picture when it loaded it ("" when
// none), kept in the picture's text "korvath-file".
QString pictureName(const QImage& image);

// Records every operation. Text is measured with the same font engine the
// PDF surface uses, at 1440 dots per inch, so layouts match.
class RecordingSurface final : public SheetSurface {
public:
    // A Letter page with 0.25 in margins unless told otherwise.
    explicit RecordingSurface(SheetArea area = {0, 0, 11520, 15120}, double paperWidth = 12240,
                              QStringList families = {});

    SheetArea area() const override { return area_; }
    double paperWidth() const override { return paperWidth_; }
    QStringList families() const override { return families_; }
    void setFont(const QString& family, double points, bool bold) override;
    double textWidth(const QString& s) const override;
    double textHeight(const QString& s) const override;
    double printLine(double x, double y, const QString& s) override;
    void paint(const QImage& image, const QRectF& rect, Blend blend) override;
    void circle(QPointF centre, double radius) override;
    void line(QPointF from, QPointF to) override;
    void end() override;
    void discard() override;

    const std::vector<SurfaceOp>& ops() const { return ops_; }
    bool ended() const { return ended_; }
    bool discarded() const { return discarded_; }

    // Convenience views of ops().
    std::vector<SurfaceOp> texts() const;
    std::vector<SurfaceOp> pictures() const;
    std::vector<SurfaceOp> circles() const;
    // The first text operation whose text equals s (nullptr when none).
    const SurfaceOp* findText(const QString& s) const;
    // Every text, one per line.
    QString allText() const;

    // Makes the next operation of the given kind throw: e.g. a failing
    // printer for the failure paths.
    void failAt(SurfaceOp::Kind kind, std::function<void()> thrower) { failKind_ = kind; thrower_ = std::move(thrower); }

private:
    void maybeFail(SurfaceOp::Kind kind);
    SurfaceOp& record(SurfaceOp::Kind kind);

    SheetArea area_;
    double paperWidth_;
    QStringList families_;
    QString family_;
    double points_ = 8;
    bool bold_ = false;
    std::vector<SurfaceOp> ops_;
    bool ended_ = false;
    bool discarded_ = false;
    std::optional<SurfaceOp::Kind> failKind_;
    std::function<void()> thrower_;
};

// A target that opens RecordingSurfaces and keeps them.
class RecordingTarget final : public SheetTarget {
public:
    std::unique_ptr<SheetSurface> open() override;
    // The surfaces opened so far (owned here; each outlives its job).
    const std::vector<RecordingSurface*>& surfaces() const { return views_; }
    // Called on every new surface before the job draws (to arm failures).
    std::function<void(RecordingSurface&)> onOpen;
    // Thrown by open() instead of opening, when set.
    std::function<void()> openFails;
    // The page of the surfaces it opens.
    SheetArea area{0, 0, 11520, 15120};
    double paperWidth = 12240;
    QStringList families;
private:
    class Forwarder;
    std::vector<std::unique_ptr<RecordingSurface>> owned_;
    std::vector<RecordingSurface*> views_;
};

} // namespace korvath::printing
