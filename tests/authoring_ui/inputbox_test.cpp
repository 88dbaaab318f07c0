// The prompt box of the sheet point tools on screen, offscreen: its title,
// prompt and default text, OK and Cancel, and "Make Block" run through it.
#include "authoring/pointlists.h"
#include "authoring/ui/inputbox.h"

#include "gui_app.h"
#include "test_support.h"

#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace korvath;
using namespace korvath::authoring;
using namespace korvath::test;

namespace {

// What one box showed when it came up.
struct Seen {
    QString title, label, text;
    QWidget* parent = nullptr;
    bool textMode = false;
};

// Answers the boxes as they come up, in order: a text is typed over the
// line (nullopt: Cancel; an empty text: OK on what the line holds).
class Answerer {
public:
    // The constructor arms the handler for the first box at once, so the Answerer must exist
    // before the code that opens that box.
    explicit Answerer(std::vector<std::optional<QString>> answers) : answers_(std::move(answers)) { next(); }
    std::vector<Seen> seen;

private:
    void next()
    {
        // Stops arming once every answer has had its box.
        if (seen.size() >= answers_.size())
            return;
        onNextModal([this](QWidget* w) {
            auto* box = qobject_cast<QInputDialog*>(w);
            // Any other modal window is closed without being recorded, and it uses up no answer.
            if (!box) {
                w->close();
                return;
            }
            seen.push_back({box->windowTitle(), box->labelText(), box->textValue(), box->parentWidget(),
                            box->inputMode() == QInputDialog::TextInput});
            // The box just recorded is number seen.size(), so its answer is at index seen.size() -
            // 1.
            const std::optional<QString>& answer = answers_[seen.size() - 1];
            // The next handler is armed before this box is answered, because pressing Return can
            // lead the caller straight into opening its next box.
            next();
            auto* line = box->findChild<QLineEdit*>();
            // A nullopt answer, or a box without a line edit, is cancelled with Escape.
            if (!answer || !line) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            // An empty answer leaves the line as shown, so Return accepts the box's default text.
            if (!answer->isEmpty()) {
                line->selectAll();
                QTest::keyClicks(line, *answer);
            }
            QTest::keyClick(line, Qt::Key_Return);
        });
    }
    std::vector<std::optional<QString>> answers_;
};

class PointToolInputBox : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ensureGuiApp();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void SetUp() override
    {
        // A fresh owner window for each test, so the parent check compares against this test's own
        // window.
        ownerWindow = std::make_unique<QWidget>();
        ownerWindow->resize(400, 300);
        ownerWindow->show();
    }
    std::unique_ptr<QWidget> ownerWindow;
    QWidget& owner() { return *ownerWindow; }
    PromptScope prompts;
};

TEST_F(PointToolInputBox, ShowsThePromptAndAnswersTheLineOrNothing)
{
    struct Case {
        const char* what;
        QString prompt, defaultText;
        std::optional<QString> typed;
        QString answer;
    };
    const Case cases[] = {
        {"typed", "Filename please...", "", QStringLiteral("block.txt"), "block.txt"},
        {"typed over the default", "Starting X coordinate please...", "5", QStringLiteral("47"), "47"},
        {"the default kept", "Here's the data", "\"10,20\",\"19,20\",", QStringLiteral(""), "\"10,20\",\"19,20\","},
        {"cancelled", "How many runs do you want?", "3", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answerer answerer({c.typed});
        DialogInputBox input(&owner());
        const QString answer = input.ask(c.prompt, c.defaultText);
        EXPECT_EQ(answer, c.answer);
        // Only Cancel gives a null QString. This tells a cancelled box apart from OK pressed on an
        // empty line.
        EXPECT_EQ(answer.isNull(), !c.typed.has_value());
        ASSERT_EQ(answerer.seen.size(), 1u);
        const Seen& s = answerer.seen[0];
        EXPECT_EQ(s.title, "The Korvath 3.0");
        EXPECT_EQ(s.label, c.prompt);
        EXPECT_EQ(s.text, c.defaultText);
        EXPECT_EQ(s.parent, &owner());
        EXPECT_TRUE(s.textMode);
    }
}

// "Make Block" asks through the real box: every prompt in its order, then
// the list in "Here's the data", and the named file holds it.
TEST_F(PointToolInputBox, MakeBlockRunsThroughTheBox)
{
    ScratchProgramDir dir;
    // Answers in prompt order: one run, a start at 10,20, two dots across, one down, the file
    // blk.txt, and then OK on the data box as shown.
    Answerer answerer({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("2"),
                       QStringLiteral("1"), QStringLiteral("blk.txt"), QStringLiteral("")});
    DialogInputBox input(&owner());
    ASSERT_TRUE(makeBlock(dir.path(), input));
    QStringList labels;
    for (const Seen& s : answerer.seen)
        labels << s.label;
    EXPECT_EQ(labels, QStringList({"How many runs do you want?", "Starting X coordinate please...",
                                   "Starting Y coordinate please...", "Number of dots across...",
                                   "Number of dots down...", "Filename please...", "Here's the data"}));
    ASSERT_EQ(answerer.seen.size(), 7u);
    EXPECT_EQ(answerer.seen[5].text, "");
    // Two dots across from X 10 give 10 and 19, so the list steps 9 units. The file name box came
    // up empty before this.
    EXPECT_EQ(answerer.seen[6].text, "\"10,20\",\"19,20\",");
    QFile f(dir.file("blk.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds the list followed by CR LF.
    EXPECT_EQ(f.readAll(), "\"10,20\",\"19,20\",\r\n");
    // The only message box is "Done".
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, "Done");
}

} // namespace
