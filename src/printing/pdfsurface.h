#pragma once
// The sheet surface that prints: a QPainter on a QPdfWriter of 1440 dots per
// inch, so one device unit is one twip and no scale is needed. The page is
// portrait with 0.25 in margins; the painter's origin is the printable
// area's top-left corner.
//
// The PDF is written to a temporary file. end() finishes it and hands the
// file to the deliver function (spooling, saving); discard() and a failed
// delivery delete it, so nothing partial is ever left behind or spooled.
#include "sheetsurface.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>

#include <functional>
#include <memory>

class QPdfWriter;

namespace korvath::printing {

inline constexpr double kSheetMarginInch = 0.25;

class PainterSurface final : public SheetSurface {
public:
    // Receives the finished PDF's path; may throw (PrinterNotReady or any
    // other failure). The file is deleted after it returns or throws.
    using Deliver = std::function<void(const QString& pdfPath)>;

    explicit PainterSurface(QPageSize::PageSizeId paper = QPageSize::Letter, Deliver deliver = {},
                            const QString& title = {});
    ~PainterSurface() override;

    // A delivery that copies the finished PDF to path (replacing a file
    // there); a copy that fails throws.
    static Deliver saveAs(const QString& path);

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

    // The temporary PDF (until end() or discard() removes it).
    QString pdfPath() const { return path_; }

private:
    enum class Pen { None, Text, Circle };
    void usePen(Pen pen);
    void finishPainting();
    const QImage& ringPicture(double radius);
    void removeFile();

    QString path_;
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
};

} // namespace korvath::printing
