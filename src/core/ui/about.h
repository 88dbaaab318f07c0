#pragma once
// The About window: the program's icon, title and version, a notice on
// passing the program on, the maker's postal contact lines and a closing
// notice with the support addresses. OK (Enter or Escape) closes it; System
// Info tells that no system information tool is available here. Each opening
// builds a new window, centred on the screen.
#include <QDialog>

class QLabel;
class QPushButton;

namespace korvath {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // The About command: shows a new window modally over parent.
    static void showModal(QWidget* parent);

    QLabel* Picture1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* LBegInfo = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    // This platform has no system information tool to look up or start, so
    // the button always says so; no program is ever started from here.
    void StartSysInfo();
};

// "Version 3.0.18 - Beta"
QString zAboutVersionText();

} // namespace korvath
