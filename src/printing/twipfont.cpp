#include "twipfont.h"

#include <QFontMetricsF>
#include <QImage>

namespace korvath::printing {

namespace {

// A paint device of 1440 dots per inch to measure against.
const QImage& measuringDevice()
{
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_Grayscale8);
        const int dpm = qRound(1440 / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

} // namespace

QFont sheetFont(const QString& family, double points, bool bold)
{
    QFont f;
    if (!family.isEmpty())
        f.setFamilies({family});
    f.setPointSizeF(points);
    f.setBold(bold);
    // Unhinted outlines: the same advances on every device.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

double twipWidth(const QFont& font, const QString& s)
{
    return QFontMetricsF(font, &measuringDevice()).horizontalAdvance(s);
}

double twipAscent(const QFont& font) { return QFontMetricsF(font, &measuringDevice()).ascent(); }

double twipHeight(const QFont& font)
{
    const QFontMetricsF m(font, &measuringDevice());
    return m.ascent() + m.descent();
}

} // namespace korvath::printing
