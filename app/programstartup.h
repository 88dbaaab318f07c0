#pragma once
// The program's windows behind the start-up sequence: the splash window, the
// hidden silhouette window and the main window.
#include "core/startup.h"
#include "core/ui/splash.h"

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class QStyle;

namespace korvath {

class frmMain;
class frmPic;

class ProgramStartup : public StartupWindows {
public:
    ProgramStartup();
    ~ProgramStartup() override;

    void showSplash() override;
    void setLoadMaximum(int maximum) override;
    void setLoadPosition(int position) override;
    void endLoadStep(int position) override;
    void loadPictureWindow() override;
    void loadMainWindow() override;
    void closeSplash() override;
    void showMainWindow() override;
    void openStartupDatabase(const QString& path) override;

    // The main window once loaded.
    frmMain* mainWindow() const { return main_.get(); }
    frmSplsh* splash() const { return splash_; }

private:
    static constexpr qint64 kBarFrameMs = 16;
    QElapsedTimer barClock_;
    QPointer<frmSplsh> splash_;
    std::unique_ptr<frmPic> pic_;
    std::unique_ptr<frmMain> main_;
};

// The program's style: the desktop's own (base, taken over; the desktop's
// style where null) with the program's few changes (buttons' letters always
// underlined, the arrows of a bar too narrow for its entries).
QStyle* makeProgramStyle(QStyle* base = nullptr);

// Puts the program's style and the on-screen services in force and runs the
// start-up sequence. False when start-up failed and the program must end at
// once.
bool startProgram(ProgramStartup& windows);

// Runs the program's main loop until the main window's orderly exit has gone
// through, and answers the program's exit status.
int runMainLoop(ProgramStartup& windows);

} // namespace korvath
