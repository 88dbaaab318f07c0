#include "recordtextbox.h"

#include "core/cp1252.h"
#include "core/prompt.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QValidator>
#include <algorithm>

namespace korvath {
namespace {

// Tabs, line breaks and other control characters: a one-line name shows
// them garbled in every list.
qsizetype controlCharacters(const QString& text)
{
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool refusedText(const QString& text) { return controlCharacters(text) > 0 || !cp1252Unstorable(text).isEmpty(); }

// Refuses a text holding a character without a Windows-1252 form, or a
// control character the user put in. The box undoes the refused change and
// reports it (inputRejected); the refusal is remembered so that the beep
// sounds for it and not for the box's length limit, which refuses its keys
// without a sound. A name set by the program that holds control characters
// already (stored before they were refused) stays editable: only more of
// them are refused.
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
    }

    State validate(QString& input, int& /*pos*/) const override
    {
        const qsizetype controls = controlCharacters(input);
        if (!box_->isModified())
            setControls_ = controls; // the program's own text, or back to it
        refused_ = controls > setControls_ || !cp1252Unstorable(input).isEmpty();
        return refused_ ? Invalid : Acceptable;
    }

protected:
    // A dragged text the box would refuse is not taken: the drag shows that
    // it cannot drop here, and a drop is reported to its source as ignored
    // (a source that moves text keeps its copy).
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != box_ || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
            return QValidator::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasText() || !refusedText(drop->mimeData()->text()))
            return QValidator::eventFilter(watched, event);
        drop->setDropAction(Qt::IgnoreAction);
        drop->ignore();
        if (type == QEvent::Drop)
            prompt().beep();
        return true;
    }

private:
    QLineEdit* box_;
    mutable bool refused_ = false;
    mutable qsizetype setControls_ = 0;
};

} // namespace

void zAcceptStorableTextOnly(QLineEdit* box)
{
    box->setValidator(new StorableTextValidator(box));
}

} // namespace korvath
