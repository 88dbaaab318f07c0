#include "twipfont.h"

#include <QFontMetricsF>
#include <QHash>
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

// Metrics by face, size and weight: a sheet asks for the same few fonts
// over and over.
const QFontMetricsF& metrics(const QFont& font)
{
    static QHash<QString, QFontMetricsF> cache;
    const QString key = font.families().value(0) + QLatin1Char('|') + QString::number(font.pointSizeF())
        + (font.bold() ? QLatin1String("|b") : QLatin1String("|r"));
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QFontMetricsF(font, &measuringDevice()));
    return *it;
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

double twipWidth(const QFont& font, const QString& s) { return metrics(font).horizontalAdvance(s); }

double twipAscent(const QFont& font) { return metrics(font).ascent(); }

double twipHeight(const QFont& font)
{
    const QFontMetricsF& m = metrics(font);
    return m.ascent() + m.descent();
}

} // namespace korvath::printing
