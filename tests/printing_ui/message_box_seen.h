#pragma once
// Where a print command's message box opens, as the user sees it.
#include "gui_app.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace korvath::test {

struct MessageBoxSeen {
    QString title;
    QWidget* parent = nullptr;
    QPoint place;
    QPoint centredOverOwner; // where it opens centred over the owner given
};

// Notes the next modal window (a message box) once it is up, where it
// stands and where it would stand centred over owner, and closes it.
inline void noteNextMessageBox(MessageBoxSeen& seen, QWidget* owner)
{
    onNextModal([&seen, owner](QWidget* box) {
        seen.title = box->windowTitle();
        seen.parent = box->parentWidget();
        seen.place = box->pos();
        seen.centredOverOwner = placeOverOwner(owner, box->size());
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->accept();
    });
}

} // namespace korvath::test
