#include "multiprint.h"

#include "printdialogs.h"

#include "printing/destinations.h"
#include "printing/sheetjob.h"

#include "core/errorreport.h"
#include "core/fileerrors.h"
#include "core/fileio.h"
#include "core/indicators.h"
#include "core/prompt.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/widgetutil.h"
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "database/ui/unitlistdialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>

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

QString multiPrintRefusedText(const QString& unitName, const QString& folder, const QString& why)
{
    return QStringLiteral("The record sheet of \"") + unitName + QStringLiteral("\" cannot be saved in '")
        + QDir::toNativeSeparators(folder) + QStringLiteral("': ") + why + QLatin1Char('.');
}

QString multiPrintNotSavedText(const QString& unitName, const QString& explanation)
{
    return QStringLiteral("The record sheet of \"") + unitName + QStringLiteral("\" was not saved: ") + explanation;
}

QString multiPrintClaimLeftText(const QString& path)
{
    return QStringLiteral("The empty file ") + QDir::toNativeSeparators(path)
        + QStringLiteral(" made for its sheet could not be removed.");
}

QString multiPrintNotSentText(const QString& unitName, const QString& printer, const QString& why)
{
    return QStringLiteral("The record sheet of \"") + unitName + QStringLiteral("\" cannot be sent to the printer '")
        + printer + QStringLiteral("': ") + why + QLatin1Char('.');
}

QString multiPrintNotesText(int units)
{
    return QStringLiteral("There were messages about %1 of the units; they are listed in the details.").arg(units);
}

QString multiPrintNotesList(const std::vector<MultiPrintNote>& notes)
{
    // One line a message, its further lines (a problem report's) indented
    // under it, without blank lines.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines;
    for (const MultiPrintNote& note : notes) {
        QStringList text = note.text.split(lineBreak, Qt::SkipEmptyParts);
        for (QString& line : text)
            line = line.trimmed();
        text.removeAll(QString());
        lines << QStringLiteral("\"") + note.unit + QStringLiteral("\": ") + note.title + QStringLiteral(": ")
                     + text.join(QStringLiteral("\n    "));
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// How many of the chosen units the notes are about (a unit's notes follow
// one another).
int unitsOf(const std::vector<MultiPrintNote>& notes)
{
    int units = 0;
    for (size_t k = 0; k < notes.size(); ++k)
        units += k == 0 || notes[k].position != notes[k - 1].position ? 1 : 0;
    return units;
}

// Where the saved sheets are: one file named; several counted, with which
// unit is in which file listed in the box's details, or in the log's lines
// that follow.
enum class ListIn { Details, Log };

QString filesText(const std::vector<std::pair<QString, QString>>& sheets, ListIn where)
{
    if (sheets.size() == 1)
        return QStringLiteral(" The sheet is in %1.").arg(sheets.front().second);
    if (sheets.size() < 2)
        return QString();
    if (where == ListIn::Log)
        return QStringLiteral(" They are in %1 files:\r\n").arg(sheets.size())
            + multiPrintSavedList(sheets).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QStringLiteral(" They are in %1 files, the first one %2. Which unit is in which file is listed in the "
                          "details.")
        .arg(sheets.size())
        .arg(sheets.front().second);
}

// sent: stopped where the printer could not take a sheet, the count is of
// the sheets sent to it (which the print system may not have printed yet).
QString stoppedText(int printed, int total, bool toFiles, const std::vector<std::pair<QString, QString>>& sheets,
                    ListIn where, bool sent = false)
{
    return QStringLiteral("The Multi-Print was stopped after %1 of %2 record sheets had been %3.")
               .arg(printed)
               .arg(total)
               .arg(toFiles ? QStringLiteral("saved")
                            : sent ? QStringLiteral("sent to the printer") : QStringLiteral("printed"))
        + filesText(sheets, where);
}

// A closing message of a multi-print: the list of which unit is in which
// file, and the messages of several units, go into its scrolling detail
// part, so the box stays within the screen however many there were.
std::unique_ptr<QMessageBox> sheetsBox(QWidget* owner, QString text,
                                       const std::vector<std::pair<QString, QString>>& sheets,
                                       const std::vector<MultiPrintNote>& notes,
                                       QMessageBox::Icon icon = QMessageBox::Information)
{
    QStringList details;
    if (sheets.size() > 1)
        details << multiPrintSavedList(sheets);
    if (const int units = unitsOf(notes); units > 1) {
        text += QLatin1Char(' ') + multiPrintNotesText(units);
        details << multiPrintNotesList(notes);
    }
    auto box = std::make_unique<QMessageBox>(icon, multiPrintFailureTitle(), text, QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box->setDetailedText(details.join(QStringLiteral("\n\n")));
    return box;
}

// The messages of the units' sheets, gathered while the sheets print, each
// with the unit it came with. A question is still asked, and a message of a
// window that the user works in meanwhile (window events run between the
// sheets) is that window's own.
class GatheredMessages final : public UserPrompt {
public:
    explicit GatheredMessages(UserPrompt& to) : to_(to), depth_(zEventsDepth()) {}

    void startUnit(int position, const QString& name)
    {
        position_ = position;
        unit_ = name;
    }
    // Drops the messages of the unit at position (told otherwise).
    void forget(int position)
    {
        std::erase_if(notes, [position](const MultiPrintNote& n) { return n.position == position; });
    }

    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
    {
        if (buttons != Buttons::Ok || zEventsDepth() != depth_)
            return to_.message(icon, title, text, buttons);
        notes.push_back(MultiPrintNote{position_, unit_, icon, title, text});
        return Answer::Ok;
    }
    void beep() override { to_.beep(); }

    std::vector<MultiPrintNote> notes;

private:
    UserPrompt& to_;
    int depth_;
    int position_ = 0;
    QString unit_;
};

// How a multi-print ended, for what the user is told.
struct Ending {
    int printed = 0;
    int total = 0;
    bool toFiles = false;
    bool stopped = false;
    QString refused; // the refusal that stopped it (multiPrintRefusedText, multiPrintNotSentText)
    bool notSent = false; // the printer could not take a sheet
    std::vector<std::pair<QString, QString>> saved;
    std::vector<MultiPrintNote> notes;
};

// Tells the user how the print ended, over owner: the messages of one unit
// as they were, then the closing message.
void tell(QWidget* owner, const Ending& e)
{
    if (unitsOf(e.notes) == 1)
        for (const MultiPrintNote& note : e.notes)
            prompt().message(note.icon, note.title, note.text, UserPrompt::Buttons::Ok);
    std::unique_ptr<QMessageBox> box;
    if (!e.refused.isEmpty())
        box = sheetsBox(owner,
                        e.refused + QLatin1Char(' ')
                            + stoppedText(e.printed, e.total, e.toFiles, e.saved, ListIn::Details, e.notSent),
                        e.saved, e.notes, QMessageBox::Warning);
    else if (e.stopped)
        box = stoppedSheetsBox(owner, e.printed, e.total, e.toFiles, e.saved, e.notes);
    else if (e.saved.size() > 1)
        box = savedSheetsBox(owner, e.saved, e.notes);
    else if (unitsOf(e.notes) > 1)
        box = sheetsBox(owner,
                        QStringLiteral("%1 of %2 record sheets have been %3.")
                                .arg(e.printed)
                                .arg(e.total)
                                .arg(e.toFiles ? QStringLiteral("saved") : QStringLiteral("printed"))
                            + filesText(e.saved, ListIn::Details),
                        e.saved, e.notes);
    if (box)
        zExecOver(*box, owner);
}

// A chosen unit kept for the print; one that cannot be kept is reported at
// its place, as a sheet that could not be made. One that memory ran out for
// while it was read (told once by the list) has no print: it is left out.
ChosenUnit keepUnit(const MultiPrintSpec& spec, int index)
{
    try {
        return spec.keep(index);
    } catch (const std::exception& e) {
        const std::string reason = e.what();
        return ChosenUnit{QStringLiteral("#") + QString::number(index),
                          [reason](SheetTarget&) -> SheetOutcome { throw std::runtime_error(reason); }};
    }
}

} // namespace

std::unique_ptr<QMessageBox> savedSheetsBox(QWidget* owner, const std::vector<std::pair<QString, QString>>& sheets,
                                            const std::vector<MultiPrintNote>& notes)
{
    return sheetsBox(owner, multiPrintSavedText(sheets), sheets, notes);
}

QString multiPrintStoppedText(int printed, int total, bool toFiles,
                              const std::vector<std::pair<QString, QString>>& sheets)
{
    return stoppedText(printed, total, toFiles, sheets, ListIn::Details);
}

QString multiPrintStoppedLogText(int printed, int total, bool toFiles,
                                 const std::vector<std::pair<QString, QString>>& sheets,
                                 const std::vector<MultiPrintNote>& notes, bool sent)
{
    QString text = stoppedText(printed, total, toFiles, sheets, ListIn::Log, sent);
    if (!notes.empty())
        text += QStringLiteral("\r\nThere were messages about %1 of the units:\r\n").arg(unitsOf(notes))
            + multiPrintNotesList(notes).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

std::unique_ptr<QMessageBox> stoppedSheetsBox(QWidget* owner, int printed, int total, bool toFiles,
                                              const std::vector<std::pair<QString, QString>>& sheets,
                                              const std::vector<MultiPrintNote>& notes)
{
    return sheetsBox(owner, multiPrintStoppedText(printed, total, toFiles, sheets), sheets, notes);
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
    // Reached only through the main window's command, whose gate
    // (frmMain::runCommand) has refused it while long work runs: an import,
    // another Multi-Print, a sheet's print (every sheet prints within long
    // work).
    // The list, brought up to date, holds the busy pointer until it shows:
    // a message in its place comes under the normal pointer.
    const bool empty = spec.isEmpty && spec.isEmpty();
    if (empty && spec.dialog)
        spec.dialog->releaseBusyPointer();
    if (empty) {
        prompt().message(UserPrompt::Icon::Information, spec.emptyTitle, spec.emptyText, UserPrompt::Buttons::Ok);
        return 0;
    }
    // The chosen units as they are when the list closes: what is printed,
    // whatever happens to the database from here on.
    std::vector<ChosenUnit> units;
    {
        UnitListDialog& dialog = *spec.dialog;
        // Puts the Open captions (and single selection) back on every way
        // out, and before the sheets print: the list is shared with Open.
        UnitListDialog::Relabel relabel(dialog, QStringLiteral("Multi-Print"), QStringLiteral("&Print"), true);
        if (!dialog.showModal())
            return 0;
        const std::vector<int> chosen = dialog.selectedIndexes();
        for (int index : chosen)
            if (ChosenUnit unit = keepUnit(spec, index); unit.print)
                units.push_back(std::move(unit));
        if (units.empty() && !chosen.empty())
            return 0;
    }
    // Long work of the database from here on: no command replaces it or
    // deletes from it until the print has ended.
    const KorvathDatabase::Work printing(zDatabase(), multiPrintFailureTitle());
    const std::optional<SystemPrintChoice> choice = printDialogs().systemPrintDialog(parent);
    if (!choice)
        return 0;

    Ending ending;
    ending.total = static_cast<int>(units.size());
    std::unique_ptr<SheetTarget> printer = choice->pdfFile.isEmpty() ? targetFor(*choice) : nullptr;
    ending.toFiles = !printer;
    GatheredMessages gathered(prompt());
    {
        // One progress dialog for every sheet, shown once: its Cancel stops
        // the whole print, and a menu the user opens meanwhile (File ->
        // Exit) stays open. Printing from the first sheet to the last, with
        // window events let through between the sheets as well.
        const ProgressForWholeWork oneDialog;
        const SheetJob::Busy printingSheets;
        const ScopedPrompt gathering(&gathered);
        for (int position = 0; position < ending.total; ++position) {
            // Cancel pressed during the sheet before, or the program's exit.
            if (zProgressCancelled()) {
                ending.stopped = true;
                break;
            }
            const ChosenUnit& unit = units[static_cast<size_t>(position)];
            gathered.startUnit(position, unit.name);
            QString path;
            // Why the disk or the folder refused the sheet's file, as the
            // writer found it (or the writer's own words, whole: whose
            // rights the save would change), or why the printer could not
            // take the sheet: every later sheet would meet the same.
            QString refusedBecause;
            QString writersWords;
            QString printerWhy;
            try {
                std::unique_ptr<SheetTarget> file;
                if (!printer) {
                    path = freshPdfPath(choice->pdfFile, ending.printed + 1);
                    file = fileTargetFor(*choice, path);
                }
                if (unit.print(printer ? *printer : *file) == SheetOutcome::Printed) {
                    ++ending.printed;
                    if (!path.isEmpty())
                        ending.saved.emplace_back(unit.name, path);
                    path.clear();
                } else if (const auto* pdf = dynamic_cast<const PdfFileTarget*>(file.get());
                           pdf && pdf->refusal()) {
                    const SheetError& refusal = *pdf->refusal();
                    if (refusal.writersWords())
                        writersWords = refusal.info().explanation;
                    else
                        refusedBecause = zRefusalWhy(refusal.info(), path);
                } else if (const auto* queue = dynamic_cast<const PrinterTarget*>(printer.get())) {
                    printerWhy = queue->notReady();
                }
            } catch (const SheetError& e) {
                // The name claimed for the sheet's file refused as well.
                refusedBecause = zRefusalWhy(e.info(), choice->pdfFile);
                if (refusedBecause.isEmpty())
                    prompt().message(UserPrompt::Icon::Critical, multiPrintFailureTitle(),
                                     multiPrintFailureText(unit.name, QString::fromLocal8Bit(e.what())),
                                     UserPrompt::Buttons::Ok);
            } catch (const std::exception& e) {
                prompt().message(UserPrompt::Icon::Critical, multiPrintFailureTitle(),
                                 multiPrintFailureText(unit.name, QString::fromLocal8Bit(e.what())),
                                 UserPrompt::Buttons::Ok);
            }
            // A numbered name claimed for a sheet that was not saved is given
            // back (the claim is this program's own empty file); where it
            // cannot be (the disk turned read-only), the user is told.
            bool claimLeft = false;
            if (ending.printed > 0 && !path.isEmpty() && path != choice->pdfFile && QFileInfo(path).size() == 0)
                claimLeft = zRemoveFile(QFile::encodeName(path).constData()) != 0 && errno != ENOENT;
            if (!refusedBecause.isEmpty() || !writersWords.isEmpty() || !printerWhy.isEmpty()) {
                // Told once, in the closing message, in place of the sheet's
                // own report.
                gathered.forget(position);
                if (!printerWhy.isEmpty()) {
                    ending.refused = multiPrintNotSentText(unit.name, choice->printer, printerWhy);
                    ending.notSent = true;
                } else if (!writersWords.isEmpty()) {
                    ending.refused = multiPrintNotSavedText(unit.name, writersWords);
                } else {
                    // The folder that refused, not a link to it.
                    ending.refused = multiPrintRefusedText(
                        unit.name, QFileInfo(zReplacedFilePath(choice->pdfFile)).absolutePath(), refusedBecause);
                    if (claimLeft)
                        ending.refused += QLatin1Char(' ') + multiPrintClaimLeftText(path);
                }
                ending.stopped = true;
                break;
            }
        }
        // A Cancel pressed during the last sheet stopped that sheet.
        ending.stopped = ending.stopped || zProgressCancelled();
    }
    ending.notes = std::move(gathered.notes);
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    if (ending.stopped && widgetIndicators().cancellingEveryProgress()) {
        // Stopped by the program's exit, which ends the program as soon as
        // this returns: nothing is asked, the log tells what was done. Should
        // the exit not go through (an editor's "Save?" answered Cancel), the
        // user is told as the Cancel would have told it.
        zWriteLog((ending.refused.isEmpty() ? QString() : ending.refused + QLatin1Char(' '))
                  + multiPrintStoppedLogText(ending.printed, ending.total, ending.toFiles, ending.saved, ending.notes,
                                             ending.notSent));
        frmMain* main = qobject_cast<frmMain*>(owner);
        if (!main && DatabaseCommands::instance())
            main = &DatabaseCommands::instance()->mainWindow();
        if (main)
            main->tellIfTheExitIsCancelled([main, ending] { tell(main, ending); });
    } else {
        // Over the window of the command.
        tell(owner, ending);
    }
    return ending.printed;
}

} // namespace korvath::printing
