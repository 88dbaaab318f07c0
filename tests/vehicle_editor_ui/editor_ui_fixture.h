#pragma once
// A window test fixture for the vehicle editor: a GUI application, the
// editor fixture catalogue, a scripted prompt, temporary settings and a
// store that records what the editor saved.
#include "editor_fixture.h"

#include "vehicle_editor/frmvhl.h"

#include "settings_scope.h"
#include "test_support.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class QWidget;

namespace korvath::test {

// A vehicle as the New Vehicle command makes it: a working chassis whose
// engine rating is at least 5.
std::unique_ptr<Vehicle> newDesign(int16_t type, int16_t techBase = 0, int16_t techLevel = 3);

class EditorWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A set-up editor for a new design, shown and active.
    frmVhl* openNew(int16_t type, int16_t techBase = 0, int16_t techLevel = 3);
    // A set-up editor filled from a copy of a stored design.
    frmVhl* openStored(std::unique_ptr<Vehicle> stored);
    void show(frmVhl* w);

    // Types text into a box and leaves it (the focus moves to the name box,
    // or to the tonnage box when leaving the name box).
    void typeInto(frmVhl* w, QLineEdit* box, const QString& text);
    // Expands the catalogue tree's categories and selects the entry of that
    // name; false when the tree does not offer it.
    static bool selectCatalogueEntry(frmVhl* w, const QString& name);
    // Clicks a check box as the user does.
    static void click(QWidget* w);
    // Chooses an entry of a drop-down list as the user does.
    static void choose(QComboBox* list, const QString& text);

    // The texts of the messages shown so far, as "title|text".
    QStringList messages() const;
    // The captions of labels, check boxes and buttons in a window that do not
    // fit their controls (shown or not), as "name: text".
    static QStringList cutCaptions(const QWidget* window);

    EditorCatalogue catalogue;
    SettingsScope settings;
    PromptScope prompts;
    std::vector<QString> stored;
    bool storeAnswer = true;
    std::vector<QPointer<frmVhl>> windows;
};

} // namespace korvath::test
