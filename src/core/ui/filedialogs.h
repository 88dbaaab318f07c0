#pragma once
// The open-file and save-file dialogs as the commands use them.
#include <QFileDialog>
#include <QString>

namespace korvath {

// Filters are written "description|patterns|description|patterns" (for
// example "Korvath Databases (*.krd)|*.krd"); without one, "All Files
// (*.*)|*.*". filterIndex counts from 1. Both answer an empty text when the
// user cancels, and let pending window events run before they return.
QString zGetSaveFile(QWidget* parent, const QString& title, const QString& filter = QString(),
                     int filterIndex = 0, const QString& fileName = QString(),
                     const QString& initialDir = QString(), QFileDialog::Options flags = {});
// passLinksOn: a name that holds a symbolic link that leads nowhere (or round
// in a loop), or one in a folder the user may not look into, is answered
// too, for a command that tells what is at the name itself (Open Database);
// otherwise the dialog refuses it as it refuses a
// name that holds nothing ("File not found") and stays open.
QString zGetOpenFile(QWidget* parent, const QString& title, const QString& filter = QString(),
                     int filterIndex = 0, const QString& fileName = QString(),
                     const QString& initialDir = QString(), bool passLinksOn = false);

// The filter list a QFileDialog takes for a "description|patterns|..." text.
// Patterns match in any letter case; "*.*" matches every file.
QStringList zNameFilters(const QString& filter);

} // namespace korvath
