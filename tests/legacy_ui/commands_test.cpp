// The older-database commands as the main window offers them.
#include "authoring/ui/conversioncommands.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "legacy/ui/legacycommands.h"

#include "core/convdata.h"
#include "core/indicators.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "core/globals.h"
#include "fighter_editor/fightereditorfactory.h"
#include "fighter_editor/frmftr.h"
#include "legacy/importv2.h"
#include "legacy/upgradev1.h"
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/vehicleeditorfactory.h"

#include "../legacy/legacy_support.h"

#include "gui_app.h"
#include "test_support.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace korvath {
namespace {

class LegacyCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureGuiApp();
        installLegacySupport();
        main = std::make_unique<frmMain>();
        new DatabaseCommands(*main);
        bindLegacyCommands(*main);
        bindConversionCommands(*main);
    }
    void TearDown() override
    {
        main.reset();
        gOpenDBFile.clear();
    }
    test::ScratchProgramDir dir;
    test::PromptScope prompts;
    std::unique_ptr<frmMain> main;
};

TEST_F(LegacyCommands, AreOfferedOnceInstalled)
{
    for (const char* name : {"mnuFileUpgDB", "mnuFileOpenV2", "mnuSpecialCreateConvTable", "mnuSpecialImportOld"}) {
        QAction* a = main->command(QLatin1String(name));
        ASSERT_TRUE(a) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
    }
}

TEST_F(LegacyCommands, OpenV2DatabaseWithoutATableSaysSo)
{
    main->command(QStringLiteral("mnuFileOpenV2"))->trigger();
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Unable to find file"));
    EXPECT_EQ(prompts.fake.shown[1].title, QStringLiteral("Can not load data."));
}

TEST_F(LegacyCommands, CreateItemConversionTableBuildsFromTheChosenList)
{
    const QString source = dir.file(QStringLiteral("list.txt"));
    dir.write(QStringLiteral("list.txt"), "Gun\t3\r\n");
    bool asked = false;
    test::onNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        asked = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open"));
        dialog->selectFile(source);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    main->command(QStringLiteral("mnuSpecialCreateConvTable"))->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("convdata.bin"))));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("Conversion file created..."));
}

// Every unit of an imported sample and of an upgraded database opens in its
// editor, and the editor's Save takes it as it stands.
class EditorsTakeTheUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureGuiApp();
        ASSERT_TRUE(dir.loaded);
        registerVehicleEditor();
        registerFighterEditor();
    }
    void TearDown() override
    {
        gVehicles.clear();
        gFighters.clear();
        gOpenDBFile.clear();
    }

    // Opens and saves every unit of the open database in its editor.
    void saveEveryUnitInItsEditor()
    {
        ASSERT_FALSE(gOpenDBFile.isEmpty());
        const int vehicles = gVehicles.count();
        for (int i = 0; i < vehicles; ++i) {
            prompts.fake.shown.clear();
            std::unique_ptr<QWidget> w(vehicleEditorFactory()->createVehicleEditor(zCopyVehicle(gVehicles[i]), false));
            auto* editor = qobject_cast<frmVhl*>(w.get());
            ASSERT_TRUE(editor);
            const std::string name = editor->vhl->Name.toStdString();
            editor->PButSave_Click();
            for (const auto& m : prompts.fake.shown)
                EXPECT_EQ(m.title, QStringLiteral("Overwrite?")) << name << ": " << m.text.toStdString();
            EXPECT_EQ(editor->wSaved, kTrue) << name;
        }
        const int fighters = gFighters.count();
        for (int i = 0; i < fighters; ++i) {
            prompts.fake.shown.clear();
            std::unique_ptr<QWidget> w(fighterEditorFactory()->createFighterEditor(zCopyFighter(gFighters[i]), false));
            auto* editor = qobject_cast<frmFtr*>(w.get());
            ASSERT_TRUE(editor);
            editor->PButSave_Click();
            for (const auto& m : prompts.fake.shown)
                EXPECT_EQ(m.title, QStringLiteral("Overwrite?")) << m.text.toStdString();
            EXPECT_EQ(editor->wSaved, kTrue);
        }
    }

    // The application must be a QApplication before anything makes a plain one.
    struct GuiFirst {
        GuiFirst() { test::ensureGuiApp(); }
    } gui;
    test::BuiltProgramDir dir;
    test::PromptScope prompts;
    QTemporaryDir tmp;
};

TEST_F(EditorsTakeTheUnits, OfTheImportedSample)
{
    ASSERT_TRUE(TLoadConversionData());
    const QString target = tmp.filePath(QStringLiteral("sample.krd"));
    ASSERT_TRUE(legacy::writeImportedDatabase(QDir(programDir()).filePath(QStringLiteral("sample.vdt")), target));
    ASSERT_TRUE(zOpenDatabase(target));
    saveEveryUnitInItsEditor();
}

TEST_F(EditorsTakeTheUnits, OfTheUpgradedSampleDatabase)
{
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString open;
    KorvathDatabase db(vehicles, fighters, open);
    ASSERT_TRUE(db.open(test::builtSampleDatabase()));
    const QString path = tmp.filePath(QStringLiteral("old.krd"));
    ASSERT_TRUE(test::writeFile(path, test::asVersion1(vehicles, fighters)));
    ASSERT_TRUE(legacy::zUpgradeV1DB(path));
    ASSERT_TRUE(zOpenDatabase(path));
    saveEveryUnitInItsEditor();
}

// The import on the program's own progress dialog (and the build's program
// directory and conversion table), from and to files in a folder of the
// test's own.
class ImportOnTheProgressDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.loaded);
        ASSERT_TRUE(TLoadConversionData());
        setIndicators(&widgetIndicators());
    }
    void TearDown() override { setIndicators(nullptr); }

    bool gui = (test::ensureGuiApp(), true); // before the program directory
    test::BuiltProgramDir dir;
    QTemporaryDir tmp;
    const QString source = tmp.filePath(QStringLiteral("old.vdt"));
    const QString target = tmp.filePath(QStringLiteral("new.krd"));
};

// A Cancel pressed while the last vehicle converts is seen before anything
// is written. The press
// waits among the window events until the import lets them run, as a press
// made while a unit converts does; it once ran only after the dialog had
// looked for it, and the file was written.
TEST_F(ImportOnTheProgressDialog, ACancelPressedWhileTheLastVehicleConvertsWritesNothing)
{
    // Presses Cancel while the import shows its message about an item.
    class PressingPrompt : public test::FakePrompt {
    public:
        Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
        {
            if (frmProg* dlg = widgetIndicators().progressDialog())
                QMetaObject::invokeMethod(dlg->PButCancel(), &QPushButton::click, Qt::QueuedConnection);
            return FakePrompt::message(icon, title, text, buttons);
        }
    };
    PressingPrompt prompt;
    ScopedPrompt promptScope(&prompt);
    ASSERT_TRUE(test::writeFile(source, "Korvath Database, Certified\r\n"
                                        "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\n"
                                        "Vhl,0,0,0,Last,20,4,1,1,4,4,4,4,0,0,Zap Gun;0;\r\n"));
    EXPECT_FALSE(legacy::writeImportedDatabase(source, target));
    EXPECT_FALSE(QFileInfo::exists(target));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].title, QStringLiteral("Unable to find weapon"));
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr) << "the dialog closed";
}

// The reading stage on the program's own progress dialog: a Cancel pressed
// as soon as the dialog shows stops the reading of a file of several MiB
// at once, and nothing is written.
TEST_F(ImportOnTheProgressDialog, ACancelPressedWhileTheFileIsReadStopsIt)
{
    test::PromptScope prompts;
    ASSERT_TRUE(test::writeFile(source, "Korvath Database, Certified\r\n"
                                            + QByteArray("Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\n").repeated(20000)
                                            + QByteArray("Note," + QByteArray(60000, 'n') + "\r\n").repeated(80)));
    QString shownTitle;
    QTimer::singleShot(0, [&] {
        if (frmProg* dlg = widgetIndicators().progressDialog()) {
            shownTitle = dlg->windowTitle();
            dlg->PButCancel()->click();
        }
    });
    EXPECT_FALSE(legacy::writeImportedDatabase(source, target));
    EXPECT_EQ(shownTitle, QStringLiteral("Reading"));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(prompts.fake.shown.empty());
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr) << "the dialog closed";
}

} // namespace
} // namespace korvath
