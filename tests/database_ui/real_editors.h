#pragma once
// The main window with its commands and the real vehicle and fighter
// editors, over a copy of the sample database.
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/editorfactory.h"
#include "database/ui/mainwindow.h"
#include "fighter_editor/fightereditorfactory.h"
#include "fighter_editor/frmftr.h"
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/vehicleeditorfactory.h"

#include "core/binio.h"
#include "core/globals.h"
#include "core/loaders.h"
#include "core/ui/windowregistry.h"
#include "database/krdfile.h"
#include "../database/filebytes.h"

#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvath::test {

// What an editor shows of what was typed: every text box's text, in the
// order the editor made them, and the control that has the focus.
inline std::vector<std::string> typedState(QWidget* editor)
{
    std::vector<std::string> state;
    for (const QLineEdit* box : editor->findChildren<QLineEdit*>())
        state.push_back(box->objectName().toStdString() + "=" + box->text().toStdString());
    const QWidget* focus = editor->focusWidget();
    const auto boxes = editor->findChildren<QWidget*>();
    state.push_back("focus: " + (focus ? focus->objectName().toStdString() : std::string()) + " #"
                    + std::to_string(boxes.indexOf(focus)));
    return state;
}

class RealEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        QApplication::setQuitOnLastWindowClosed(false);
        setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
        ASSERT_EQ(zLoadWeapons(), kTrue);
        registerVehicleEditor();
        registerFighterEditor();
        main = std::make_unique<frmMain>();
        new DatabaseCommands(*main);
        // A copy of the sample database, so that nothing writes the build's.
        const QString copy = QDir(scratch.path()).filePath(QStringLiteral("Keyboard.KRD"));
        ASSERT_TRUE(QFile::copy(builtSampleDatabase(), copy));
        main->zOpenDatabase(copy);
        ASSERT_FALSE(gVehicles.isBlank(0));
        ASSERT_FALSE(gFighters.isBlank(0));
        main->show();
        ASSERT_NO_FATAL_FAILURE(makeActive(main.get()));
    }

    // Makes window the active one, as the user does between cases: asked of
    // the window system, which the offscreen platform grants at once.
    virtual void makeActive(QWidget* window)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, static_cast<int>(timeLimitMs(5000))));
    }

    void TearDown() override
    {
        for (QWidget* w : loadedWindows())
            if (qobject_cast<frmVhl*>(w) || qobject_cast<frmFtr*>(w))
                delete w;
        main.reset();
        setVehicleEditorFactory(nullptr);
        setFighterEditorFactory(nullptr);
        gOpenDBFile.clear();
        gVehicles.clear();
        gFighters.clear();
        setProgramDir(QString());
    }

    template <class Editor>
    static std::vector<Editor*> editors()
    {
        std::vector<Editor*> out;
        for (QWidget* w : loadedWindows())
            if (auto* e = qobject_cast<Editor*>(w))
                out.push_back(e);
        return out;
    }

    // The editor a New command made: the vehicle editor for mnuVhlNew, the
    // fighter editor for mnuFIghterNew; none: null.
    static QWidget* editorOf(const char* command)
    {
        const bool vehicle = QLatin1String(command) == QLatin1String("mnuVhlNew");
        for (QWidget* w : loadedWindows())
            if (vehicle ? qobject_cast<frmVhl*>(w) != nullptr : qobject_cast<frmFtr*>(w) != nullptr)
                return w;
        return nullptr;
    }

    // The Name and Tonnage boxes of an editor.
    static QLineEdit* nameBox(QWidget* editor)
    {
        if (auto* v = qobject_cast<frmVhl*>(editor))
            return v->TName;
        return static_cast<frmFtr*>(editor)->TName;
    }
    static QLineEdit* tonnageBox(QWidget* editor)
    {
        if (auto* v = qobject_cast<frmVhl*>(editor))
            return v->TTonnage;
        return static_cast<frmFtr*>(editor)->TTonnage;
    }

    // The bytes of a database of the vehicles "Convoy <first>" to "Convoy
    // <units>" (three digits) and the fighters "Squadron 001" to "Squadron
    // <units>".
    static QByteArray manyUnits(int units, int first = 1)
    {
        BinWriter w;
        w.fixedText(QLatin1String(kDatabaseHeader), kDatabaseHeaderBytes);
        w.i16(kDatabaseVersion);
        w.i16(static_cast<int16_t>(units - first));
        for (int i = first; i <= units; ++i) {
            auto v = zCreateVehicle(0, 1, 0);
            v->Name = QStringLiteral("Convoy %1").arg(i, 3, 10, QLatin1Char('0'));
            v->SaveData(w);
        }
        w.i16(static_cast<int16_t>(units - 1));
        for (int i = 1; i <= units; ++i) {
            auto f = zCreateFighter(1, 0, 2);
            f->Name = QStringLiteral("Squadron %1").arg(i, 3, 10, QLatin1Char('0'));
            f->SaveData(w);
        }
        return w.data();
    }
    // Where openManyUnits writes its database.
    QString manyUnitsPath() const { return QDir(scratch.path()).filePath(QStringLiteral("Many.KRD")); }

    // Opens a database of units vehicles and as many fighters (manyUnits),
    // written for the test.
    void openManyUnits(int units)
    {
        ASSERT_TRUE(writeFile(manyUnitsPath(), manyUnits(units)));
        main->zOpenDatabase(manyUnitsPath());
        ASSERT_EQ(gVehicles.count(), units);
    }

    // Makes the main window the active one again, as between cases.
    void backToMain() { makeActive(main.get()); }

    // Runs a New command (mnuVhlNew, mnuFIghterNew) and leaves its dialog
    // with Create.
    void openNew(const char* command)
    {
        onNextModal([](QWidget* dialog) {
            if (auto* create = dialog->findChild<QPushButton*>(QStringLiteral("PButCreate")))
                create->click();
        });
        main->command(QLatin1String(command))->trigger();
    }

    QTemporaryDir scratch;
    PromptScope prompts;
    std::unique_ptr<frmMain> main;
};

} // namespace korvath::test
