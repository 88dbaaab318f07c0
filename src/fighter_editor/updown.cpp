/*
 * Holds a whole number between min_ and max_ and moves it by step_ with two auto-repeating arrow
 * buttons. Arrow clicks, Up and Down in the buddy box, the control's own keys and the wheel all
 * end in stepUp or stepDown, and through them in setValue, which clamps the value, writes it into
 * the buddy box and emits valueChanged. Changing a limit never moves the value, so it can lie
 * outside the limits until the next step.
 */
#include "updown.h"

#include "core/prompt.h"
#include "core/ui/widgetutil.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvath::fighterui {

// The arrows never take the focus; the control takes it only while it has no buddy, and its height
// starts at a default line edit's height.
UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(80);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setIconSize(QSize(7, 7));
        lay->addWidget(b);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(tr("Up"));
    down_->setAccessibleName(tr("Down"));
    // The click signal is emitted even when the value is already at a limit and does not move.
    connect(up_, &QToolButton::clicked, this, [this] {
        emit upClicked();
        stepUp();
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        emit downClicked();
        stepDown();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    fitHeight(QLineEdit().sizeHint().height());
    updateButtons();
    zShowFocusFrame(this);
}

// As tall as a text box, each arrow half of it.
void UpDown::fitHeight(int h)
{
    // An odd height is split with the extra pixel going below: for h = 23 the up arrow is 11
    // pixels tall and the down arrow 12.
    up_->setFixedSize(16, h / 2);
    down_->setFixedSize(16, h - h / 2);
    setFixedSize(16, h);
}

QSize UpDown::sizeHint() const
{
    return {16, up_->height() + down_->height()};
}

void UpDown::setMaximum(int m)
{
    // With a minimum of 5, setMaximum(3) sets the maximum to 5.
    max_ = m < min_ ? min_ : m;
    updateButtons();
}

void UpDown::setMinimum(int m)
{
    min_ = m;
    if (max_ < min_)
        max_ = min_;
    updateButtons();
}

void UpDown::setRange(int lo, int hi)
{
    min_ = lo;
    max_ = hi < lo ? lo : hi;
    updateButtons();
}

void UpDown::setValue(int v)
{
    if (v > max_)
        v = max_;
    if (v < min_)
        v = min_;
    // Setting the value already held emits nothing and leaves the box text alone.
    if (v == value_)
        return;
    value_ = v;
    if (buddy_)
        buddy_->setText(QString::number(v));
    updateButtons();
    emit valueChanged(v);
}

void UpDown::stepUp()
{
    // A value at or above the maximum does not step up at all, rather than being clamped back
    // down.
    if (!isEnabled() || value_ >= max_)
        return;
    setValue(value_ + step_);
}

void UpDown::stepDown()
{
    if (!isEnabled() || value_ <= min_)
        return;
    // A value left above a lowered maximum moves down one step at a time.
    const int v = value_ - step_;
    // If the maximum was lowered to 10 while the value was 14, a step down gives 13, which is
    // stored directly because setValue would clamp it to 10.
    if (v > max_) {
        value_ = v;
        if (buddy_)
            buddy_->setText(QString::number(v));
        updateButtons();
        emit valueChanged(v);
        return;
    }
    setValue(v);
}

void UpDown::setBuddy(QLineEdit* box)
{
    // The old box loses the filter, so its Up and Down keys stop stepping this control.
    if (buddy_)
        buddy_->removeEventFilter(this);
    buddy_ = box;
    if (buddy_) {
        buddy_->installEventFilter(this);
        buddy_->setText(QString::number(value_));
        fitHeight(buddy_->sizeHint().height());
    }
    setFocusPolicy(buddy_ ? Qt::NoFocus : Qt::StrongFocus);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event)
{
    // While the control is disabled, the keys pass through to the box unchanged.
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up) {
            emit upClicked();
            stepUp();
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            emit downClicked();
            stepDown();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up) {
        up_->click();
    } else if (event->key() == Qt::Key_Down) {
        down_->click();
    } else if (zTypesCharacter(*event)) {
        prompt().beep();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void UpDown::wheelEvent(QWheelEvent* event)
{
    // Each wheel event steps once, however large its delta; the event is accepted even when the
    // delta is zero.
    const int dy = event->angleDelta().y();
    if (dy > 0)
        up_->click();
    else if (dy < 0)
        down_->click();
    event->accept();
}

void UpDown::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        updateButtons();
    QWidget::changeEvent(event);
}

void UpDown::updateButtons()
{
    // The arrows stay live at the limits (a press still names the location
    // it belongs to); only a disabled control greys them.
    up_->setEnabled(isEnabled());
    down_->setEnabled(isEnabled());
}

} // namespace korvath::fighterui
