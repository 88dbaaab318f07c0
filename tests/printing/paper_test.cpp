// The paper of a sheet saved as a PDF file: the paper category of the
// user's locale (LC_ALL, LC_PAPER, LANG as the C library reads them), with
// the locales built for the test into a folder of its own (LOCPATH), so the
// test does not depend on the locales the machine has installed.
#include "pdf_helpers.h"

#include "printing/destinations.h"
#include "printing/pdfsurface.h"
#include "printing/sheetjob.h"

#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace korvath;
using namespace korvath::printing;

namespace {

// Sets or unsets environment variables for a scope.
class EnvScope {
public:
    void set(const char* name, const QByteArray& value)
    {
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvScope()
    {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name.c_str(), *value) : qunsetenv(name.c_str());
    }
private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// Builds the paper category of a system locale (e.g. "en_GB") as a locale
// of that name in dir; false when the system's locale sources are missing.
bool buildPaperLocale(const QString& dir, const QString& name)
{
    if (!QFile::exists(QStringLiteral("/usr/share/i18n/locales/") + name))
        return false;
    const QString source = QDir(dir).filePath(name + QStringLiteral(".src"));
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("LC_PAPER\ncopy \"" + name.toLatin1() + "\"\nEND LC_PAPER\n");
    f.close();
    // Only the paper category is wanted: the others are left to the
    // defaults (localedef warns and answers 1), in plain ASCII, which is
    // quick to build.
    QProcess p;
    p.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), source, QStringLiteral("-f"),
                                          QStringLiteral("ANSI_X3.4-1968"), QDir(dir).filePath(name)});
    return p.waitForFinished(120000) && QFile::exists(QDir(dir).filePath(name + QStringLiteral("/LC_PAPER")));
}

class LocalePaper : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        locales = new QTemporaryDir;
        for (const char* name : {"en_GB", "de_DE", "en_US", "en_CA"})
            built &= buildPaperLocale(locales->path(), QLatin1String(name));
    }
    static void TearDownTestSuite()
    {
        delete locales;
        locales = nullptr;
    }
    void SetUp() override
    {
        test::ensureGuiApp();
        if (!built)
            GTEST_SKIP() << "needs localedef and the system's locale sources (package locales)";
        env.set("LOCPATH", QFile::encodeName(locales->path()));
        for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"})
            env.set(name, QByteArray());
    }
    static QTemporaryDir* locales;
    static bool built;
    EnvScope env;
};

QTemporaryDir* LocalePaper::locales = nullptr;
bool LocalePaper::built = true;

} // namespace

TEST(PaperOfSize, TheTwoPapersOfTheLocalesAndNoOther)
{
    EXPECT_EQ(paperOfSize(210, 297), QPageSize::A4);
    EXPECT_EQ(paperOfSize(216, 279), QPageSize::Letter);
    EXPECT_EQ(paperOfSize(0, 0), std::nullopt);
    EXPECT_EQ(paperOfSize(297, 420), std::nullopt);
    EXPECT_TRUE(paperHoldsSheet(QPageSize::A4));
    EXPECT_TRUE(paperHoldsSheet(QPageSize::Letter));
    EXPECT_TRUE(paperHoldsSheet(QPageSize::Legal));
    EXPECT_FALSE(paperHoldsSheet(QPageSize::A5));
    EXPECT_FALSE(paperHoldsSheet(QPageSize::Custom));
}

TEST_F(LocalePaper, ThePaperCategoryOfTheLocaleDecides)
{
    struct Case {
        const char* lcAll;
        const char* lcPaper;
        const char* lang;
        QPageSize::PageSizeId paper;
    } cases[] = {
        {nullptr, nullptr, "en_GB", QPageSize::A4},
        {nullptr, nullptr, "de_DE", QPageSize::A4},
        {nullptr, nullptr, "C", QPageSize::A4},
        {nullptr, nullptr, nullptr, QPageSize::A4},
        {nullptr, nullptr, "en_US", QPageSize::Letter},
        {nullptr, nullptr, "en_CA", QPageSize::Letter},
        // The paper category before the language, LC_ALL before both.
        {nullptr, "en_GB", "en_US", QPageSize::A4},
        {nullptr, "en_US", "en_GB", QPageSize::Letter},
        {"en_GB", "en_US", "en_US", QPageSize::A4},
    };
    for (const Case& c : cases) {
        env.set("LC_ALL", c.lcAll ? QByteArray(c.lcAll) : QByteArray());
        env.set("LC_PAPER", c.lcPaper ? QByteArray(c.lcPaper) : QByteArray());
        env.set("LANG", c.lang ? QByteArray(c.lang) : QByteArray());
        EXPECT_EQ(localPaper(), c.paper) << (c.lcAll ? c.lcAll : "-") << " " << (c.lcPaper ? c.lcPaper : "-")
                                         << " " << (c.lang ? c.lang : "-");
    }
}

// A locale the system has no data for: the paper of the program's locale's
// country, Letter only where the US units are used.
TEST_F(LocalePaper, ALocaleWithoutDataFallsBackToItsCountry)
{
    env.set("LANG", "xx_NOWHERE.UTF-8");
    {
        const test::LocaleScope british(QLocale(QLocale::English, QLocale::UnitedKingdom));
        EXPECT_EQ(localPaper(), QPageSize::A4);
    }
    {
        const test::LocaleScope american(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(localPaper(), QPageSize::Letter);
    }
}

// A sheet saved as a PDF file under a British locale is on A4, under an
// American one on Letter.
TEST_F(LocalePaper, APdfFileIsOnThePaperOfTheLocale)
{
    test::PromptScope prompts;
    QTemporaryDir dir;
    const struct {
        const char* lang;
        double width, height; // points
    } cases[] = {{"en_GB", 595.3, 841.9}, {"en_US", 612, 792}};
    for (const auto& c : cases) {
        env.set("LANG", c.lang);
        const QString path = dir.filePath(QLatin1String(c.lang) + QStringLiteral(".pdf"));
        PdfFileTarget target(path);
        SheetJob job(target, QStringLiteral("Paper"), {QStringLiteral("PrintGroundVehicle")});
        ASSERT_EQ(job.run([](SheetJob& j) { j.print(0, 0, QStringLiteral("Paper")); }), SheetOutcome::Printed);
        const auto pages = test::pdfPages(path);
        ASSERT_EQ(pages.size(), 1u) << test::lastToolError().toStdString();
        EXPECT_NEAR(pages[0].width, c.width, 0.5) << c.lang;
        EXPECT_NEAR(pages[0].height, c.height, 0.5) << c.lang;
    }
}
