#pragma once
// The start-up sequence: splash, log, catalogues, pictures, main window,
// settings, start-up database. The window steps go through StartupWindows,
// which the program implements with its real windows and tests fake.
#include "loaders.h"

#include <QString>

namespace korvath {

class StartupWindows : public LoadProgress {
public:
    // Shows the splash window (modeless).
    virtual void showSplash() = 0;
    // Sets the maximum of the splash window's progress bar.
    virtual void setLoadMaximum(int maximum) = 0;
    // Loads the hidden window that holds the unit silhouettes.
    virtual void loadPictureWindow() = 0;
    // Loads the main window without showing it.
    virtual void loadMainWindow() = 0;
    // Closes the splash window for good.
    virtual void closeSplash() = 0;
    // Shows the main window (modeless).
    virtual void showMainWindow() = 0;
    // Opens the database chosen by the settings; a missing file opens
    // nothing, without a message; a folder is reported.
    virtual void openStartupDatabase(const QString& path) = 0;
};

// Runs the whole start-up. The log and the default database are kept where
// userfiles.h says; the default database is made from the sample first
// when there is none. False when a catalogue or the pictures failed and
// "parm.txt" does not hold the line "Ignore Version": the program must end
// at once then, without any further message or window.
bool zMain(StartupWindows& windows);

} // namespace korvath
