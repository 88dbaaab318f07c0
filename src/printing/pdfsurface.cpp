#include "pdfsurface.h"

#include "twipfont.h"

#include "sheetjob.h"

#include "core/errorreport.h"
#include "core/fileio.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvath::printing {

namespace {

// The ring of a circle and a line: 6 twips (0.3 pt), the hairline of print.
constexpr double kHairline = 6;

// A picture that darkens the page as a bitwise AND with white paper would:
// black with the picture's darkness as its opacity. Over white paper this
// gives the picture itself; over printed text the text stays dark.
QImage andMask(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QImage out(grey.size(), QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* src = grey.constScanLine(y);
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < grey.width(); ++x)
            dst[x] = qRgba(0, 0, 0, 255 - src[x]);
    }
    return out;
}

} // namespace

PainterSurface::PainterSurface(QPageSize::PageSizeId paper, Deliver deliver, const QString& title)
    : deliver_(std::move(deliver))
{
    // Composed in memory: no temporary file that a full folder could cut
    // short. Only the finished document is written anywhere, by its delivery.
    buffer_ = std::make_unique<QBuffer>(&pdf_);
    if (!buffer_->open(QIODevice::WriteOnly))
        throw SheetError(ErrorInfo(err::OutOfMemory));
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    writer_->setResolution(1440);
    writer_->setCreator(QStringLiteral("The Korvath"));
    if (!title.isEmpty())
        writer_->setTitle(title);
    const QPageLayout layout(QPageSize(paper), QPageLayout::Portrait,
                             QMarginsF(kSheetMarginInch, kSheetMarginInch, kSheetMarginInch, kSheetMarginInch),
                             QPageLayout::Inch);
    writer_->setPageLayout(layout);
    if (!painter_.begin(writer_.get()))
        throw std::runtime_error("Cannot start the sheet document");
    const QRect paintRect = layout.paintRectPixels(1440);
    area_ = {0, 0, double(paintRect.width()), double(paintRect.height())};
    paperWidth_ = layout.fullRectPixels(1440).width();
    setFont(QString(), 8, false);
}

PainterSurface::~PainterSurface() { finishPainting(); }

PainterSurface::Deliver PainterSurface::saveAs(const QString& path)
{
    return [path](const QByteArray& pdf) {
        // Through the one checked writer: a sheet that cannot be written
        // whole leaves the file that stood there as it was.
        ErrorInfo error;
        // A new sheet gets the permissions the user's umask leaves; one
        // saved over an older sheet keeps that file's. A file the disk or
        // the folder refused (a full disk, say) is told as that refusal.
        if (!zWriteFileAtomically(path, pdf, &error)) {
            // Words the writer made whole stay as they are (zExplainRefusal).
            const bool writersWords = !error.explanation.isEmpty() && !error.refusal && !error.savedUnconfirmed;
            zExplainRefusal(error, path, NotDone::Saved);
            throw SheetError(error, writersWords);
        }
    };
}

QStringList PainterSurface::families() const { return QFontDatabase::families(); }

void PainterSurface::setCopies(int copies)
{
    copies_ = std::max(1, copies);
    steps_.clear();
    // Each copy starts in the font the page starts in.
    keep([this, font = font_, ascent = ascent_, height = height_] {
        font_ = font;
        ascent_ = ascent;
        height_ = height;
        fontDirty_ = true;
    });
}

void PainterSurface::keep(std::function<void()> step)
{
    if (copies_ > 1 && !replaying_)
        steps_.push_back(std::move(step));
}

void PainterSurface::setFont(const QString& family, double points, bool bold)
{
    keep([this, family, points, bold] { setFont(family, points, bold); });
    font_ = sheetFont(family, points, bold);
    ascent_ = twipAscent(font_);
    height_ = twipHeight(font_);
    fontDirty_ = true;
}

double PainterSurface::textWidth(const QString& s) const { return twipWidth(font_, s); }

double PainterSurface::textHeight(const QString&) const { return height_; }

double PainterSurface::printLine(double x, double y, const QString& s)
{
    keep([this, x, y, s] { printLine(x, y, s); });
    if (fontDirty_) {
        painter_.setFont(font_);
        fontDirty_ = false;
    }
    usePen(Pen::Text);
    painter_.drawText(QPointF(x, y + ascent_), s);
    return y + height_;
}

const QImage& PainterSurface::ringPicture(double radius)
{
    if (ring_.isNull() || ringRadius_ != radius) {
        const int size = int(std::ceil(2 * radius + kHairline + 2));
        QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, kHairline));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(size / 2.0, size / 2.0), radius, radius);
        p.end();
        ring_ = img;
        ringRadius_ = radius;
    }
    return ring_;
}

void PainterSurface::paint(const QImage& image, const QRectF& rect, Blend blend)
{
    keep([this, image, rect, blend] { paint(image, rect, blend); });
    if (blend == Blend::And)
        painter_.drawImage(rect, andMask(image));
    else
        painter_.drawImage(rect, image);
}

void PainterSurface::circle(QPointF centre, double radius)
{
    keep([this, centre, radius] { circle(centre, radius); });
    // Circles are gathered into one path and drawn together: one fill and
    // one stroke for a sheet's worth of circles.
    // Every circle of a sheet is one picture of a ring (white inside, a
    // hairline ring, clear outside), stored once in the document and placed
    // at each centre: a sheet of a few hundred circles then writes a few
    // bytes per circle instead of a path, which is what keeps a sheet quick
    // to compose. One pixel of the ring is one twip (1440 dots per inch).
    const QImage& ring = ringPicture(radius);
    const double half = ring.width() / 2.0;
    painter_.drawImage(QRectF(centre - QPointF(half, half), QSizeF(ring.width(), ring.height())), ring);
}

void PainterSurface::line(QPointF from, QPointF to)
{
    keep([this, from, to] { line(from, to); });
    usePen(Pen::Circle);
    painter_.drawLine(from, to);
}

void PainterSurface::usePen(Pen pen)
{
    // The painter's state is changed only when it differs: every change is
    // written into the page's content.
    if (pen == pen_)
        return;
    pen_ = pen;
    painter_.setPen(pen == Pen::Text ? QPen(Qt::black) : QPen(Qt::black, kHairline));
    painter_.setBrush(pen == Pen::Text ? QBrush() : QBrush(Qt::white));
}

bool PainterSurface::finishPainting()
{
    if (finished_)
        return false;
    finished_ = true;
    // The document is complete only when the painter could end it (the
    // last page and the file's trailer are written here).
    const bool ended = painter_.isActive() ? painter_.end() : false;
    writer_.reset();
    const bool whole = ended && buffer_ && buffer_->isOpen() && pdf_.right(16).contains("%%EOF");
    buffer_.reset();
    return whole;
}

void PainterSurface::end()
{
    // The further copies: the page drawn again on a page of its own.
    if (!finished_ && copies_ > 1) {
        replaying_ = true;
        for (int k = 1; k < copies_; ++k) {
            if (!writer_->newPage()) {
                discard();
                throw SheetError(ErrorInfo(err::DeviceIOError));
            }
            pen_ = Pen::None;
            fontDirty_ = true;
            for (const auto& step : steps_)
                step();
        }
        replaying_ = false;
        steps_.clear();
    }
    const bool whole = finishPainting();
    const QByteArray pdf = std::exchange(pdf_, QByteArray());
    if (!whole)
        throw SheetError(ErrorInfo(err::DeviceIOError));
    if (deliver_)
        deliver_(pdf);
}

void PainterSurface::discard()
{
    steps_.clear();
    finishPainting();
    pdf_.clear();
}

} // namespace korvath::printing
