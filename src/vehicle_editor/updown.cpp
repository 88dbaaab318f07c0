/*
 * Builds the spinner from two auto-repeating arrow buttons that never take the focus themselves. A
 * click on an arrow gives the widget the focus and then steps it, and the Up and Down keys step it
 * the same way. Every step goes through setValue, the only place that writes the bound box and
 * emits valueChanged; upClicked and downClicked follow each step whether the value moved or not.
 */
#include "updown.h"

#include "core/prompt.h"
#include "core/ui/widgetutil.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace korvath {

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        // Holding an arrow repeats its click after 400 ms, then every 80 ms.
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(80);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    connect(up_, &QToolButton::clicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        stepUp();
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        stepDown();
    });
    zShowFocusFrame(this);
}

void UpDown::setBuddy(QLineEdit* box)
{
    buddy_ = box;
    // With a bound box, Tab skips the spinner but a click still focuses it.
    setFocusPolicy(box ? Qt::ClickFocus : Qt::StrongFocus);
}

void UpDown::setRange(int minimum, int maximum)
{
    min_ = minimum;
    max_ = maximum;
}

void UpDown::setValue(int v)
{
    if (v == value_)
        return;
    value_ = v;
    if (buddy_)
        buddy_->setText(QString::number(v));
    emit valueChanged(v);
}

void UpDown::stepUp()
{
    // With value 98, maximum 100 and step 5, the value becomes 100; at or above the maximum
    // nothing changes, but upClicked is still emitted.
    if (value_ < max_)
        setValue(std::min(value_ + step_, max_));
    emit upClicked();
}

void UpDown::stepDown()
{
    if (value_ > min_)
        setValue(std::max(value_ - step_, min_));
    emit downClicked();
}

void UpDown::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up)
        stepUp();
    else if (e->key() == Qt::Key_Down)
        stepDown();
    else if (zTypesCharacter(*e))
        prompt().beep();
    else
        QWidget::keyPressEvent(e);
}

void UpDown::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    emit focusIn();
}

void UpDown::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    emit focusOut();
}

void UpDown::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // An odd height gives the extra pixel to the down arrow: a height of 21 gives 10 to the up
    // arrow and 11 to the down arrow.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace korvath
