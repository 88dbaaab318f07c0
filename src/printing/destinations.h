#pragma once
// Where sheets go: the CUPS destinations and a PDF file.
//
// The destinations are listed in the order libcups gives them, followed by
// "PDF file", which is always there. A sheet for a printer is composed into
// a temporary PDF and sent as one CUPS job when it is finished; a cancelled
// or failed sheet is never sent. The "default printer" is the user's CUPS
// default, the Default line of ~/.cups/lpoptions.
#include "sheetjob.h"
#include "sheetsurface.h"

#include <QPageSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace korvath::printing {

struct PrintDestination {
    QString name;       // CUPS destination name, or "PDF file"
    QString where;      // the device-uri ("" for the PDF file)
    bool isDefault = false;
    bool isPdfFile = false;
};

// The name of the PDF file destination.
QString pdfFileDestinationName();

// The CUPS destinations in libcups order, then "PDF file".
std::vector<PrintDestination> printDestinations();

// The name of the current default destination ("" when there is none).
QString currentDefaultPrinter();

// Makes name the user's default destination. Answers 0 on success, else the
// CUPS status code of the failure.
int zSetDefaultPrinter(const QString& name);

// The print-quality of a quality list entry (0 Draft, 1 Low, 2 Medium,
// 3 High): 3, 3, 4, 5; nothing for any other entry.
std::optional<int> printQualityValue(int entry);

// Throws PrinterNotReady when the destination is gone, stopped, not
// accepting jobs, or CUPS cannot be reached.
void checkPrinterReady(const QString& name);

// The paper of a destination: A4 when its media says so, else Letter. A
// queue whose options name no media answers the printer's default media;
// the locale's paper only when CUPS cannot tell.
QPageSize::PageSizeId destinationPaper(const QString& name);

// The PWG name of a paper as a job's media ("iso_a4_210x297mm",
// "na_letter_8.5x11in"); empty for a paper that has none.
QString pwgMediaName(QPageSize::PageSizeId paper);

// Sends a finished PDF to a destination as one job; with a paper, the job
// asks for it (its media), so that the queue neither scales the sheet nor
// prints it on the paper it loads by default. Throws PrinterNotReady (see
// checkPrinterReady) or another failure with CUPS's text.
void sendToPrinter(const QString& name, const QString& pdf, const QString& title, std::optional<int> quality,
                   std::optional<QPageSize::PageSizeId> paper = std::nullopt);

// Sends a finished PDF held in memory: it is written whole into a file of
// the temporary folder, sent as above, and the file is removed. A file that
// cannot be written throws a SheetError naming it ("Disk full (...)"), and
// nothing is sent.
void sendPdfToPrinter(const QString& name, const QByteArray& pdf, const QString& title, std::optional<int> quality,
                      std::optional<QPageSize::PageSizeId> paper = std::nullopt);

// Sheets for a CUPS destination: every job checks the printer first and is
// sent when finished.
class PrinterTarget final : public SheetTarget {
public:
    PrinterTarget(QString name, std::optional<int> quality) : name_(std::move(name)), quality_(quality) {}
    std::unique_ptr<SheetSurface> open() override;
    // The job title of the next sheets.
    void setTitle(const QString& title) { title_ = title; }
    // The paper of the next sheets (by default the destination's); a paper
    // set here is also the media their jobs ask for.
    void setPaper(std::optional<QPageSize::PageSizeId> paper) { paper_ = paper; }
    // Each job prints its sheet this many times, as pages of the one job.
    void setCopies(int copies) { copies_ = copies; }
    const QString& name() const { return name_; }
    // Why the printer could not take the last sheet (PrinterNotReady::why:
    // "the printer is gone"); empty where nothing of the kind stopped it.
    const QString& notReady() const { return *notReady_; }
private:
    QString name_;
    std::shared_ptr<QString> notReady_ = std::make_shared<QString>();
    std::optional<int> quality_;
    QString title_;
    std::optional<QPageSize::PageSizeId> paper_;
    int copies_ = 1;
};

// Sheets saved into one PDF file (each job replaces the file), on the paper
// given or else the locale's.
class PdfFileTarget final : public SheetTarget {
public:
    explicit PdfFileTarget(QString path, std::optional<QPageSize::PageSizeId> paper = std::nullopt)
        : path_(std::move(path)), paper_(paper)
    {
    }
    std::unique_ptr<SheetSurface> open() override;
    const QString& path() const { return path_; }
    // Each job writes its sheet this many times, one page each.
    void setCopies(int copies) { copies_ = copies; }
    // Why the disk, the folder or the writer refused the file of the last
    // sheet (a full disk, say: PainterSurface::saveAs); none where nothing
    // was refused.
    const SheetError* refusal() const { return refusal_->has_value() ? &**refusal_ : nullptr; }
private:
    QString path_;
    std::optional<QPageSize::PageSizeId> paper_;
    int copies_ = 1;
    std::shared_ptr<std::optional<SheetError>> refusal_ = std::make_shared<std::optional<SheetError>>();
};

// The paper for a PDF file: the paper of the user's locale (its LC_PAPER
// category: A4 for en_GB, de_DE or C, Letter for en_US or en_CA). A locale
// the system has no data for gives Letter where the US units are used, A4
// elsewhere.
QPageSize::PageSizeId localPaper();

// The paper of a locale's paper size in millimetres: A4 (210 x 297) or
// Letter (216 x 279); nothing for any other size.
std::optional<QPageSize::PageSizeId> paperOfSize(int widthMm, int heightMm);

// Whether a whole sheet goes on a paper: at least as wide as A4 and as tall
// as Letter (A4, Letter, Legal, A3 do; A5 and custom sizes do not).
bool paperHoldsSheet(QPageSize::PageSizeId paper);

} // namespace korvath::printing
