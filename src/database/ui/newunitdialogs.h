#pragma once
// The New Vehicle and New Fighter dialogs: tech base, tech level and unit
// type, preset from the user's defaults. Each is made afresh for one command
// and thrown away after its choices are read, so every command starts from
// the defaults. Neither has a close box: only Cancel and Create leave it.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QPushButton;

namespace korvath {

class NewUnitDialog : public QDialog {
    Q_OBJECT
public:
    // True (-1) when left with Cancel, False (0) when left with Create.
    int16_t wCancel = -1;

    QComboBox* cmboBase() const { return base_; }
    QComboBox* cmboLevel() const { return level_; }
    QComboBox* cmboType() const { return type_; }
    QPushButton* PButCreate() const { return create_; }
    QPushButton* PButCancel() const { return cancel_; }

    // The choices: tech base code, tech level (the number the entry shows)
    // and type code.
    int16_t techBase() const;
    int16_t techLevel() const;
    int16_t unitType() const;

    // Shows the dialog modally; true when it was left with Create.
    bool showModal();

protected:
    // Control places in twips.
    struct Layout {
        int labelWidth3;   // width of the third label
        int comboLeft;
        int comboWidth;
        int buttonWidth;
        int createLeft;
    };
    NewUnitDialog(const QString& name, const QString& caption, const QString& typeLabel, const Layout& layout,
                  QWidget* parent);

    // Gives the labels the room their text needs.
    void fitLabels(int comboLeftTwips);
    // Selects the first level entry whose number is level; none: unchanged.
    void selectLevel(int16_t level);
    // Refills the level list (and what else depends on the base).
    virtual void cmboBase_Click() = 0;
    // Create's test; false keeps the dialog open.
    virtual bool canCreate() { return true; }

    // Escape is Cancel.
    void reject() override { PButCancel_Click(); }
    void closeEvent(QCloseEvent* event) override;

    QComboBox* base_ = nullptr;
    QComboBox* level_ = nullptr;
    QComboBox* type_ = nullptr;

private:
    void PButCreate_Click();
    void PButCancel_Click();

    QPushButton* create_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// New Vehicle: a super heavy tank must be Inner Sphere and of tech level 3.
class frmNVhl : public NewUnitDialog {
    Q_OBJECT
public:
    explicit frmNVhl(QWidget* parent = nullptr);
protected:
    void cmboBase_Click() override;
    bool canCreate() override;
};

// New Fighter: the omni fighter is offered with the Clan tech base only.
class frmNFtr : public NewUnitDialog {
    Q_OBJECT
public:
    explicit frmNFtr(QWidget* parent = nullptr);
protected:
    void cmboBase_Click() override;
};

} // namespace korvath
