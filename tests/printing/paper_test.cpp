// The paper of a sheet saved as a PDF file: the paper category of the
// user's locale (LC_ALL, LC_PAPER, LANG as the C library reads them), with
// the locales built for the test into a folder of its own (LOCPATH), so the
// test does not depend on the locales the machine has installed.
#include "paper_locales.h"
#include "pdf_helpers.h"

#include "printing/destinations.h"
#include "printing/pdfsurface.h"
#include "printing/sheetjob.h"

#include "gui_app.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::printing;

namespace {

class LocalePaper : public ::testing::Test {
protected:
    static void SetUpTestSuite() { locales = new test::PaperLocales({"en_GB", "de_DE", "en_US", "en_CA"}); }
    static void TearDownTestSuite()
    {
        delete locales;
        locales = nullptr;
    }
    void SetUp() override
    {
        test::ensureGuiApp();
        if (!locales->built())
            GTEST_SKIP() << "needs localedef and the system's locale sources (package locales)";
        locales->use(env);
    }
    static test::PaperLocales* locales;
    test::EnvScope env;
};

test::PaperLocales* LocalePaper::locales = nullptr;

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

// The media a job asks for, by the paper's PWG name.
TEST(PaperOfSize, TheMediaNameOfAJobsPaper)
{
    const struct {
        QPageSize::PageSizeId paper;
        const char* media;
    } cases[] = {
        {QPageSize::A4, "iso_a4_210x297mm"},
        {QPageSize::Letter, "na_letter_8.5x11in"},
        {QPageSize::Legal, "na_legal_8.5x14in"},
        {QPageSize::A3, "iso_a3_297x420mm"},
        {QPageSize::Custom, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pwgMediaName(c.paper).toStdString(), c.media) << int(c.paper);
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
