/*
 * Builds locales that carry only the paper category of installed system locales into a temporary
 * folder, and sets environment variables for a scope so a test can choose among them. EnvScope
 * saves each variable's first value before changing it and puts every saved one back in its
 * destructor. PaperLocales builds every name in its constructor, and use() then points LOCPATH at
 * that folder.
 */
#include "paper_locales.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtGlobal>

namespace korvath::test {

EnvScope::~EnvScope()
{
    // A saved value is put back; a variable that was unset before the scope is unset again.
    for (const auto& [name, value] : saved_)
        value ? qputenv(name.c_str(), *value) : qunsetenv(name.c_str());
}

void EnvScope::set(const char* name, const QByteArray& value)
{
    // Only the first set of a name saves, so setting it twice still restores the value from before
    // the scope.
    if (!saved_.count(name))
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

bool buildPaperLocale(const QString& dir, const QString& name)
{
    if (!QFile::exists(QStringLiteral("/usr/share/i18n/locales/") + name))
        return false;
    const QString source = QDir(dir).filePath(name + QStringLiteral(".src"));
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The source holds nothing but an LC_PAPER section copied from the system locale.
    f.write("LC_PAPER\ncopy \"" + name.toLatin1() + "\"\nEND LC_PAPER\n");
    f.close();
    // Only the paper category is wanted: the others are left to the
    // defaults (localedef warns and answers 1), in plain ASCII, which is
    // quick to build.
    QProcess p;
    p.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), source, QStringLiteral("-f"),
                                          QStringLiteral("ANSI_X3.4-1968"), QDir(dir).filePath(name)});
    // The exit code is not checked; the build counts as done when the LC_PAPER file exists in the
    // new locale folder within two minutes.
    return p.waitForFinished(120000) && QFile::exists(QDir(dir).filePath(name + QStringLiteral("/LC_PAPER")));
}

PaperLocales::PaperLocales(const QStringList& names)
{
    for (const QString& name : names)
        built_ = built_ && dir_.isValid() && buildPaperLocale(dir_.path(), name);
}

void PaperLocales::use(EnvScope& env) const
{
    env.set("LOCPATH", QFile::encodeName(dir_.path()));
    // QByteArray() is null, so each of these is unset rather than set to empty.
    for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"})
        env.set(name, QByteArray());
}

} // namespace korvath::test
