/*
 * Gives the tests that run the program in a process of their own what that run needs: the built
 * reference data copied into a scratch program folder, binary and V2 text databases of numbered
 * units, a Multi-Print started from the menu, and PDF paths as the print dialogs' answers.
 * StartedProgram::start ties these together in order: data copied, start-up run, then the message
 * scope made.
 */
#include "program_case.h"

#include "core/binio.h"
#include "database/database.h"
#include "database/ui/mainwindow.h"
#include "gui_app.h"
#include "database/krdfile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace korvath::test {

bool copyProgramData(const QString& to)
{
    const QDir from(QStringLiteral(KORVATH_PROGRAM_DIR));
    const QDir dir(to);
    // QFile::copy fails where the target already exists, so the folder must not yet hold these
    // files; the first failed copy ends the whole copy with false.
    for (const char* name : {"weapons.bin", "armorloc.bin", "intloc.bin", "convdata.bin"})
        if (!QFile::copy(from.filePath(QLatin1String(name)), dir.filePath(QLatin1String(name))))
            return false;
    if (!dir.mkpath(QStringLiteral("krp")))
        return false;
    for (const QString& picture : QDir(from.filePath(QStringLiteral("krp"))).entryList(QDir::Files))
        if (!QFile::copy(from.filePath(QStringLiteral("krp/") + picture), dir.filePath(QStringLiteral("krp/") + picture)))
            return false;
    return true;
}

QByteArray vehicleColumns(int count) { return namedVehicles(QStringLiteral("Column"), count); }

QByteArray namedVehicles(const QString& stem, int count)
{
    BinWriter w;
    w.fixedText(QLatin1String(kDatabaseHeader), kDatabaseHeaderBytes);
    w.i16(kDatabaseVersion);
    // The count field holds one less than the records that follow: vehicleColumns(12) writes 11,
    // then twelve records.
    w.i16(static_cast<int16_t>(count - 1));
    for (int i = 1; i <= count; ++i) {
        auto v = zCreateVehicle(0, 1, 0);
        v->Name = stem + QStringLiteral(" %1").arg(i);
        v->SaveData(w);
    }
    w.i16(-1);
    return w.data();
}

QByteArray v2Source(int count, int fighters)
{
    QByteArray vdt = "Korvath Database, Certified\r\n";
    for (int i = 1; i <= count; ++i)
        vdt += "Vhl,0,0,0,Vdt " + QByteArray::number(i) + ",50,4,1,8,30,26,20,26,0,1,Medium Laser;1;Medium Laser;1;"
               "LRM 10;0;LRM 10 ammo (12);5;SRM 4;0;SRM 4 ammo (25);5;\r\n";
    for (int i = 1; i <= fighters; ++i)
        vdt += "Fighter,0,0,0,Wing " + QByteArray::number(i) + ",30,6,1,5,20,15,25,10,5,0,5,10,0,0,Medium Laser;1-0;"
               "Medium Laser;1-1;LRM 5;2-2;LRM 5;3-2;LRM 5 ammo (24);4-0;\r\n";
    return vdt;
}

void startMultiPrintOfEveryVehicle(frmMain& main, std::function<void()> printing)
{
    // Queued with a zero delay, so the list opens once the main loop runs, and the modal hook is
    // set before the command triggers it.
    QTimer::singleShot(0, [&main, printing = std::move(printing)] {
        onNextModal([printing](QWidget* list) {
            auto* rows = list->findChild<QTreeWidget*>();
            auto* print = list->findChild<QPushButton*>(QStringLiteral("PButOpen"));
            if (!rows || !print) {
                std::fprintf(stderr, "no Multi-Print list, found %s\n", qPrintable(list->objectName()));
                QCoreApplication::exit(3);
                return;
            }
            rows->selectAll();
            // printing runs before the queued click on Print, so a watcher it sets up is already
            // in place for the print's first sheet.
            printing();
            QMetaObject::invokeMethod(print, &QPushButton::click, Qt::QueuedConnection);
        });
        main.command(QStringLiteral("mnuVhlMultiPrint"))->trigger();
    });
}

// The object stays registered as the print dialogs until its destructor resets the registration to
// null.
PdfFile::PdfFile(const QString& path) : path_(path) { printing::setPrintDialogs(this); }

PdfFile::~PdfFile() { printing::setPrintDialogs(nullptr); }

std::optional<printing::SystemPrintChoice> PdfFile::systemPrintDialog(QWidget*, const QString&)
{
    printing::SystemPrintChoice choice;
    choice.pdfFile = path_;
    return choice;
}

bool StartedProgram::start()
{
    if (!copyProgramData(dir_.path()) || !startProgram(windows_))
        return false;
    // The message scope is made only once start-up succeeds, so prompts() needs start() to have
    // got this far.
    prompts_ = std::make_unique<PromptScope>();
    return main() && main()->isVisible();
}

} // namespace korvath::test
