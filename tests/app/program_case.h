#pragma once
// What the tests that run the program's start-up, its real windows and its
// main loop in a process of their own (exit_test.cpp, exit_on_x_test.cpp)
// give the program: its data in a program folder of the test's own, a
// database of vehicles, and the system print dialog's answer.
#include "printing/ui/printdialogs.h"

#include "programstartup.h"
#include "settings_scope.h"
#include "test_support.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace korvath {
class frmMain;
}

namespace korvath::test {

// The build's catalogues, conversion table and sheet pictures copied into
// the program folder to.
bool copyProgramData(const QString& to);

// A database of count vehicles, named "Column 1" to "Column <count>", or
// after stem ("<stem> 1", ...).
QByteArray vehicleColumns(int count);
QByteArray namedVehicles(const QString& stem, int count);

// A V2 database of count vehicles, "Vdt 1" to "Vdt <count>", and fighters
// fighters, "Wing 1" ..., each with some equipment.
QByteArray v2Source(int count, int fighters = 0);

// Vehicle -> Multi-Print of every vehicle, started from the main window's
// menu once its main loop runs: every row of the list chosen, then Print.
// printing runs as Print is pressed. Where the list does not come, the
// main loop ends with 3.
void startMultiPrintOfEveryVehicle(frmMain& main, std::function<void()> printing);

// Every sheet into PDF files named after path, as the system print dialog
// would choose, for the object's lifetime.
class PdfFile final : public printing::PrintDialogs {
public:
    explicit PdfFile(const QString& path);
    ~PdfFile() override;
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;
    std::optional<printing::SystemPrintChoice> systemPrintDialog(QWidget*, const QString&) override;
    QString pdfFileName(QWidget*, const QString&) override { return path_; }

private:
    QString path_;
};

// The program as the user starts it, in a process of the test's own: its
// data in a program folder of the test's own, its settings apart, every
// sheet into PDF files named after pdf. From its start on, a message is
// answered with its first button and recorded (prompts).
class StartedProgram {
public:
    explicit StartedProgram(const QString& pdf) : sheets_(pdf) {}
    // Runs the start-up; false where the data could not be copied, start-up
    // failed or the main window is not on the screen.
    bool start();
    frmMain* main() const { return windows_.mainWindow(); }
    ProgramStartup& windows() { return windows_; }
    PromptScope& prompts() { return *prompts_; }

private:
    ScratchProgramDir dir_;
    SettingsScope settings_;
    PdfFile sheets_;
    ProgramStartup windows_;
    std::unique_ptr<PromptScope> prompts_;
};

} // namespace korvath::test
