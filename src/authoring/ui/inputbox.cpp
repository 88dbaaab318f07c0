/*
 * Runs a modal text dialog over the owner window and returns what was typed, or an empty text when
 * it is not accepted.
 */
#include "authoring/ui/inputbox.h"

#include "core/ui/widgetutil.h"
#include "core/version.h"

#include <QInputDialog>

namespace korvath::authoring {

QString DialogInputBox::ask(const QString& prompt, const QString& defaultText)
{
    QInputDialog box(owner_);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(appTitle());
    box.setInputMode(QInputDialog::TextInput);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    if (zExecOver(box, owner_) != QDialog::Accepted)
        return QString();
    return box.textValue();
}

} // namespace korvath::authoring
