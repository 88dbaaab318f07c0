#pragma once
// The one-line prompt box of the sheet point tools on screen: a
// QInputDialog titled with the application title, over the window it
// belongs to.
#include "authoring/pointlists.h"

#include <QPointer>
#include <QWidget>

namespace korvath::authoring {

class DialogInputBox final : public InputBox {
public:
    // owner: the window the box opens over and gives the focus back to
    // (none: the box opens on its own).
    explicit DialogInputBox(QWidget* owner = nullptr) : owner_(owner) {}

    // Shows prompt with defaultText in the entry line; answers what stands
    // in the line when OK is pressed, an empty text after Cancel.
    QString ask(const QString& prompt, const QString& defaultText = QString()) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace korvath::authoring
