#include "destinations.h"

#include "pdfsurface.h"
#include "sheetjob.h"

#include "core/fileerrors.h"
#include "core/fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cups/cups.h>
#include <cups/pwg.h>
#include <langinfo.h>
#include <locale.h>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace korvath::printing {

namespace {

// The destination list of libcups, freed on scope exit.
struct Dests {
    cups_dest_t* list = nullptr;
    int count = 0;
    Dests() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
    ~Dests() { cupsFreeDests(count, list); }
    Dests(const Dests&) = delete;
    Dests& operator=(const Dests&) = delete;
};

QString option(const cups_dest_t* d, const char* name)
{
    return QString::fromUtf8(cupsGetOption(name, d->num_options, d->options));
}

QString cupsText(const char* s) { return QString::fromUtf8(s ? s : ""); }

// Makes name the Default line of the user's lpoptions, keeping every other
// line, as `lpoptions -d` does. Written here for every user, not by libcups:
// libcups answers a failed write with an error code that may be 0, and as
// root it would write the system-wide file instead. Answers 0 or the
// failure's CUPS status.
int writeUserDefault(const QString& name)
{
    const QString dir = QDir::home().filePath(QStringLiteral(".cups"));
    // A folder made here is the user's alone, as CUPS makes it; one that is
    // there keeps the permissions its user gave it: a folder made read-only
    // fails the write below, which is reported, never opened up.
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir))
            return IPP_STATUS_ERROR_INTERNAL;
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString path = QDir(dir).filePath(QStringLiteral("lpoptions"));
    QStringList lines;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
            return IPP_STATUS_ERROR_INTERNAL;
        // A user's options file is a few lines; a huge one is not ours.
        if (in.size() > 1 << 20)
            return IPP_STATUS_ERROR_INTERNAL;
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        in.close();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    bool found = false;
    for (QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 2)
            continue;
        const QString key = f[0].toLower();
        if (key != QLatin1String("dest") && key != QLatin1String("default"))
            continue;
        const QString rest = line.mid(line.indexOf(f[0]) + f[0].size());
        // The name may carry an instance ("name/instance"): only the plain
        // destination is the default.
        if (f[1] == name) {
            line = QStringLiteral("Default") + rest;
            found = true;
        } else if (key == QLatin1String("default")) {
            line = QStringLiteral("Dest") + rest;
        }
    }
    if (!found)
        lines << QStringLiteral("Default ") + name;
    // The one checked writer: on a full disk the old file stays as it was.
    // The log names the file and the reason the caller's report lacks.
    ErrorInfo error;
    if (!zWriteFileAtomically(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error)) {
        zWriteLog(QStringLiteral("Set default printer: ") + error.description);
        return IPP_STATUS_ERROR_INTERNAL;
    }
    return 0;
}

bool notReadyStatus(ipp_status_t s)
{
    return s == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS || s == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
        || s == IPP_STATUS_ERROR_NOT_FOUND || s == IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED
        || s == IPP_STATUS_ERROR_DEVICE || s == IPP_STATUS_ERROR_TEMPORARY;
}

// Why a printer cannot print, for the status the print system answered
// (PrinterNotReady::why).
std::string notReadyWhy(ipp_status_t s)
{
    switch (s) {
    case IPP_STATUS_ERROR_NOT_FOUND: return "the printer is gone";
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return "the printer is not accepting jobs";
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED: return "the printer is stopped";
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE: return "the print system cannot be reached";
    default: return "the printer cannot print";
    }
}

} // namespace

QString pdfFileDestinationName() { return QStringLiteral("PDF file"); }

std::vector<PrintDestination> printDestinations()
{
    std::vector<PrintDestination> out;
    {
        Dests d;
        for (int i = 0; i < d.count; ++i) {
            const cups_dest_t& dest = d.list[i];
            if (dest.instance)
                continue;
            PrintDestination p;
            p.name = cupsText(dest.name);
            p.where = option(&dest, "device-uri");
            p.isDefault = dest.is_default != 0;
            out.push_back(p);
        }
    }
    PrintDestination pdf;
    pdf.name = pdfFileDestinationName();
    pdf.isPdfFile = true;
    out.push_back(pdf);
    return out;
}

QString currentDefaultPrinter()
{
    Dests d;
    for (int i = 0; i < d.count; ++i)
        if (d.list[i].is_default && !d.list[i].instance)
            return cupsText(d.list[i].name);
    return {};
}

int zSetDefaultPrinter(const QString& name)
{
    const QByteArray n = name.toUtf8();
    Dests d;
    if (!cupsGetDest(n.constData(), nullptr, d.count, d.list)) {
        const ipp_status_t s = cupsLastError();
        return s > IPP_STATUS_OK_EVENTS_COMPLETE ? int(s) : int(IPP_STATUS_ERROR_NOT_FOUND);
    }
    return writeUserDefault(name);
}

std::optional<int> printQualityValue(int entry)
{
    switch (entry) {
    case 0:
    case 1:
        return IPP_QUALITY_DRAFT;
    case 2:
        return IPP_QUALITY_NORMAL;
    case 3:
        return IPP_QUALITY_HIGH;
    default:
        return std::nullopt;
    }
}

void checkPrinterReady(const QString& name)
{
    const QByteArray n = name.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, n.constData(), nullptr);
    if (!dest) {
        // A scheduler that answered has no such queue (deleted, say);
        // otherwise none answered.
        const ipp_status_t s = cupsLastError();
        throw PrinterNotReady("The printer " + n.toStdString() + " cannot be reached",
                              s == IPP_STATUS_OK || s == IPP_STATUS_ERROR_NOT_FOUND
                                  ? notReadyWhy(IPP_STATUS_ERROR_NOT_FOUND)
                                  : notReadyWhy(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE));
    }
    const QString state = option(dest, "printer-state");
    const QString accepting = option(dest, "printer-is-accepting-jobs");
    cupsFreeDests(1, dest);
    if (state == QLatin1String("5"))
        throw PrinterNotReady("The printer " + n.toStdString() + " is stopped",
                              notReadyWhy(IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED));
    if (accepting == QLatin1String("false"))
        throw PrinterNotReady("The printer " + n.toStdString() + " is not accepting jobs",
                              notReadyWhy(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS));
}

QPageSize::PageSizeId destinationPaper(const QString& name)
{
    const QByteArray n = name.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, n.constData(), nullptr);
    QString media;
    if (dest) {
        media = option(dest, "media");
        if (media.isEmpty())
            media = option(dest, "media-default");
        // A queue whose options name no paper: the paper the printer itself
        // loads by default (its media-default, or its PPD's page size).
        if (media.isEmpty()) {
            if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
                cups_size_t size{};
                if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size))
                    media = QString::fromUtf8(size.media);
                cupsFreeDestInfo(info);
            }
        }
        cupsFreeDests(1, dest);
    }
    // Only when the print system cannot say: the paper of the user's locale.
    if (media.isEmpty())
        return localPaper();
    return media.contains(QLatin1String("a4"), Qt::CaseInsensitive) ? QPageSize::A4 : QPageSize::Letter;
}

std::optional<QPageSize::PageSizeId> paperOfSize(int widthMm, int heightMm)
{
    if (widthMm == 210 && heightMm == 297)
        return QPageSize::A4;
    if (widthMm == 216 && heightMm == 279)
        return QPageSize::Letter;
    return std::nullopt;
}

QPageSize::PageSizeId localPaper()
{
    // The paper category of the user's locale (LC_ALL, LC_PAPER, LANG), read
    // through a locale object of its own so that nothing of the program's
    // locale changes.
    if (locale_t paper = newlocale(LC_PAPER_MASK, "", locale_t(nullptr))) {
        // glibc answers the two numbers (millimetres) in the pointer itself.
        const auto width = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, paper)));
        const auto height = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
        freelocale(paper);
        if (const std::optional<QPageSize::PageSizeId> p = paperOfSize(width, height))
            return *p;
    }
    // A locale the system has no data for: Letter where the US units are
    // used, A4 everywhere else.
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4;
}

bool paperHoldsSheet(QPageSize::PageSizeId paper)
{
    if (paper == QPageSize::Custom)
        return false;
    const QSizeF mm = QPageSize::size(paper, QPageSize::Millimeter);
    return mm.width() >= 209.5 && mm.height() >= 279;
}

QString pwgMediaName(QPageSize::PageSizeId paper)
{
    if (paper == QPageSize::Custom)
        return {};
    // PWG sizes are in hundredths of a millimetre.
    const QSizeF mm = QPageSize::size(paper, QPageSize::Millimeter);
    const pwg_media_t* media = pwgMediaForSize(int(std::lround(mm.width() * 100)), int(std::lround(mm.height() * 100)));
    return media && media->pwg ? QString::fromUtf8(media->pwg) : QString();
}

void sendToPrinter(const QString& name, const QString& pdf, const QString& title, std::optional<int> quality,
                   std::optional<QPageSize::PageSizeId> paper)
{
    checkPrinterReady(name);
    cups_option_t* options = nullptr;
    int count = 0;
    if (quality)
        count = cupsAddOption("print-quality", QByteArray::number(*quality).constData(), count, &options);
    const QByteArray media = paper ? pwgMediaName(*paper).toUtf8() : QByteArray();
    if (!media.isEmpty())
        count = cupsAddOption("media", media.constData(), count, &options);
    count = cupsAddOption("document-format", "application/pdf", count, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), QFile::encodeName(pdf).constData(),
                                   title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job == 0) {
        const ipp_status_t s = cupsLastError();
        if (notReadyStatus(s))
            throw PrinterNotReady(cupsLastErrorString(), notReadyWhy(s));
        throw std::runtime_error(cupsLastErrorString());
    }
}

void sendPdfToPrinter(const QString& name, const QByteArray& pdf, const QString& title, std::optional<int> quality,
                      std::optional<QPageSize::PageSizeId> paper)
{
    // The job is sent from a file in the temporary folder, written whole
    // through the checked writer first: a folder that is full stops the
    // sheet here with "Disk full" and nothing reaches the queue.
    const QString dir = QDir::tempPath();
    QByteArray pattern = QFile::encodeName(QDir(dir).filePath(QStringLiteral("korvath-sheet-XXXXXX.pdf")));
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0)
        throw SheetError(zFileErrorFromErrno(errno, dir));
    ::close(fd);
    const QString path = QFile::decodeName(pattern);
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{path};
    ErrorInfo error;
    if (!zWriteFileAtomically(path, pdf, &error))
        throw SheetError(error);
    sendToPrinter(name, path, title, quality, paper);
}

std::unique_ptr<SheetSurface> PrinterTarget::open()
{
    notReady_->clear();
    const auto noting = [](const std::shared_ptr<QString>& notReady, const std::function<void()>& step) {
        try {
            step();
        } catch (const PrinterNotReady& e) {
            *notReady = QString::fromStdString(e.why());
            throw;
        }
    };
    noting(notReady_, [this] { checkPrinterReady(name_); });
    const QString name = name_, title = title_;
    const std::optional<int> quality = quality_;
    // A paper chosen for the sheet goes with the job; without one the sheet
    // is drawn on the queue's own paper, which needs no asking.
    const std::optional<QPageSize::PageSizeId> paper = paper_;
    auto surface = std::make_unique<PainterSurface>(
        paper_.value_or(destinationPaper(name_)),
        [name, title, quality, paper, noting, notReady = notReady_](const QByteArray& pdf) {
            noting(notReady, [&] { sendPdfToPrinter(name, pdf, title, quality, paper); });
        },
        title_);
    surface->setCopies(copies_);
    return surface;
}

std::unique_ptr<SheetSurface> PdfFileTarget::open()
{
    refusal_->reset();
    auto surface = std::make_unique<PainterSurface>(
        paper_.value_or(localPaper()),
        [save = PainterSurface::saveAs(path_), refusal = refusal_](const QByteArray& pdf) {
            try {
                save(pdf);
            } catch (const SheetError& e) {
                if (!e.info().explanation.isEmpty() && !e.info().savedUnconfirmed)
                    *refusal = e;
                throw;
            }
        });
    surface->setCopies(copies_);
    return surface;
}

} // namespace korvath::printing
