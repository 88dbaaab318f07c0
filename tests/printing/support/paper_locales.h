#pragma once
// The paper category of locales, for tests of which paper a sheet takes:
// the locales are built for the test into a folder of its own (LOCPATH), so
// that the tests do not depend on the locales the machine has installed,
// and the environment that chooses among them is set for a scope.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>

namespace korvath::test {

// Sets or unsets environment variables for a scope (a null value unsets).
class EnvScope {
public:
    EnvScope() = default;
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;
    ~EnvScope();
    void set(const char* name, const QByteArray& value);
private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// Builds the paper category of a system locale (e.g. "en_GB") as a locale
// of that name in dir; false when the system's locale sources are missing.
bool buildPaperLocale(const QString& dir, const QString& name);

// The paper categories of several locales, built once into a temporary
// folder; built() is false when any could not be.
class PaperLocales {
public:
    explicit PaperLocales(const QStringList& names);
    bool built() const { return built_; }
    // Points LOCPATH at the locales and clears LC_ALL, LC_PAPER and LANG,
    // for env's scope.
    void use(EnvScope& env) const;
private:
    QTemporaryDir dir_;
    bool built_ = true;
};

} // namespace korvath::test
