#pragma once
// The Preferences window: the General options, the defaults of the New
// Vehicle and New Fighter dialogs, and the four editor text-box colours.
// It opens from the settings values in memory; Done writes every setting but
// the last database to the settings store and into memory at once, Cancel and
// the close box discard the changes. Each opening builds a new window.
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace korvath {

// A colour value of the settings (blue << 16 | green << 8 | red) and back.
QColor zSettingColor(int32_t value);
int32_t zSettingColorValue(const QColor& colour);

// A panel that shows one colour as its background and answers a click.
class ColorPanel : public QFrame {
public:
    explicit ColorPanel(QWidget* parent = nullptr);
    QColor colour() const;
    void setColour(const QColor& colour);
    std::function<void()> clicked;

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class frmSet : public QDialog {
    Q_OBJECT
public:
    // Loads the window over parent at its design place and fills it from the
    // settings values in memory.
    explicit frmSet(QWidget* parent = nullptr);

    // The Preferences command: shows a new window modally over parent.
    static void showModal(QWidget* parent);

    QTabWidget* SSTab1 = nullptr;
    QPushButton* PButCancel = nullptr;
    QPushButton* PButDone = nullptr;
    QCheckBox* CBoxOpenLast = nullptr;
    QCheckBox* CBoxSuppressGift = nullptr;
    QCheckBox* CBoxUseAltAeroHeader = nullptr;
    QCheckBox* CBoxExpandSel = nullptr;
    QComboBox* cmboDefVHLBase = nullptr;
    QComboBox* cmboDefVHLLevel = nullptr;
    QComboBox* cmboDefVHL = nullptr;
    QComboBox* cmboDefFTRBase = nullptr;
    QComboBox* cmboDefFTRLevel = nullptr;
    QComboBox* cmboDefFTR = nullptr;
    // 0 and 1: background and text of the focused box; 2 and 3: of the others.
    std::array<ColorPanel*, 4> pnlColor{};
    // The colour dialog the panels share; it keeps the colour chosen last.
    QColorDialog* CommonDialog1 = nullptr;

    void cmboDefVHLBase_Click();
    void cmboDefFTRBase_Click();
    // Lets the user choose panel i's colour; Cancel leaves the panel as it was.
    void pnlColor_Click(int i);
    void PButDone_Click();
    void PButCancel_Click();

    // Copies the settings values in memory into the controls. A stored value
    // no list holds selects the first entry; a check-box value other than 1
    // leaves the box unticked.
    void zLoadSettings();
    // Writes every setting but LastDB to the store and into memory, in the
    // store's order. False when the store could not be written (reported).
    bool zSaveSettings();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The colour chosen last in the colour dialog since the window opened.
    QColor lastChosen_ = Qt::black;
};

} // namespace korvath
