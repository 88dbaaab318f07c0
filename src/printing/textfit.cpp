#include "textfit.h"

#include <cmath>

namespace korvath::printing {

namespace {
constexpr double kSmallestSize = 1;
}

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
    // on the same line as its neighbours.
    CanvasLabel lowered = label;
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
