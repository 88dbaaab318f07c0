/*
 * Runs the poppler command-line tools on a PDF and turns their output into words with boxes, font
 * names and a grey page image. It also converts between sheet twips, PDF points and image pixels,
 * and probes an image for a drawn circle. Every tool run goes through runTool: on failure it keeps
 * the tool's error text for lastToolError and answers empty output, so callers then see no pages,
 * no fonts or a null image.
 */
#include "pdf_helpers.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>

namespace korvath::test {

namespace {

// Holds only the latest failure and is not cleared by a later success.
QString gLastError;

QByteArray runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A run fails on a 60-second timeout, a crash or a nonzero exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        gLastError = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

QString lastToolError() { return gLastError; }

std::vector<PdfPage> pdfPages(const QString& pdf)
{
    std::vector<PdfPage> pages;
    // "-" sends the output to stdout; with -bbox it is XHTML, which is read as XML.
    const QByteArray html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A page element opens a new page; a word that comes before any page is dropped.
        if (xml.name() == QLatin1String("page")) {
            PdfPage p;
            p.width = xml.attributes().value(QLatin1String("width")).toDouble();
            p.height = xml.attributes().value(QLatin1String("height")).toDouble();
            pages.push_back(p);
        } else if (xml.name() == QLatin1String("word") && !pages.empty()) {
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            PdfWord w;
            // The coordinates are read first because readElementText moves the reader past the
            // element.
            w.text = xml.readElementText();
            w.box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
            pages.back().words.push_back(w);
        }
    }
    return pages;
}

QStringList pdfFonts(const QString& pdf)
{
    QStringList out;
    const QStringList lines = QString::fromLocal8Bit(runTool(QStringLiteral("pdffonts"), {pdf})).split('\n');
    // The first two lines of pdffonts output are the column titles and a dashed rule; the font
    // name is the first field of each later line.
    for (int i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(' ', 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

QImage pdfPageImage(const QString& pdf, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    // With -singlefile the image is written as base.pgm, with no page suffix; if the tool fails,
    // no file exists and img is null.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), pdf, base});
    QImage img(base + QStringLiteral(".pgm"));
    return img.convertToFormat(QImage::Format_Grayscale8);
}

QPointF twipsToPoints(QPointF twips, double marginInch)
{
    // With the 0.25 in margin, twips (1000, 2000) become (18 + 50, 18 + 100) = (68, 118) points.
    return QPointF(marginInch * 72 + twips.x() / 20.0, marginInch * 72 + twips.y() / 20.0);
}

QPointF pointsToTwips(QPointF points, double marginInch)
{
    return QPointF((points.x() - marginInch * 72) * 20.0, (points.y() - marginInch * 72) * 20.0);
}

QPointF twipsToPixels(QPointF twips, int dpi, double marginInch)
{
    // There are 1440 twips to the inch; at 288 dpi, x = 6000 twips gives (360 + 6000) * 288 / 1440
    // = 1272 pixels.
    return QPointF((marginInch * 1440 + twips.x()) * dpi / 1440.0, (marginInch * 1440 + twips.y()) * dpi / 1440.0);
}

const PdfWord* findWord(const PdfPage& page, const QString& text)
{
    for (const PdfWord& w : page.words)
        if (w.text == text)
            return &w;
    return nullptr;
}

std::vector<PdfWord> findWords(const PdfPage& page, const QString& text)
{
    std::vector<PdfWord> out;
    for (const PdfWord& w : page.words)
        if (w.text == text)
            out.push_back(w);
    return out;
}

bool ringAt(const QImage& grey, QPointF c, double r)
{
    // Pixels outside the image read as white, so a ray that leaves the image never counts as dark.
    auto px = [&](double x, double y) -> int {
        const int ix = int(std::lround(x)), iy = int(std::lround(y));
        if (ix < 0 || iy < 0 || ix >= grey.width() || iy >= grey.height())
            return 255;
        return grey.constScanLine(iy)[ix];
    };
    // Inside: white (a small disc around the centre).
    for (double dx = -r / 3; dx <= r / 3; dx += 1)
        for (double dy = -r / 3; dy <= r / 3; dy += 1)
            if (px(c.x() + dx, c.y() + dy) < 200)
                return false;
    // The ring: on most of 16 rays a dark pixel within a pixel of radius r.
    int dark = 0;
    // There are 16 rays 22.5 degrees apart, each sampled from r - 1.5 to r + 1.5 in half-pixel
    // steps; 14 of them must reach below 160, so two gaps are allowed.
    for (int k = 0; k < 16; ++k) {
        const double a = k * M_PI / 8;
        int best = 255;
        for (double d = r - 1.5; d <= r + 1.5; d += 0.5)
            best = std::min(best, px(c.x() + d * std::cos(a), c.y() + d * std::sin(a)));
        if (best < 160)
            ++dark;
    }
    return dark >= 14;
}

} // namespace korvath::test
