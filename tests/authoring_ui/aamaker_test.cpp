// The armor array creator offscreen: its controls, focus rules, the two
// operations and the Special menu entry that shows it.
#include "authoring/pointlists.h"
#include "authoring/ui/authoringcommands.h"
#include "authoring/ui/frmaamaker.h"
#include "database/ui/mainwindow.h"

#include "core/ui/widgetutil.h"

#include "captions.h"
#include "gui_app.h"
#include "test_support.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Each test gets a GUI application and its own PromptScope. Turning off quit-on-last-window-closed
// keeps a test that closes its window from ending the application for the tests after it.
class ArmorArrayWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // The tests read prompts.fake.shown for the message boxes the window raised while the test
    // ran; an empty list means none came up.
    PromptScope prompts;
};

// Replaces a box's text as the user would: select all, type.
void type(QLineEdit* box, const QString& text)
{
    // Selecting first makes the typed keys replace the box's text; without it they would be added
    // to a preset text such as the offsets' "7".
    box->selectAll();
    QTest::keyClicks(box, text);
}

TEST_F(ArmorArrayWindow, OpensWithItsInitialTextsAndTheFocusInBeginningX)
{
    frmAAMaker w;
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.windowTitle(), "Armor Array Creator");
    // The expected size is the 3300 by 4260 twip form, converted to pixels.
    EXPECT_EQ(w.size(), QSize(twipsToPixels(3300), twipsToPixels(4260)));
    EXPECT_EQ(w.TX->text(), "");
    EXPECT_EQ(w.TY->text(), "");
    EXPECT_EQ(w.TXOffset->text(), "7");
    EXPECT_EQ(w.TYOffset->text(), "7");
    EXPECT_EQ(w.TXLen->text(), "1");
    EXPECT_EQ(w.TYLen->text(), "1");
    EXPECT_TRUE(w.RButAlter0->isChecked());
    EXPECT_EQ(w.RButAlter0->text(), "Walk X");
    EXPECT_EQ(w.RButAlter1->text(), "Walk Y");
    EXPECT_EQ(w.PButGo->text(), "GO!");
    EXPECT_EQ(w.PButMakeMid->text(), "Make Mid");
    EXPECT_EQ(w.TData->text(), "");
    EXPECT_EQ(w.focusWidget(), w.TX);
    EXPECT_TRUE(cutCaptions(&w).isEmpty()) << cutCaptions(&w).join(", ").toStdString();

    // Tab cycles through the beginnings, the lengths and GO! only.
    EXPECT_EQ(nextTabStop(w.TX), w.TY);
    EXPECT_EQ(nextTabStop(w.TY), w.TXLen);
    EXPECT_EQ(nextTabStop(w.TXLen), w.TYLen);
    EXPECT_EQ(nextTabStop(w.TYLen), w.PButGo);
    // The chain wraps from GO! back to Beginning X. The offsets, the two radio buttons, Make Mid
    // and the output line are never reached by Tab.
    EXPECT_EQ(nextTabStop(w.PButGo), w.TX);

    // Only the close box closes it.
    QTest::keyClick(w.TX, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ArmorArrayWindow, ClickingIntoABoxSelectsItsTextExceptInTheOffsets)
{
    frmAAMaker w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.TX->setText("12");
    w.TData->setText("\"1,2\"");
    struct Case {
        QLineEdit* box;
        bool selects;
    };
    // Consecutive cases name different boxes, so each click moves the focus into a new box. The
    // offsets are the only boxes expected to come in without a selection.
    for (const Case& c : {Case{w.TY, true}, Case{w.TXOffset, false}, Case{w.TX, true}, Case{w.TYOffset, false},
                          Case{w.TXLen, true}, Case{w.TData, true}, Case{w.TYLen, true}}) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        // An empty box gets "5" so that a selection has something to compare. An empty text would
        // equal QString() and could not tell selecting from not selecting.
        if (c.box->text().isEmpty())
            c.box->setText("5");
        QTest::mouseClick(c.box, Qt::LeftButton, {}, QPoint(2, c.box->height() / 2));
        // Lets any events queued by the click run before the focus and the selection are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.focusWidget(), c.box);
        EXPECT_EQ(c.box->selectedText(), c.selects ? c.box->text() : QString());
    }
}

TEST_F(ArmorArrayWindow, GoBuildsTheGridFromTheTypedEntries)
{
    frmAAMaker w;
    w.show();
    type(w.TX, "10");
    type(w.TY, "20");
    type(w.TXLen, "3");
    type(w.TYLen, "2");
    QTest::mouseClick(w.PButGo, Qt::LeftButton);
    // Walk X with offsets 7: X runs 10, 17, 24 for three across, and Y takes 20 then 27 for two
    // down. X changes fastest within each row.
    EXPECT_EQ(w.TData->text(), "\"10,20\",\"17,20\",\"24,20\",\"10,27\",\"17,27\",\"24,27\"");
    QTest::mouseClick(w.RButAlter1, Qt::LeftButton);
    type(w.TXOffset, "7.5");
    QTest::mouseClick(w.PButGo, Qt::LeftButton);
    // With Walk Y, Y changes fastest within each column. An X offset of 7.5 gives 10, 17.5, 25,
    // and whole values print without decimals.
    EXPECT_EQ(w.TData->text(), "\"10,20\",\"10,27\",\"17.5,20\",\"17.5,27\",\"25,20\",\"25,27\"");
    // The entries keep their contents.
    EXPECT_EQ(w.TX->text(), "10");
    EXPECT_EQ(w.TXLen->text(), "3");
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// The output line holds the longest list GO! makes, to the last character.
TEST_F(ArmorArrayWindow, TheOutputHoldsTheLongestGrid)
{
    frmAAMaker w;
    w.TX->setText("-32768");
    w.TY->setText("-32768");
    w.TXOffset->setText("-1.11111111111111e+300");
    w.TYOffset->setText("-1.11111111111111e+300");
    w.TXLen->setText("316");
    w.TYLen->setText("316");
    // Calls the slot directly on a window that is never shown. The same six strings, in the order
    // X, Y, the two offsets and the two lengths, are then given to gridPointList so that both
    // outputs can be compared.
    w.PButGo_Click();
    const authoring::GridOutcome out =
        authoring::gridPointList({"-32768", "-32768", "-1.11111111111111e+300", "-1.11111111111111e+300", "316", "316"});
    ASSERT_TRUE(out.ok);
    // A 316 by 316 grid of long numbers makes a list of over four million characters. Equal sizes
    // show the output line kept all of it.
    EXPECT_GT(out.list.size(), 4'000'000);
    EXPECT_EQ(w.TData->text().size(), out.list.size());
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both
    // multi-million-character strings.
    EXPECT_TRUE(w.TData->text() == out.list);
}

TEST_F(ArmorArrayWindow, GoRefusesAnEntryItCannotReadAndKeepsTheOutput)
{
    frmAAMaker w;
    w.show();
    // Make Mid first puts a known text ending in "xxx" into the output, so the last check can show
    // that the refused GO! left it untouched.
    QTest::mouseClick(w.PButMakeMid, Qt::LeftButton);
    const QString before = w.TData->text();
    ASSERT_TRUE(before.endsWith("xxx"));
    // "47,5" uses a comma as the decimal sign and is expected to be refused with the message
    // below.
    type(w.TX, "47,5");
    type(w.TY, "1");
    QTest::mouseClick(w.PButGo, Qt::LeftButton);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, "Beginning X needs a number from -32768 to 32767.");
    EXPECT_EQ(prompts.fake.shown[0].title, "The Korvath 3.0");
    EXPECT_EQ(w.TData->text(), before);
}

TEST_F(ArmorArrayWindow, MakeMidIgnoresTheEntries)
{
    frmAAMaker w;
    w.show();
    type(w.TX, "nonsense");
    QTest::mouseClick(w.RButAlter1, Qt::LeftButton);
    QTest::mouseClick(w.PButMakeMid, Qt::LeftButton);
    // The output is the fixed Make Mid list, even with "nonsense" in Beginning X and Walk Y
    // chosen, and no prompt appears.
    EXPECT_EQ(w.TData->text(), authoring::makeMidPointList());
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// The Special menu entry shows a new window over the main window each time,
// so each opening starts from the initial texts.
TEST_F(ArmorArrayWindow, SpecialMenuEntryShowsAFreshWindowEachTime)
{
    // The scratch program folder holds a parm.txt with the Special Menu line, and the test then
    // requires the menu entry to be enabled.
    ScratchProgramDir dir;
    dir.write("parm.txt", "Special Menu\r\n");
    frmMain main;
    bindAuthoringCommands(main);
    main.show();
    QAction* entry = main.command("mnuSpecialArmorArrayCreator");
    ASSERT_TRUE(entry->isEnabled());
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        QString tx, data;
        QWidget* parent = nullptr;
        // Runs when the window comes up. It records the window's parent and its starting texts,
        // then changes Beginning X and the output before closing. A reused window would show those
        // changes on the second opening.
        onNextModal([&](QWidget* d) {
            auto* w = dynamic_cast<frmAAMaker*>(d);
            ASSERT_NE(w, nullptr);
            parent = w->parentWidget();
            tx = w->TX->text();
            data = w->TData->text();
            w->TX->setText("99");
            w->PButMakeMid_Click();
            w->close();
        });
        entry->trigger();
        EXPECT_EQ(parent, &main);
        EXPECT_EQ(tx, "");
        EXPECT_EQ(data, "");
    }
    // Runs pending deleteLater requests, so an empty findChild shows the closed windows were
    // deleted rather than kept as children of the main window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.findChild<frmAAMaker*>(), nullptr);
}

} // namespace
