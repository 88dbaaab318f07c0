#include "pdfsurface.h"

#include "twipfont.h"

#include "core/fileio.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cmath>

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
    QTemporaryFile tmp(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-sheet-XXXXXX.pdf")));
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw std::runtime_error("Cannot create a temporary file: " + tmp.errorString().toStdString());
    path_ = tmp.fileName();
    tmp.close();

    writer_ = std::make_unique<QPdfWriter>(path_);
    writer_->setResolution(1440);
    writer_->setCreator(QStringLiteral("The Korvath"));
    if (!title.isEmpty())
        writer_->setTitle(title);
    const QPageLayout layout(QPageSize(paper), QPageLayout::Portrait,
                             QMarginsF(kSheetMarginInch, kSheetMarginInch, kSheetMarginInch, kSheetMarginInch),
                             QPageLayout::Inch);
    writer_->setPageLayout(layout);
    if (!painter_.begin(writer_.get())) {
        removeFile();
        throw std::runtime_error("Cannot start the sheet document");
    }
    const QRect paintRect = layout.paintRectPixels(1440);
    area_ = {0, 0, double(paintRect.width()), double(paintRect.height())};
    paperWidth_ = layout.fullRectPixels(1440).width();
    setFont(QString(), 8, false);
}

PainterSurface::~PainterSurface()
{
    if (!finished_) {
        finishPainting();
        removeFile();
    }
}

PainterSurface::Deliver PainterSurface::saveAs(const QString& path)
{
    return [path](const QString& pdf) {
        // Through the one checked writer: a sheet that cannot be written
        // whole leaves the file that stood there as it was.
        MappedFile sheet;
        ErrorInfo error;
        if (!sheet.open(pdf, &error) || !zWriteFileAtomically(path, sheet.bytes(), &error))
            throw std::runtime_error(("Cannot write " + path + " (" + error.description + ")").toStdString());
        // The temporary file was private; the saved sheet is an ordinary file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    };
}

QStringList PainterSurface::families() const { return QFontDatabase::families(); }

void PainterSurface::setFont(const QString& family, double points, bool bold)
{
    font_ = sheetFont(family, points, bold);
    ascent_ = twipAscent(font_);
    height_ = twipHeight(font_);
    fontDirty_ = true;
}

double PainterSurface::textWidth(const QString& s) const { return twipWidth(font_, s); }

double PainterSurface::textHeight(const QString&) const { return height_; }

double PainterSurface::printLine(double x, double y, const QString& s)
{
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
    if (blend == Blend::And)
        painter_.drawImage(rect, andMask(image));
    else
        painter_.drawImage(rect, image);
}

void PainterSurface::circle(QPointF centre, double radius)
{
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

void PainterSurface::finishPainting()
{
    if (!finished_) {
        finished_ = true;
        if (painter_.isActive())
                if (painter_.isActive())
            painter_.end();
        writer_.reset();
    }
}

void PainterSurface::removeFile()
{
    if (!path_.isEmpty())
        QFile::remove(path_);
}

void PainterSurface::end()
{
    finishPainting();
    struct Remove {
        PainterSurface* s;
        ~Remove() { s->removeFile(); }
    } remove{this};
    if (deliver_)
        deliver_(path_);
}

void PainterSurface::discard()
{
    finishPainting();
    removeFile();
}

} // namespace korvath::printing
