// The small up-down spinners of both editors. One bound to a number box
// (Tonnage, Cruising Speed or Thrust, each armor location, the crew) is no
// Tab stop: Tab goes on to the next box, which takes the keyboard, and the
// box's Up and Down keys step the value. One without a box (the armor
// tonnage, fuel, heat sinks, the special equipment's counts) is a Tab stop
// that shows a focus frame while it has the focus, steps with Up and Down,
// and refuses a typed digit with a beep. (The spinners beside Tonnage,
// Cruising Speed and the armor boxes were Tab stops without a focus mark: a
// digit typed there was lost without a beep, and an arrow key changed the
// value unseen.)
#include "real_editors.h"

#include "fighter_editor/updown.h"
#include "vehicle_editor/updown.h"

#include <QImage>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace korvath;

namespace {

// A spinner of either editor and the box bound to it (null: none).
struct Spinner {
    QWidget* control;
    QLineEdit* box;
};

std::vector<Spinner> spinnersOf(QWidget* editor)
{
    std::vector<Spinner> out;
    for (auto* s : editor->findChildren<UpDown*>())
        out.push_back({s, s->buddy()});
    for (auto* s : editor->findChildren<fighterui::UpDown*>())
        out.push_back({s, s->buddy()});
    return out;
}

// Shows the page of the editor's tabs that holds w.
void showPageOf(QWidget* w)
{
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
            if (tabs->indexOf(p) >= 0)
                tabs->setCurrentWidget(p);
}

class SpinnerFocus : public test::RealEditors {
protected:
    // Runs check in a new vehicle editor, then in a new fighter editor,
    // each the active window.
    void inEachNewEditor(const std::function<void(QWidget*)>& check)
    {
        for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
            SCOPED_TRACE(command);
            openNew(command);
            QWidget* editor = editorOf(command);
            ASSERT_NE(editor, nullptr);
            ASSERT_NO_FATAL_FAILURE(makeActive(editor));
            check(editor);
            delete editor;
            QCoreApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(backToMain());
        }
    }
};

TEST_F(SpinnerFocus, ASpinnerIsATabStopOnlyWithoutABoxAndThenShowsTheFocus)
{
    inEachNewEditor([this](QWidget* editor) {
        int bound = 0, free = 0;
        for (const Spinner& s : spinnersOf(editor)) {
            const std::string name = s.control->objectName().toStdString();
            SCOPED_TRACE(name.empty() ? std::string("a spinner") : name);
            const bool tabStop = (s.control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
            if (s.box) {
                ++bound;
                EXPECT_FALSE(tabStop) << "its box takes the keyboard";
                continue;
            }
            ++free;
            EXPECT_TRUE(tabStop) << "the keyboard's only way to it";
            showPageOf(s.control);
            if (!s.control->isVisible())
                continue; // hidden for this design (a count of special equipment not fitted)
            nameBox(editor)->setFocus(Qt::TabFocusReason);
            const QImage without = s.control->grab().toImage();
            s.control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(s.control->hasFocus());
            EXPECT_NE(s.control->grab().toImage(), without) << "no focus mark";
            const int beeps = prompts.fake.beeps;
            QTest::keyClick(s.control, Qt::Key_5);
            EXPECT_EQ(prompts.fake.beeps, beeps + 1) << "a digit lost without a beep";
        }
        EXPECT_GT(bound, 0);
        EXPECT_GT(free, 0);
    });
}

// Tab from the Tonnage box goes on to the next box, over its spinner, and
// so from each armor location's box.
TEST_F(SpinnerFocus, TabFromANumberBoxPassesItsSpinner)
{
    inEachNewEditor([](QWidget* editor) {
        for (const Spinner& s : spinnersOf(editor)) {
            if (!s.box)
                continue;
            showPageOf(s.box);
            if (!s.box->isVisible())
                continue;
            SCOPED_TRACE(s.box->objectName().toStdString());
            EXPECT_NE(test::nextTabStop(s.box), s.control);
        }
    });
}

} // namespace
