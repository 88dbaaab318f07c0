#pragma once
// Reading a sheet PDF back in tests, through the poppler tools:
// pdftotext -bbox for the words and their boxes, pdftoppm for a grey page
// image, pdffonts for the fonts, pdfinfo for the page count and size.
//
// Sheet positions are twips from the printable area's corner; the PDF's are
// points from the paper's corner: one point is 20 twips, and the corner lies
// one margin (0.25 in, 18 pt) in.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvath::test {

struct PdfWord {
    QString text;
    QRectF box; // points, yMin is the word's top
};

struct PdfPage {
    double width = 0;  // points
    double height = 0; // points
    std::vector<PdfWord> words;
};

// The pages of a PDF with their words (pdftotext -bbox).
std::vector<PdfPage> pdfPages(const QString& pdf);
// Font names (pdffonts), e.g. "ABCDEF+LiberationSans".
QStringList pdfFonts(const QString& pdf);
// Page 1 as a grey image at dpi (pdftoppm -r dpi -gray).
QImage pdfPageImage(const QString& pdf, int dpi = 288);

// Converts a sheet point in twips to PDF points, and back.
QPointF twipsToPoints(QPointF twips, double marginInch = 0.25);
QPointF pointsToTwips(QPointF points, double marginInch = 0.25);
// A sheet point in twips as a pixel of a page image at dpi.
QPointF twipsToPixels(QPointF twips, int dpi = 288, double marginInch = 0.25);

// The first word equal to text on a page (nullptr when none).
const PdfWord* findWord(const PdfPage& page, const QString& text);
// Every word equal to text.
std::vector<PdfWord> findWords(const PdfPage& page, const QString& text);

// True when a sheet circle (white inside, dark ring) of radius r pixels is
// centred at c in a grey page image.
bool ringAt(const QImage& grey, QPointF c, double r);

// Where a run of the tools fails the test reports this text.
QString lastToolError();

} // namespace korvath::test
