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
QString zGetOpenFile(QWidget* parent, const QString& title, const QString& filter = QString(),
                     int filterIndex = 0, const QString& fileName = QString(),
                     const QString& initialDir = QString());

// The filter list a QFileDialog takes for a "description|patterns|..." text.
// Patterns match in any letter case; "*.*" matches every file.
QStringList zNameFilters(const QString& filter);

} // namespace korvath
