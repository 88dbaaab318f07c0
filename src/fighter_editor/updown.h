#pragma once
// A pair of arrow buttons that steps a whole number between limits, optionally
// bound to a text box that shows the value. Unlike QSpinBox it never edits its
// own value while the user types: the window decides when a typed value is
// taken (on leaving the box) and how it is corrected.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace korvath::fighterui {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    int value() const { return value_; }
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    int singleStep() const { return step_; }

    // A maximum below the minimum is raised to the minimum, so a floor set on
    // the control (the cockpit's free armor points) is never lowered by a new
    // maximum. The value is left as it is, even when it now lies outside the
    // limits: stepping then only moves it back towards them.
    void setMaximum(int m);
    // A minimum above the maximum raises the maximum with it.
    void setMinimum(int m);
    void setRange(int lo, int hi);
    void setSingleStep(int s) { step_ = s > 0 ? s : 1; }

    // Sets the value, kept within the limits. The bound box shows the new
    // value before valueChanged is emitted; setting the value it already
    // holds emits nothing.
    void setValue(int v);

    // The text box that shows the value; Up and Down keys in it step the
    // value, and the box, not the arrows, takes the keyboard focus.
    void setBuddy(QLineEdit* box);
    QLineEdit* buddy() const { return buddy_; }

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

    QSize sizeHint() const override;

public slots:
    void stepUp();
    void stepDown();

signals:
    void valueChanged(int value);
    // The user pressed an arrow (emitted before the value moves).
    void upClicked();
    void downClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Without a box, the control itself takes the Up and Down keys (and
    // shows a focus frame while it has the focus; any other character typed
    // is refused with a beep); the mouse wheel steps it either way.
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateButtons();
    void fitHeight(int h);

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* buddy_ = nullptr;
    int value_ = 0;
    int min_ = 0;
    int max_ = 10;
    int step_ = 1;
};

} // namespace korvath::fighterui
