#pragma once
// The splash window shown while start-up loads its reference data.
#include <QWidget>

class QLabel;
class QProgressBar;

namespace korvath {

class frmSplsh : public QWidget {
    Q_OBJECT
public:
    explicit frmSplsh(QWidget* parent = nullptr);

    QProgressBar* PBarProg() const { return PBarProg_; }
    QLabel* LVersion() const { return LVersion_; }
    QLabel* LInfo() const { return LInfo_; }

private:
    QLabel* LVersion_ = nullptr;
    QLabel* LInfo_ = nullptr;
    QProgressBar* PBarProg_ = nullptr;
};

} // namespace korvath
