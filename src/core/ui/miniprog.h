#pragma once
// The busy window: a small captionless window with one line of text, shown
// for a step whose progress cannot be measured.
#include <QWidget>

class QFrame;
class QLabel;

namespace korvath {

class MiniProg : public QWidget {
    Q_OBJECT
public:
    explicit MiniProg(QWidget* parent = nullptr);

    // Sets the text; the window's width follows it, keeping its left edge.
    void setInfo(const QString& text);

    QFrame* pnlMiniProg() const { return pnlMiniProg_; }
    QLabel* lMiniProgInfo() const { return lMiniProgInfo_; }

protected:
    // Losing the focus brings the window back to the top (without taking the
    // focus back).
    bool event(QEvent* e) override;

private:
    QFrame* pnlMiniProg_ = nullptr;
    QLabel* lMiniProgInfo_ = nullptr;
};

} // namespace korvath
