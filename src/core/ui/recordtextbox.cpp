#include "recordtextbox.h"

#include "core/cp1252.h"
#include "core/prompt.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QValidator>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#if KORVATH_HAVE_XCB
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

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

// The buttons held down now, asked of the window system where it can answer
// (X11): during a drag that another program runs, the toolkit hears no
// button event, and its own record is the state before the drag.
Qt::MouseButtons windowSystemButtons()
{
#if KORVATH_HAVE_XCB
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* c = x11->connection();
        const xcb_screen_t* screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
        if (screen) {
            if (xcb_query_pointer_reply_t* reply =
                    xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr)) {
                Qt::MouseButtons buttons;
                if (reply->mask & XCB_BUTTON_MASK_1)
                    buttons |= Qt::LeftButton;
                if (reply->mask & XCB_BUTTON_MASK_2)
                    buttons |= Qt::MiddleButton;
                if (reply->mask & XCB_BUTTON_MASK_3)
                    buttons |= Qt::RightButton;
                std::free(reply);
                return buttons;
            }
        }
    }
#endif
    return QGuiApplication::mouseButtons();
}

PointerButtonsReader& buttonsReader()
{
    static PointerButtonsReader reader;
    return reader;
}

Qt::MouseButtons buttonsHeldNow() { return buttonsReader() ? buttonsReader()() : windowSystemButtons(); }

// Refuses a text holding a character without a Windows-1252 form, or a
// control character the user put in. The box undoes the refused change and
// reports it (inputRejected); the refusal is remembered so that the beep
// sounds for it and not for the box's length limit, which refuses its keys
// without a sound. A name set by the program that holds control characters
// already (stored before they were refused) stays editable: a change may
// keep them, but never adds one, also not in place of one the user deleted;
// nor does an undo or redo bring back one that the user deleted: the box
// refuses that step with a beep and keeps its text.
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
    // down was dropped there: it beeps, as a refused key does; one cancelled
    // with Escape leaves with the button still down and stays silent. The
    // buttons are the window system's (buttonsHeldNow), also for a drag
    // that another program runs.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == box_ && type == QEvent::KeyPress && !box_->isReadOnly()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
                historyStep(key->matches(QKeySequence::Undo) ? Step::Undo : Step::Redo);
                return true;
            }
        }
        if (watched == box_ && type == QEvent::ContextMenu) {
            showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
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
    enum class Step { Undo, Redo };

    // An undo or redo that would put a control character into the text (one
    // the user deleted) or a character without a Windows-1252 form is
    // refused: the text, the cursor and the selection stay as they were, and
    // the box beeps. The step is tried first without a sound or a signal and
    // taken back, so that the editor never sees the refused text.
    void historyStep(Step step)
    {
        const bool undo = step == Step::Undo;
        if (undo ? !box_->isUndoAvailable() : !box_->isRedoAvailable())
            return;
        bool refused = false;
        {
            const QSignalBlocker quiet(box_);
            const QString before = box_->text();
            const int cursor = box_->cursorPosition();
            const int selStart = box_->selectionStart();
            const int selLength = box_->selectionLength();
            undo ? box_->undo() : box_->redo();
            const QString after = box_->text();
            refused = controlCharacters(insertedBy(before, after)) > 0 || !cp1252Unstorable(after).isEmpty();
            undo ? box_->redo() : box_->undo();
            if (selLength > 0)
                box_->setSelection(selStart, selLength);
            else
                box_->setCursorPosition(cursor);
        }
        refused_ = false;
        if (refused)
            prompt().beep();
        else
            undo ? box_->undo() : box_->redo();
    }

    // The box's own menu, its Undo and Redo going through historyStep.
    void showContextMenu(const QPoint& at)
    {
        QMenu* menu = box_->createStandardContextMenu();
        // The toolkit connects the entries by the slots' names.
        const auto takeOver = [this](QAction* action, const char* slot, Step step) {
            if (!QObject::disconnect(action, SIGNAL(triggered()), box_, slot))
                return false;
            QObject::connect(action, &QAction::triggered, this, [this, step] { historyStep(step); });
            return true;
        };
        for (QAction* action : menu->actions())
            takeOver(action, SLOT(undo()), Step::Undo) || takeOver(action, SLOT(redo()), Step::Redo);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    }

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
            if (refusedDragOver_ && buttonsHeldNow() == Qt::NoButton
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

void setPointerButtonsReader(PointerButtonsReader reader) { buttonsReader() = std::move(reader); }

} // namespace korvath
