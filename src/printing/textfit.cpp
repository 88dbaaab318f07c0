#include "textfit.h"

#include <cmath>

namespace korvath::printing {

namespace {

// Below this a text is no longer read at the table: it is cut instead.
constexpr double kSmallestSize = 4;

// The longest start of text that, with an ellipsis after it, is at most
// room wide in the job's current font ("" and the ellipsis alone when not
// even one character fits).
QString cutToFit(const SheetJob& job, const QString& prefix, const QString& text, double room)
{
    const QString ellipsis(QChar(0x2026));
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (job.textWidth(prefix + text.left(mid) + ellipsis) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    // A cut never ends in a blank or splits a surrogate pair.
    QString kept = text.left(lo);
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept + ellipsis;
}

} // namespace

double fittedSize(double size, double width, double room)
{
    if (width <= room || width <= 0)
        return size;
    return std::max(kSmallestSize, std::floor(size * room / width * 4) / 4);
}

void placeWithin(SheetJob& job, QPointF origin, const CanvasLabel& label, bool bold, double right,
                 const QString& prefix)
{
    if (bold != job.bold())
        job.setBold(bold);
    const QString text = prefix + label.Caption;
    const double room = right - label.Left;
    const double size = job.size();
    const double height = job.textHeight(text);
    double width = job.textWidth(text);
    if (width <= room) {
        job.placeAs(origin, label, bold, prefix);
        return;
    }
    // Metrics do not scale quite linearly at small sizes: step down until
    // the text really fits.
    double fitted = fittedSize(size, width, room);
    job.setSize(fitted);
    while ((width = job.textWidth(text)) > room && fitted > kSmallestSize) {
        fitted = std::max(kSmallestSize, fitted - 0.25);
        job.setSize(fitted);
    }
    // The smaller text keeps the foot of the line it stands in, so it reads
    // on the same line as its neighbours. One that does not fit even at the
    // smallest size is cut with an ellipsis: it never crosses its field.
    CanvasLabel lowered = label;
    if (width > room)
        lowered.Caption = cutToFit(job, prefix, label.Caption, room);
    lowered.Top += height - job.textHeight(text);
    job.placeAs(origin, lowered, bold, prefix);
    job.setSize(size);
}

double fieldRight(const LabelArray& labels, size_t index, double columnRight, double gap)
{
    const CanvasLabel& self = labels.at(index);
    double right = columnRight;
    for (const CanvasLabel& other : labels)
        if (&other != &self && other.Top == self.Top && other.Left > self.Left && !other.Caption.isEmpty())
            right = std::min(right, other.Left - gap);
    return right;
}

} // namespace korvath::printing
