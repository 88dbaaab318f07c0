#include "filedialogs.h"

#include "core/prompt.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace korvath {
namespace {

// One pattern in the lower- and upper-case forms a case-sensitive file
// system needs ("*.krd" also finds "KORVATH.KRD").
QStringList patternForms(const QString& pattern)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return {QStringLiteral("*")};
    QStringList forms{pattern.toLower()};
    if (pattern.toUpper() != forms.first())
        forms << pattern.toUpper();
    return forms;
}

// The toolkit's dialog, but for one thing: an open-file dialog asked to
// pass links on takes a name that holds a symbolic link that leads nowhere
// (or round in a loop), or one in a folder the user may not look into
// (whatever is there is hidden, and may well be a file), which the toolkit
// would answer with its own "File not found", and hands it to the command,
// which tells what is at the name as it does for a name given any other
// way. A name that holds nothing at all is still the dialog's to refuse, so
// that a mistyped name costs no more than another try.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* parent, const QString& title, bool passLinksOn)
        : QFileDialog(parent, title), passLinksOn_(passLinksOn)
    {
    }

    void accept() override
    {
        if (passLinksOn_ && acceptMode() == AcceptOpen && fileMode() == ExistingFile) {
            const QStringList chosen = selectedFiles();
            if (chosen.size() == 1) {
                const QFileInfo named(chosen.first());
                struct stat st {};
                const bool hidden = ::lstat(QFile::encodeName(named.absoluteFilePath()).constData(), &st) != 0
                    && errno == EACCES;
                if (hidden || (named.isSymLink() && !named.exists())) {
                    QDialog::accept();
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    bool passLinksOn_;
};

QString runDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title, const QString& filter,
                  int filterIndex, const QString& fileName, const QString& initialDir, QFileDialog::Options flags,
                  bool passLinksOn = false)
{
    FileDialog dialog(parent, title, passLinksOn);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOptions(flags);
    const QStringList filters = zNameFilters(filter.isEmpty() ? QStringLiteral("All Files (*.*)|*.*") : filter);
    dialog.setNameFilters(filters);
    const int index = filter.isEmpty() && filterIndex == 0 ? 1 : filterIndex;
    if (index >= 1 && index <= filters.size())
        dialog.selectNameFilter(filters.at(index - 1));
    if (!initialDir.isEmpty())
        dialog.setDirectory(initialDir);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QStringList chosen = dialog.selectedFiles();
    zDoEvents();
    return accepted && !chosen.isEmpty() ? chosen.first() : QString();
}

} // namespace

QStringList zNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        if (paren >= 0)
            description = description.left(paren).trimmed();
        QStringList patterns;
        for (const QString& p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << patternForms(p.trimmed());
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

QString zGetSaveFile(QWidget* parent, const QString& title, const QString& filter, int filterIndex,
                     const QString& fileName, const QString& initialDir, QFileDialog::Options flags)
{
    return runDialog(parent, QFileDialog::AcceptSave, title, filter, filterIndex, fileName, initialDir, flags);
}

QString zGetOpenFile(QWidget* parent, const QString& title, const QString& filter, int filterIndex,
                     const QString& fileName, const QString& initialDir, bool passLinksOn)
{
    return runDialog(parent, QFileDialog::AcceptOpen, title, filter, filterIndex, fileName, initialDir, {},
                     passLinksOn);
}

} // namespace korvath
