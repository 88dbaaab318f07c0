/*
 * RecordingSurface keeps each drawing call as a SurfaceOp, with the font in force copied into it,
 * and tests read the calls back by kind, by text or as one block of lines. Every operation goes
 * through record(), which first lets an armed failure throw, so a failing call leaves no entry
 * behind. Text is measured with the same twip font metrics the PDF surface uses. RecordingTarget
 * owns each surface it opens and gives the job only a Forwarder pointing at it, so the recording
 * outlives the job's unique_ptr.
 */
#include "sheetsurface.h"

#include "twipfont.h"

namespace korvath::printing {

// The name is the image's text under the key "korvath-file", so an image never tagged answers an
// empty string.
QString pictureName(const QImage& image) { return image.text(QStringLiteral("korvath-file")); }

RecordingSurface::RecordingSurface(SheetArea area, double paperWidth, QStringList families)
    : area_(area), paperWidth_(paperWidth), families_(std::move(families))
{
}

void RecordingSurface::maybeFail(SurfaceOp::Kind kind)
{
    // A failure fires once: the kind is cleared and the thrower is moved into a local before it
    // runs, so later operations of the same kind succeed.
    if (failKind_ && *failKind_ == kind && thrower_) {
        failKind_.reset();
        auto t = std::move(thrower_);
        t();
    }
}

SurfaceOp& RecordingSurface::record(SurfaceOp::Kind kind)
{
    // The failure check comes before the push, so a thrown failure records nothing.
    maybeFail(kind);
    SurfaceOp op;
    op.kind = kind;
    op.family = family_;
    op.points = points_;
    op.bold = bold_;
    ops_.push_back(op);
    // The reference points into ops_ and holds only until the next push_back, so callers fill in
    // their fields at once.
    return ops_.back();
}

void RecordingSurface::setFont(const QString& family, double points, bool bold)
{
    family_ = family;
    points_ = points;
    bold_ = bold;
    // The new font is stored before recording, so the SetFont op carries it.
    record(SurfaceOp::Kind::SetFont);
}

double RecordingSurface::textWidth(const QString& s) const { return twipWidth(sheetFont(family_, points_, bold_), s); }

// The height depends on the font only, never on s.
double RecordingSurface::textHeight(const QString& s) const { return twipHeight(sheetFont(family_, points_, bold_)); }

double RecordingSurface::printLine(double x, double y, const QString& s)
{
    SurfaceOp& op = record(SurfaceOp::Kind::Text);
    op.x = x;
    op.y = y;
    op.text = s;
    // For example, y = 1000 with a font 200 twips high answers 1200.
    return y + textHeight(s);
}

void RecordingSurface::paint(const QImage& image, const QRectF& rect, Blend blend)
{
    SurfaceOp& op = record(SurfaceOp::Kind::Picture);
    op.rect = rect;
    op.blend = blend;
    // Only the picture's name is kept, not its pixels.
    op.picture = pictureName(image);
}

void RecordingSurface::circle(QPointF centre, double radius)
{
    SurfaceOp& op = record(SurfaceOp::Kind::Circle);
    op.x = centre.x();
    op.y = centre.y();
    op.radius = radius;
}

void RecordingSurface::line(QPointF from, QPointF to)
{
    SurfaceOp& op = record(SurfaceOp::Kind::Line);
    op.x = from.x();
    op.y = from.y();
    op.x2 = to.x();
    op.y2 = to.y();
}

void RecordingSurface::end()
{
    record(SurfaceOp::Kind::End);
    // ended_ is set after record(), so an armed End failure leaves it false.
    ended_ = true;
}

void RecordingSurface::discard()
{
    record(SurfaceOp::Kind::Discard);
    discarded_ = true;
}

namespace {
std::vector<SurfaceOp> ofKind(const std::vector<SurfaceOp>& ops, SurfaceOp::Kind kind)
{
    std::vector<SurfaceOp> out;
    for (const SurfaceOp& op : ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}
} // namespace

std::vector<SurfaceOp> RecordingSurface::texts() const { return ofKind(ops_, SurfaceOp::Kind::Text); }
std::vector<SurfaceOp> RecordingSurface::pictures() const { return ofKind(ops_, SurfaceOp::Kind::Picture); }
std::vector<SurfaceOp> RecordingSurface::circles() const { return ofKind(ops_, SurfaceOp::Kind::Circle); }

// The pointer is into ops_ and holds only until the next operation is recorded.
const SurfaceOp* RecordingSurface::findText(const QString& s) const
{
    for (const SurfaceOp& op : ops_)
        if (op.kind == SurfaceOp::Kind::Text && op.text == s)
            return &op;
    return nullptr;
}

QString RecordingSurface::allText() const
{
    QString out;
    for (const SurfaceOp& op : ops_)
        if (op.kind == SurfaceOp::Kind::Text)
            out += op.text + QLatin1Char('\n');
    return out;
}

// Hands the job a surface while the target keeps the recording.
class RecordingTarget::Forwarder final : public SheetSurface {
public:
    // Holds a reference only: the surface lives on in the target's owned_ list.
    explicit Forwarder(RecordingSurface& s) : s_(s) {}
    SheetArea area() const override { return s_.area(); }
    double paperWidth() const override { return s_.paperWidth(); }
    QStringList families() const override { return s_.families(); }
    void setFont(const QString& f, double p, bool b) override { s_.setFont(f, p, b); }
    double textWidth(const QString& t) const override { return s_.textWidth(t); }
    double textHeight(const QString& t) const override { return s_.textHeight(t); }
    double printLine(double x, double y, const QString& t) override { return s_.printLine(x, y, t); }
    void paint(const QImage& i, const QRectF& r, Blend b) override { s_.paint(i, r, b); }
    void circle(QPointF c, double r) override { s_.circle(c, r); }
    void line(QPointF a, QPointF b) override { s_.line(a, b); }
    void end() override { s_.end(); }
    void discard() override { s_.discard(); }
private:
    RecordingSurface& s_;
};

std::unique_ptr<SheetSurface> RecordingTarget::open()
{
    // openFails runs before anything is created, so a throw leaves surfaces() unchanged.
    if (openFails)
        openFails();
    owned_.push_back(std::make_unique<RecordingSurface>(area, paperWidth, families));
    // The raw pointer stays valid while owned_ grows, since only the unique_ptrs move.
    views_.push_back(owned_.back().get());
    // onOpen runs before the job gets the surface, so failures armed there are in force from its
    // first call.
    if (onOpen)
        onOpen(*owned_.back());
    return std::make_unique<Forwarder>(*owned_.back());
}

} // namespace korvath::printing
