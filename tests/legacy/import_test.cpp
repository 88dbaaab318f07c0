// The import of previous-generation text databases.
#include "legacy/importv2.h"

#include "fighter/editorrules.h"
#include "vehicle/editorrules.h"

#include "core/convdata.h"

#include "legacy_support.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvath::legacy {
namespace {

TEST(SampleVdt, ImportsWithoutMessagesAndEveryUnitPassesItsSaveChecks)
{
    test::BuiltProgramDir dir;
    ASSERT_TRUE(dir.loaded);
    test::PromptScope prompts;
    ASSERT_TRUE(TLoadConversionData());
    QTemporaryDir tmp;
    const QString target = tmp.filePath(QStringLiteral("imported.krd"));
    ASSERT_TRUE(writeImportedDatabase(QDir(programDir()).filePath(QStringLiteral("sample.vdt")), target));
    for (const auto& s : prompts.fake.shown)
        ADD_FAILURE() << s.title.toStdString() << ": " << s.text.toStdString();

    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString open;
    KorvathDatabase db(vehicles, fighters, open);
    ASSERT_TRUE(db.open(target));
    EXPECT_EQ(vehicles.count(), 4);
    EXPECT_EQ(fighters.count(), 3);
    for (int i = 0; i < vehicles.count(); ++i) {
        auto v = zCopyVehicle(vehicles[i]);
        const SaveCheck check = zValidateSaveRule(*v, v->Name, 1, QLocale::c());
        std::string why;
        for (const auto& m : check.messages)
            why += m.title.toStdString() + ": " + m.text.toStdString() + "; ";
        EXPECT_TRUE(check.ok) << v->Name.toStdString() << " total " << v->TotalTonnage << " of " << v->Tonnage
                              << " armor " << v->ArmorAllocated << "/" << v->ArmorPoints << " items "
                              << v->NumItems << "/" << v->MaxItems << " " << why;
    }
    for (int i = 0; i < fighters.count(); ++i) {
        auto f = zCopyFighter(fighters[i]);
        const auto refusal = ftredit::saveRefusal(*f, f->Name);
        EXPECT_FALSE(refusal) << f->Name.toStdString() << " total " << f->TotalTonnage << " of " << f->Tonnage
                              << " armor " << f->ArmorAllocated << "/" << f->ArmorPoints << " "
                              << (refusal ? refusal->title.toStdString() : "");
    }
}

} // namespace
} // namespace korvath::legacy
