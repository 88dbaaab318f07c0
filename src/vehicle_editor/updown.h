#pragma once
// A pair of up and down arrows holding a whole value, optionally bound to a
// text box that it writes its value into. Unlike a spin box it has no text of
// its own: the editors keep a free text box beside it that is checked only
// when it loses the focus.
//
// With the focus it takes Up and Down; any other character typed is
// refused with a beep.
//
// The range never moves the value: a maximum set below the value (or below
// the minimum) is kept as given, and the arrows only step towards the range.
// The bound box is written whenever the value changes, even while the
// widget's signals are blocked.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace korvath {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    int value() const { return value_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    int singleStep() const { return step_; }

    void setMinimum(int m) { min_ = m; }
    void setMaximum(int m) { max_ = m; }
    void setRange(int minimum, int maximum);
    void setSingleStep(int step) { step_ = step; }
    // Stores v as it is; writes the bound box and emits valueChanged when the
    // value changes.
    void setValue(int v);
    // The box bound to the spinner takes the keyboard by Tab, and its Up and
    // Down keys step the value: the spinner itself is no Tab stop then (a
    // click on its arrows still gives it the focus). A spinner without a box
    // is one, and shows a focus frame while it has the focus.
    void setBuddy(QLineEdit* box);
    QLineEdit* buddy() const { return buddy_; }

    // What a click on the arrows does.
    void stepUp();
    void stepDown();

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void valueChanged(int value);
    void upClicked();
    void downClicked();
    void focusIn();
    void focusOut();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* buddy_ = nullptr;
    int value_ = 0;
    int min_ = 0;
    int max_ = 100;
    int step_ = 1;
};

} // namespace korvath
