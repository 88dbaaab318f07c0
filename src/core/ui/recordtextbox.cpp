#include "recordtextbox.h"

#include "core/cp1252.h"
#include "core/prompt.h"

#include <QLineEdit>
#include <QValidator>

namespace korvath {
namespace {

// Refuses a text holding a character without a Windows-1252 form. The box
// undoes the refused change and reports it (inputRejected); the refusal is
// remembered so that the beep sounds for it and not for the box's length
// limit, which refuses its keys without a sound.
class StorableTextValidator : public QValidator {
public:
    explicit StorableTextValidator(QLineEdit* box) : QValidator(box)
    {
        QObject::connect(box, &QLineEdit::inputRejected, this, [this] {
            if (!refused_)
                return;
            refused_ = false;
            prompt().beep();
        });
    }

    State validate(QString& input, int& /*pos*/) const override
    {
        refused_ = !cp1252Unstorable(input).isEmpty();
        return refused_ ? Invalid : Acceptable;
    }

private:
    mutable bool refused_ = false;
};

} // namespace

void zAcceptStorableTextOnly(QLineEdit* box)
{
    box->setValidator(new StorableTextValidator(box));
}

} // namespace korvath
