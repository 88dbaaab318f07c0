#pragma once
// The pick list: lets the user choose one row of a table by the text of one
// of its columns. The rows are listed sorted, a search box jumps to the first
// entry beginning with what is typed, and the answer is the chosen row's
// position in the table, or -1 after Cancel. One dialog serves the run: it
// is hidden after use, never destroyed while its owner lives, and keeps its
// last choice (lData) until the next use.
#include <QDialog>
#include <QVariant>

#include <cstdint>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvath {

// A row of a table offered to the pick list: its values, any of which can
// be listed.
using PickRow = std::vector<QVariant>;

class frmSel : public QDialog {
    Q_OBJECT
public:
    explicit frmSel(QWidget* parent = nullptr);

    // The text of the chosen entry; empty after Cancel.
    QString strSel;
    // The item data (row position) of the chosen entry; Cancel leaves it.
    int32_t lData = 0;

    QListWidget* LBoxSel = nullptr;
    QLineEdit* TSearch = nullptr;
    QPushButton* PButDone = nullptr;
    QPushButton* PButCancel = nullptr;

    void PButCancel_Click();
    // Takes the highlighted entry and hides the window; with none
    // highlighted nothing happens.
    void zPickSel();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Escape: as Cancel
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TSearch_Change(const QString& text);
};

// The run's pick list, made on first use with parent as its owner; a later
// use with another owner moves it there.
frmSel& pickListDialog(QWidget* parent);

// Lists the text of each row's value at column, sorted, in the pick list
// titled title over parent, and answers the chosen row's position, or -1
// when the user cancelled (or chose an entry with an empty text). A column
// a row does not have lists an empty text.
int16_t zSelectFromList(const std::vector<PickRow>& rows, int16_t column, const QString& title,
                        QWidget* parent = nullptr);

} // namespace korvath
