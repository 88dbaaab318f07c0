#pragma once
// Small pieces the search window and the criteria dialog share.
#include <QKeyEvent>
#include <QPushButton>

namespace korvath::search {

// A push button that Enter does not press by itself.
inline QPushButton* plainButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// True (and the key is left to others) for Enter and Escape, which no
// button of these windows answers by itself.
inline bool ignoreEnterAndEscape(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    event->ignore();
    return true;
}

} // namespace korvath::search
