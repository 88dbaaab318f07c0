#pragma once
// The armor array creator: a developer window that builds quoted point lists
// for the circle position tables, a grid from a start, a spacing and a count
// along each axis ("GO!"), or the mirrored left-side armor list of the sheet
// with a secondary turret ("Make Mid"). It reads and writes no file; the
// list appears in the output line, to be copied from there.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace korvath {

class frmAAMaker : public QDialog {
public:
    // Loads the window with its initial texts: empty beginnings, offsets 7,
    // lengths 1, "Walk X", empty output.
    explicit frmAAMaker(QWidget* parent = nullptr);

    // The Special menu's "Display Armor Array Creator": a new window, shown
    // modally over parent until the user closes it.
    static void showModal(QWidget* parent);

    QLineEdit* TX = nullptr;
    QLineEdit* TY = nullptr;
    QLineEdit* TXOffset = nullptr;
    QLineEdit* TYOffset = nullptr;
    QLineEdit* TXLen = nullptr;
    QLineEdit* TYLen = nullptr;
    QRadioButton* RButAlter0 = nullptr; // "Walk X"
    QRadioButton* RButAlter1 = nullptr; // "Walk Y"
    QPushButton* PButGo = nullptr;
    QLineEdit* TData = nullptr;
    QPushButton* PButMakeMid = nullptr;

    // Builds the grid into TData; entries it cannot use are refused with a
    // message and TData keeps its text.
    void PButGo_Click();
    // Builds the mirrored list into TData.
    void PButMakeMid_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Only the close box closes the window: Escape does not.
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace korvath
