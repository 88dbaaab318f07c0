#include "recordtextbox.h"

#include "core/cp1252.h"
#include "core/prompt.h"

#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QValidator>
#include <QWindow>
#include <algorithm>

namespace korvath {
namespace {

// Tabs, line breaks and other control characters: a one-line name shows
// them garbled in every list.
qsizetype controlCharacters(QStringView text)
{
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// What a change put into before to make after: the part between what the two
// share at their start and what they share at their end.
QStringView insertedBy(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return after.mid(head, after.size() - head - tail);
}

bool refusedText(const QString& text) { return controlCharacters(text) > 0 || !cp1252Unstorable(text).isEmpty(); }

// Refuses a text holding a character without a Windows-1252 form, or a
// control character the user put in. The box undoes the refused change and
// reports it (inputRejected); the refusal is remembered so that the beep
// sounds for it and not for the box's length limit, which refuses its keys
// without a sound. A name set by the program that holds control characters
// already (stored before they were refused) stays editable: a change may
// keep them, but never adds one, also not in place of one the user deleted.
class StorableTextValidator : public QValidator {
public:
    explicit StorableTextValidator(QLineEdit* box) : QValidator(box), box_(box)
    {
        QObject::connect(box, &QLineEdit::inputRejected, this, [this] {
            if (!refused_)
                return;
            refused_ = false;
            prompt().beep();
        });
        box->installEventFilter(this);
        // The drag events of the box's window (see eventFilter).
        qApp->installEventFilter(this);
    }

    State validate(QString& input, int& /*pos*/) const override
    {
        // The program's own text is taken as it stands; what a change of the
        // user's puts in holds no control character.
        const bool addsControls = box_->isModified() && controlCharacters(insertedBy(accepted_, input)) > 0;
        refused_ = addsControls || !cp1252Unstorable(input).isEmpty();
        if (!refused_)
            accepted_ = input;
        return refused_ ? Invalid : Acceptable;
    }

protected:
    // A dragged text the box would refuse is not taken: the drag shows that
    // it cannot drop here, and a drop is reported to its source as ignored
    // (a source that moves text keeps its copy). Since the box does not take
    // the drag, the toolkit ends it without a drop and tells the box nothing
    // more; its window hears the drag leave. A drag of such a text that
    // leaves the window with the pointer still on the box and no button
    // down was dropped there: it beeps, as a refused key does.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop
            && type != QEvent::DragLeave)
            return QValidator::eventFilter(watched, event);
        if (watched == box_)
            return type != QEvent::DragLeave && refuseDrop(static_cast<QDropEvent*>(event));
        if (watched->isWindowType() && watched == box_->window()->windowHandle())
            followDragOverWindow(event);
        return QValidator::eventFilter(watched, event);
    }

private:
    static bool refusedDrag(const QDropEvent* drop)
    {
        return drop->mimeData() && drop->mimeData()->hasText() && refusedText(drop->mimeData()->text());
    }

    bool refuseDrop(QDropEvent* drop) const
    {
        if (!refusedDrag(drop))
            return false;
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        if (drop->type() == QEvent::Drop)
            prompt().beep();
        return true;
    }

    void followDragOverWindow(QEvent* event)
    {
        if (event->type() == QEvent::DragLeave) {
            if (refusedDragOver_ && QGuiApplication::mouseButtons() == Qt::NoButton
                && box_->rect().contains(box_->mapFromGlobal(QCursor::pos())))
                prompt().beep();
            refusedDragOver_ = false;
            return;
        }
        auto* drag = static_cast<QDropEvent*>(event);
        const QPoint at = box_->mapFrom(box_->window(), drag->position().toPoint());
        refusedDragOver_ = event->type() != QEvent::Drop && box_->isVisible() && box_->rect().contains(at)
            && refusedDrag(drag);
    }

    QLineEdit* box_;
    mutable bool refused_ = false;
    mutable QString accepted_; // the box's text as last accepted
    bool refusedDragOver_ = false;
};

} // namespace

void zAcceptStorableTextOnly(QLineEdit* box)
{
    box->setValidator(new StorableTextValidator(box));
}

} // namespace korvath
