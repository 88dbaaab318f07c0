// The system print dialog as the print commands show it: the paper it
// shows for each destination (the chosen queue's, the locale's for a PDF
// file), which is the paper the command gets, and a paper too small for a
// record sheet, which it refuses by name. The queues are the private
// scheduler's (scripts/with-cups.sh), both on Letter.
#include "paper_locales.h"

#include "printing/destinations.h"
#include "printing/ui/printdialogs.h"

#include "gui_app.h"
#include "test_support.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace korvath;
using namespace korvath::printing;

namespace {

constexpr const char* kPdfFile = "Print to File (PDF)";

// Opens the dialog's Properties and answers the paper its page size list
// shows; with choose, that paper is picked there and kept (OK), else the
// properties are left with Cancel.
QPageSize::PageSizeId paperInProperties(QPrintDialog& dialog, std::optional<QPageSize::PageSizeId> choose = {})
{
    QPageSize::PageSizeId shown = QPageSize::Custom;
    test::onNextModal([&](QWidget* w) {
        auto* sizes = w->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
        auto* box = w->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
        if (!sizes || !box) {
            ADD_FAILURE() << "no page size list in " << w->metaObject()->className();
            w->close();
            return;
        }
        shown = qvariant_cast<QPageSize>(sizes->currentData()).id();
        for (int k = 0; choose && k < sizes->count(); ++k)
            if (qvariant_cast<QPageSize>(sizes->itemData(k)).id() == *choose)
                sizes->setCurrentIndex(k);
        choose ? box->button(QDialogButtonBox::Ok)->click() : box->button(QDialogButtonBox::Cancel)->click();
    });
    auto* properties = dialog.findChild<QPushButton*>(QStringLiteral("properties"));
    EXPECT_TRUE(properties);
    if (properties)
        properties->click();
    return shown;
}

// Chooses a destination of the dialog by its text; a PDF file goes to file.
void chooseDestination(QPrintDialog& dialog, const QString& destination, const QString& file)
{
    auto* destinations = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_TRUE(destinations);
    const int k = destinations->findText(destination);
    ASSERT_GE(k, 0) << destination.toStdString();
    destinations->setCurrentIndex(k);
    if (destination == QLatin1String(kPdfFile))
        dialog.findChild<QLineEdit*>(QStringLiteral("filename"))->setText(file);
}

void pressPrint(QPrintDialog& dialog)
{
    dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)->button(QDialogButtonBox::Ok)->click();
}

// Shows the system print dialog of the print commands and lets script
// handle it once it is up.
std::optional<SystemPrintChoice> showSystemDialog(std::function<void(QPrintDialog&)> script)
{
    test::onNextModal([script](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        ASSERT_TRUE(dialog);
        script(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    return printDialogs().systemPrintDialog(nullptr, QStringLiteral("Hawk"));
}

class SystemPrintDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { locales = new test::PaperLocales({"en_GB", "en_US"}); }
    static void TearDownTestSuite()
    {
        delete locales;
        locales = nullptr;
    }
    void SetUp() override
    {
        test::ensureGuiApp();
        setPrintDialogs(nullptr);
    }

    static test::PaperLocales* locales;
    test::PromptScope prompts;
    test::EnvScope env;
    QTemporaryDir tmp;
};

test::PaperLocales* SystemPrintDialog::locales = nullptr;

} // namespace

// With a printer, the paper shown starts as the chosen queue's own, and as
// the locale's for a PDF file (Letter for a US user, A4 for a British one,
// the queues on Letter either way); what the dialog shows is what the
// command gets.
TEST_F(SystemPrintDialog, ThePaperShownStartsAsTheDestinationsOwn)
{
    if (!qEnvironmentVariableIsSet("KORVATH_CUPS_DIR"))
        GTEST_SKIP() << "needs scripts/with-cups.sh";
    if (!locales->built())
        GTEST_SKIP() << "needs localedef and the system's locale sources (package locales)";
    locales->use(env);
    ASSERT_EQ(destinationPaper(QStringLiteral("KorvathA")), QPageSize::Letter);
    const struct {
        const char* locale;
        const char* destination;
        QPageSize::PageSizeId paper;
    } cases[] = {
        {"en_US", kPdfFile, QPageSize::Letter},
        {"en_US", "KorvathA", QPageSize::Letter},
        {"en_GB", kPdfFile, QPageSize::A4},
        {"en_GB", "KorvathB", QPageSize::Letter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.destination);
        env.set("LC_PAPER", c.locale);
        const QString file = tmp.filePath(QStringLiteral("hawk.pdf"));
        QPageSize::PageSizeId shown = QPageSize::Custom;
        const std::optional<SystemPrintChoice> choice = showSystemDialog([&](QPrintDialog& dialog) {
            chooseDestination(dialog, QLatin1String(c.destination), file);
            shown = paperInProperties(dialog);
            pressPrint(dialog);
        });
        ASSERT_TRUE(choice);
        EXPECT_EQ(shown, c.paper);
        EXPECT_EQ(choice->paper, c.paper);
        EXPECT_EQ(choice->pdfFile.isEmpty(), c.destination != std::string(kPdfFile));
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// A paper too small for a whole sheet (A5) is refused with a message that
// names it; the dialog stays up, and another paper chosen there is taken.
TEST_F(SystemPrintDialog, APaperTooSmallForASheetIsRefusedByName)
{
    const QString file = tmp.filePath(QStringLiteral("hawk.pdf"));
    bool stayed = false;
    const std::optional<SystemPrintChoice> choice = showSystemDialog([&](QPrintDialog& dialog) {
        chooseDestination(dialog, QLatin1String(kPdfFile), file);
        paperInProperties(dialog, QPageSize::A5);
        pressPrint(dialog);
        stayed = dialog.isVisible();
        paperInProperties(dialog, QPageSize::A4);
        pressPrint(dialog);
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Paper");
    EXPECT_EQ(prompts.fake.shown[0].text,
              "A record sheet is printed on A4, Letter or a larger standard paper, not on A5. Please choose "
              "another paper.");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->pdfFile, file);
    EXPECT_EQ(choice->paper, QPageSize::A4);
}

// The file a unit's sheet is suggested as: its name, a "/" made a "-",
// without the leading dots that would hide it.
TEST(PdfNameFor, TheUnitsNameAsAFileThatIsNotHidden)
{
    const struct {
        const char* unit;
        const char* file;
    } cases[] = {
        {"Hawk Mk.II", "Hawk Mk.II.pdf"},
        {"AC/20 Carrier", "AC-20 Carrier.pdf"},
        {".hidden", "hidden.pdf"},
        {"...Hawk.", "Hawk..pdf"},
        {"../x", "-x.pdf"},
        {"...", "print.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdfNameFor(QString::fromUtf8(c.unit)).toStdString(), c.file) << c.unit;
}
