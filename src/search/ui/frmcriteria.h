#pragma once
// The criteria dialog "New Criteria": collects one search criterion (kind
// and type, tech bases and levels, tonnage and speed with their comparisons,
// additional items). It only collects: the search window reads its controls
// once it is hidden and then throws it away, so every opening starts from
// the loading state.
#include "search/criteria.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace korvath::search {

class frmCriteria : public QDialog {
    Q_OBJECT
public:
    explicit frmCriteria(QWidget* parent = nullptr);

    // True (-1) when Cancel closed the dialog, False (0) after loading and
    // when Done closed it.
    int16_t wCancel = 0;

    // Shows the dialog modally until Done (once accepted) or Cancel hides it.
    void showModal();

    // The criterion the controls hold.
    SearchCritRec criterion() const;

    // The window's outer width in twips (5460 narrow, 8800 wide).
    int outerWidthTwips() const { return outerWidthTwips_; }

    QRadioButton* RButMoveType(int i) const { return moveType_[static_cast<size_t>(i)]; }
    QComboBox* cmboMovementType() const { return movementType_; }
    QCheckBox* CBoxBase(int i) const { return base_[static_cast<size_t>(i)]; }
    QCheckBox* CBoxLevel(int i) const { return level_[static_cast<size_t>(i)]; }
    QRadioButton* RButTonnage(int i) const { return tonnageCmp_[static_cast<size_t>(i)]; }
    QRadioButton* RButSpeed(int i) const { return speedCmp_[static_cast<size_t>(i)]; }
    QComboBox* cmboTonnage() const { return tonnage_; }
    QComboBox* cmboSpeed() const { return speed_; }
    QListWidget* LBoxAvail() const { return avail_; }
    QListWidget* LBoxSel() const { return sel_; }
    QPushButton* PButAdvanced() const { return advanced_; }
    QPushButton* PButHelp() const { return help_; }
    QPushButton* PButCancel() const { return cancel_; }
    QPushButton* PButDone() const { return done_; }

    // The commands, as the controls run them.
    void RButMoveType_Click();
    void cmboMovementType_Click();
    void cmboTonnage_Click();
    void cmboSpeed_Click();
    void LBoxAvail_DblClick();
    void LBoxSel_DblClick();
    void PButAdvanced_Click();
    void PButHelp_Click();
    void PButDone_Click();
    void PButCancel_Click();

    // Empties both item lists, selects "Vehicle", ticks "Inner Sphere" and
    // "Level 1" and clears "Clan", "Level 2" and "Level 3". Nothing else
    // changes: the type list, tonnage and speed stay as they are. (The
    // dialog starts afresh on every opening, so no command needs it.)
    void ResetControls();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int16_t kind() const;
    void GetMovementTypes();
    void GetExtraItems();
    void GetTonnages();
    void setOuterWidth(int twips);

    std::array<QRadioButton*, 2> moveType_{};
    QComboBox* movementType_ = nullptr;
    std::array<QCheckBox*, 2> base_{};
    std::array<QCheckBox*, 3> level_{};
    std::array<QRadioButton*, 3> tonnageCmp_{};
    std::array<QRadioButton*, 3> speedCmp_{};
    QComboBox* tonnage_ = nullptr;
    QComboBox* speed_ = nullptr;
    QListWidget* avail_ = nullptr;
    QListWidget* sel_ = nullptr;
    QPushButton* advanced_ = nullptr;
    QPushButton* help_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* done_ = nullptr;
    int outerWidthTwips_ = 0;
};

} // namespace korvath::search
