#pragma once
// The sheet surface that prints: a QPainter on a QPdfWriter of 1440 dots per
// inch, so one device unit is one twip and no scale is needed. The page is
// portrait with 0.25 in margins; the painter's origin is the printable
// area's top-left corner.
//
// The PDF is composed in memory. end() finishes it, checks that the whole
// document was made, and hands it to the deliver function (saving through
// the one checked writer, spooling); a sheet that could not be finished is
// never delivered, so nothing partial is ever saved or spooled.
#include "sheetsurface.h"

#include <QByteArray>
#include <QFont>
#include <QPageSize>
#include <QPainter>

#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class QPdfWriter;

namespace korvath::printing {

inline constexpr double kSheetMarginInch = 0.25;

class PainterSurface final : public SheetSurface {
public:
    // Receives the finished PDF; may throw (PrinterNotReady, SheetError or
    // any other failure).
    using Deliver = std::function<void(const QByteArray& pdf)>;

    explicit PainterSurface(QPageSize::PageSizeId paper = QPageSize::Letter, Deliver deliver = {},
                            const QString& title = {});
    ~PainterSurface() override;

    // A delivery that saves the finished PDF as path (replacing a file
    // there) through the checked writer; a save that fails throws a
    // SheetError naming the file ("Disk full (...)") and leaves the file
    // that stood there as it was. Where the disk or the folder refused the
    // file (full, read-only, ...), the error explains it as that refusal
    // ("'x.pdf' cannot be saved in '/home/x': the disk is full. ...",
    // zExplainRefusal); a refusal the writer told in words of its own
    // (whose rights the save would change) keeps them
    // (SheetError::writersWords).
    static Deliver saveAs(const QString& path);

    // The sheet is handed over as this many pages, each the whole sheet
    // (1 unless told; set before anything is drawn).
    void setCopies(int copies);

    SheetArea area() const override { return area_; }
    double paperWidth() const override { return paperWidth_; }
    QStringList families() const override;
    void setFont(const QString& family, double points, bool bold) override;
    double textWidth(const QString& s) const override;
    double textHeight(const QString& s) const override;
    double printLine(double x, double y, const QString& s) override;
    void paint(const QImage& image, const QRectF& rect, Blend blend) override;
    void circle(QPointF centre, double radius) override;
    void line(QPointF from, QPointF to) override;
    void end() override;
    void discard() override;

private:
    enum class Pen { None, Text, Circle };
    void usePen(Pen pen);
    bool finishPainting();
    // Keeps a drawing step for the further copies.
    void keep(std::function<void()> step);
    const QImage& ringPicture(double radius);

    QByteArray pdf_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    Deliver deliver_;
    SheetArea area_;
    double paperWidth_ = 0;
    QFont font_;
    double ascent_ = 0;
    double height_ = 0;
    bool finished_ = false;
    bool fontDirty_ = true;
    Pen pen_ = Pen::None;
    QImage ring_;
    double ringRadius_ = 0;
    int copies_ = 1;
    // The drawing steps of the page, replayed on each further copy.
    std::vector<std::function<void()>> steps_;
    bool replaying_ = false;
};

} // namespace korvath::printing
