#include "multiprint.h"

#include "printdialogs.h"

#include "printing/destinations.h"
#include "printing/sheetjob.h"

#include "core/errorreport.h"
#include "core/fileerrors.h"
#include "core/indicators.h"
#include "core/prompt.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/widgetutil.h"
#include "database/ui/unitlistdialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <cerrno>

#include <sys/stat.h>

namespace korvath::printing {

QString multiPrintFailureTitle() { return QStringLiteral("Multi-Print"); }

QString multiPrintFailureText(const QString& unitName, const QString& reason)
{
    return QStringLiteral("The record sheet of \"") + unitName + QStringLiteral("\" could not be printed (")
        + reason + QStringLiteral("). It has been skipped.");
}

QString multiPrintSavedText(const std::vector<std::pair<QString, QString>>& sheets)
{
    if (sheets.empty())
        return QString();
    return QStringLiteral("The record sheets have been saved into %1 files, the first one %2. Which unit is in "
                          "which file is listed in the details.")
        .arg(sheets.size())
        .arg(sheets.front().second);
}

QString multiPrintSavedList(const std::vector<std::pair<QString, QString>>& sheets)
{
    QStringList lines;
    for (const auto& [unitName, path] : sheets)
        lines << QStringLiteral("\"") + unitName + QStringLiteral("\" in ") + path;
    return lines.join(QLatin1Char('\n'));
}

namespace {

// A closing message of a multi-print into several files: the list of which
// unit is in which file goes into its scrolling detail part, so the box
// stays within the screen however many sheets there were.
std::unique_ptr<QMessageBox> sheetsBox(QWidget* owner, const QString& text,
                                       const std::vector<std::pair<QString, QString>>& sheets)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, multiPrintFailureTitle(), text,
                                             QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    if (sheets.size() > 1)
        box->setDetailedText(multiPrintSavedList(sheets));
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> savedSheetsBox(QWidget* owner, const std::vector<std::pair<QString, QString>>& sheets)
{
    return sheetsBox(owner, multiPrintSavedText(sheets), sheets);
}

QString multiPrintStoppedText(int printed, int total, bool toFiles,
                              const std::vector<std::pair<QString, QString>>& sheets)
{
    QString text = QStringLiteral("The Multi-Print was stopped after %1 of %2 record sheets had been %3.")
                       .arg(printed)
                       .arg(total)
                       .arg(toFiles ? QStringLiteral("saved") : QStringLiteral("printed"));
    if (sheets.size() == 1)
        text += QStringLiteral(" The sheet is in %1.").arg(sheets.front().second);
    else if (sheets.size() > 1)
        text += QStringLiteral(" They are in %1 files, the first one %2. Which unit is in which file is listed in "
                               "the details.")
                    .arg(sheets.size())
                    .arg(sheets.front().second);
    return text;
}

std::unique_ptr<QMessageBox> stoppedSheetsBox(QWidget* owner, int printed, int total, bool toFiles,
                                              const std::vector<std::pair<QString, QString>>& sheets)
{
    return sheetsBox(owner, multiPrintStoppedText(printed, total, toFiles, sheets), sheets);
}

QString freshPdfPath(const QString& chosen, int sheet)
{
    // The first sheet goes into the file the user named. The others take the
    // numbered names beside it, passing over every name that is taken: a
    // file nobody chose is never replaced. The name is claimed at once (an
    // empty file made only if none is there), so no other program takes it
    // meanwhile. Taken means anything stands under the name, a symbolic
    // link to nowhere included (it cannot be created, and must not be
    // followed).
    for (int n = sheet; n < sheet + 10000; ++n) {
        const QString path = numberedPdfPath(chosen, n);
        if (sheet <= 1)
            return path;
        QFile claim(path);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        const int reason = errno;
        struct stat st {};
        const bool taken = reason == EEXIST || ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        if (!taken)
            throw SheetError(zFileErrorFromErrno(reason, path));
    }
    throw SheetError(zFileError(err::FileAlreadyExists, numberedPdfPath(chosen, sheet)));
}

int zMultiPrint(QWidget* parent, const MultiPrintSpec& spec)
{
    // The list, brought up to date, holds the busy pointer until it shows:
    // a message in its place comes under the normal pointer.
    const bool empty = spec.isEmpty && spec.isEmpty();
    if ((SheetJob::busy() || empty) && spec.dialog)
        spec.dialog->releaseBusyPointer();
    if (refuseWhilePrinting(parent))
        return 0;
    if (empty) {
        prompt().message(UserPrompt::Icon::Information, spec.emptyTitle, spec.emptyText, UserPrompt::Buttons::Ok);
        return 0;
    }
    std::vector<int> chosen;
    {
        UnitListDialog& dialog = *spec.dialog;
        // Puts the Open captions (and single selection) back on every way
        // out, and before the sheets print: the list is shared with Open.
        UnitListDialog::Relabel relabel(dialog, QStringLiteral("Multi-Print"), QStringLiteral("&Print"), true);
        if (!dialog.showModal())
            return 0;
        chosen = dialog.selectedIndexes();
    }
    const std::optional<SystemPrintChoice> choice = printDialogs().systemPrintDialog(parent);
    if (!choice)
        return 0;

    int printed = 0;
    std::vector<std::pair<QString, QString>> saved;
    std::unique_ptr<SheetTarget> printer = choice->pdfFile.isEmpty() ? targetFor(*choice) : nullptr;
    bool stopped = false;
    {
        // One progress dialog for every sheet, shown once: its Cancel stops
        // the whole print, and a menu the user opens meanwhile (File ->
        // Exit) stays open. Printing from the first sheet to the last, with
        // window events let through between the sheets as well.
        const ProgressForWholeWork oneDialog;
        const SheetJob::Busy printing;
        for (int index : chosen) {
            // Cancel pressed during the sheet before, or the program's exit.
            if (zProgressCancelled()) {
                stopped = true;
                break;
            }
            const QString name = spec.unitName ? spec.unitName(index) : QString();
            QString path;
            try {
                std::unique_ptr<SheetTarget> file;
                if (!printer) {
                    path = freshPdfPath(choice->pdfFile, printed + 1);
                    file = fileTargetFor(*choice, path);
                }
                if (spec.printUnit(index, printer ? *printer : *file) == SheetOutcome::Printed) {
                    ++printed;
                    if (!path.isEmpty())
                        saved.emplace_back(name, path);
                    path.clear();
                }
            } catch (const std::exception& e) {
                prompt().message(UserPrompt::Icon::Critical, multiPrintFailureTitle(),
                                 multiPrintFailureText(name, QString::fromLocal8Bit(e.what())),
                                 UserPrompt::Buttons::Ok);
            }
            // A numbered name claimed for a sheet that was not saved is given
            // back (the claim is this program's own empty file).
            if (printed > 0 && !path.isEmpty() && path != choice->pdfFile && QFileInfo(path).size() == 0)
                QFile::remove(path);
        }
        // A Cancel pressed during the last sheet stopped that sheet.
        stopped = stopped || zProgressCancelled();
    }
    const int total = static_cast<int>(chosen.size());
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    if (stopped && widgetIndicators().cancellingEveryProgress()) {
        // Stopped by the program's exit, which ends the program as soon as
        // this returns: nothing is asked, the log tells what was done.
        zWriteLog(multiPrintStoppedText(printed, total, !printer, saved));
    } else if (stopped) {
        const std::unique_ptr<QMessageBox> box = stoppedSheetsBox(owner, printed, total, !printer, saved);
        zExecOver(*box, owner);
    } else if (saved.size() > 1) {
        // Sheets saved into more than the one file the user named: which
        // unit is in which file, over the window of the command.
        const std::unique_ptr<QMessageBox> box = savedSheetsBox(owner, saved);
        zExecOver(*box, owner);
    }
    return printed;
}

} // namespace korvath::printing
