#pragma once
// The hidden window that holds the unit silhouettes the editors copy from.
// It is loaded at start-up and never shown.
#include <QWidget>

namespace korvath {

class frmPic : public QWidget {
    Q_OBJECT
public:
    explicit frmPic(QWidget* parent = nullptr);
};

} // namespace korvath
