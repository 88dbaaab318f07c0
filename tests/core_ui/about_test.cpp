// The About window offscreen.
#include "core/ui/about.h"
#include "core/ui/widgetutil.h"

#include "captions.h"
#include "gui_app.h"
#include "test_support.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

TEST(About, ShowsTitleVersionAndTextsInTheirOrder)
{
    ensureGuiApp();
    frmAbout w;
    EXPECT_EQ(w.windowTitle(), "About The Korvath 3.0");
    EXPECT_EQ(w.lblTitle->text(), "The Korvath 3.0");
    EXPECT_TRUE(w.lblTitle->font().bold());
    EXPECT_EQ(w.lblVersion->text(), "Version 3.0.18 - Beta");
    EXPECT_FALSE(w.Picture1->pixmap().isNull());
    EXPECT_FALSE(w.lblDescription->text().isEmpty());
    EXPECT_FALSE(w.LBegInfo->text().isEmpty());
    EXPECT_TRUE(w.LBegInfo->alignment() & Qt::AlignHCenter);
    // The closing notice names the support addresses of the error report.
    EXPECT_TRUE(w.lblDisclaimer->text().contains("support@korvath.example"));
    EXPECT_EQ(w.cmdOK->text(), "OK");
    EXPECT_EQ(w.cmdSysInfo->text(), "&System Info...");
    EXPECT_TRUE(w.cmdOK->isDefault());
    w.show();
    // Tab order from OK leads to System Info. It is checked once the window is shown.
    EXPECT_EQ(nextTabStop(w.cmdOK), w.cmdSysInfo);

    // Top to bottom: icon and title, version, description, postal lines,
    // then the closing notice beside OK, and System Info under OK.
    EXPECT_LT(w.Picture1->x() + w.Picture1->width(), w.lblTitle->x());
    EXPECT_LT(w.lblTitle->y(), w.lblVersion->y());
    EXPECT_LE(w.lblVersion->geometry().bottom(), w.lblDescription->y());
    EXPECT_LE(w.lblDescription->geometry().bottom(), w.LBegInfo->y());
    EXPECT_LE(w.LBegInfo->geometry().bottom(), w.lblDisclaimer->y());
    EXPECT_LT(w.lblDisclaimer->x(), w.cmdOK->x());
    EXPECT_LT(w.cmdOK->geometry().bottom(), w.cmdSysInfo->y());
    // cutCaptions lists every caption that does not fit. Their names are joined into the failure
    // message.
    EXPECT_TRUE(cutCaptions(&w).isEmpty()) << cutCaptions(&w).join(", ").toStdString();

    // Centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A 2-pixel tolerance allows for rounding when the frame is centred.
    EXPECT_NEAR(w.frameGeometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(w.frameGeometry().center().y(), screen.center().y(), 2);
}

TEST(About, SystemInfoTellsItIsUnavailableAndTheWindowStays)
{
    ensureGuiApp();
    PromptScope prompts;
    frmAbout w;
    w.show();
    // System Info shows a single OK prompt titled with the program name and leaves the About
    // window open.
    QTest::mouseClick(w.cmdSysInfo, Qt::LeftButton);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, "System Information Is Unavailable At This Time");
    EXPECT_EQ(prompts.fake.shown[0].title, "The Korvath 3.0");
    EXPECT_EQ(prompts.fake.shown[0].buttons, UserPrompt::Buttons::Ok);
    EXPECT_TRUE(w.isVisible());
}

TEST(About, OkEnterAndEscapeCloseTheWindow)
{
    ensureGuiApp();
    // Road 0 clicks OK, road 1 presses Return and road 2 presses Escape.
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road);
        QPointer<frmAbout> w = new frmAbout;
        w->show();
        if (road == 0)
            QTest::mouseClick(w->cmdOK, Qt::LeftButton);
        else
            QTest::keyClick(w.data(), road == 1 ? Qt::Key_Return : Qt::Key_Escape);
        // Closing may delete the window, which leaves the QPointer null, or only hide it. Either
        // result passes.
        EXPECT_TRUE(w.isNull() || !w->isVisible());
        // Pending deferred deletes are run first, so the QPointer is null if the window deleted
        // itself, and deleting null then does nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete w.data();
    }
}

} // namespace
