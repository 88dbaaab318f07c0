// The editors' arrow control: limits that never move the value, the bound
// box written before the change is announced, no signal for an unchanged
// value.
#include "fighter_editor/updown.h"

#include "gui_app.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace korvath::test {
namespace {

using fighterui::UpDown;

TEST(UpDown, BoundBoxShowsTheValueBeforeTheChangeIsAnnounced)
{
    ensureGuiApp();
    UpDown spin;
    QLineEdit box;
    spin.setRange(0, 10);
    spin.setBuddy(&box);
    QStringList seen;
    QObject::connect(&spin, &UpDown::valueChanged, [&](int) { seen << box.text(); });
    spin.setValue(4);
    spin.setValue(4); // unchanged: no signal
    QTest::mouseClick(spin.upButton(), Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(seen, (QStringList{"4", "5", "4"}));
    spin.setValue(99); // kept within the limits
    EXPECT_EQ(spin.value(), 10);
    EXPECT_EQ(box.text(), QStringLiteral("10"));
}

// A floor set on the control (the cockpit's free points) survives a maximum
// below it, and a value left above a lowered maximum steps back down.
TEST(UpDown, MaximumNeverLowersTheFloorOrMovesTheValue)
{
    ensureGuiApp();
    UpDown spin;
    spin.setRange(0, 10);
    spin.setMinimum(10);
    spin.setValue(10);
    spin.setMaximum(-22);
    EXPECT_EQ(spin.minimum(), 10);
    EXPECT_EQ(spin.maximum(), 10);
    EXPECT_EQ(spin.value(), 10);

    UpDown nose;
    nose.setRange(0, 30);
    nose.setValue(30);
    QSignalSpy changes(&nose, &UpDown::valueChanged);
    nose.setMaximum(26);
    EXPECT_EQ(nose.value(), 30);
    EXPECT_EQ(changes.count(), 0);
    nose.stepUp();
    EXPECT_EQ(nose.value(), 30);
    nose.stepDown();
    EXPECT_EQ(nose.value(), 29);
    EXPECT_EQ(changes.count(), 1);

    // A disabled control does not step; without a box it takes the keys.
    nose.setEnabled(false);
    nose.stepDown();
    EXPECT_EQ(nose.value(), 29);
    nose.setEnabled(true);
    QTest::keyClick(&nose, Qt::Key_Down);
    EXPECT_EQ(nose.value(), 28);
}

} // namespace
} // namespace korvath::test
