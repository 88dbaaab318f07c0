#include "vandrelsheet.h"

namespace korvath::printing {

SheetOutcome PrintVandrelSheet(const QString& unitName, SheetTarget& target)
{
    SheetJob::Options o;
    o.procedure = QStringLiteral("PrintVandrelSheet");
    SheetJob job(target, unitName, o);
    return job.run([](SheetJob& j) {
        const SheetArea a = j.area();
        j.surface().line(QPointF(a.L, a.T), QPointF(a.W - a.L, 500));
        // The text is printed in black, so that it shows on the white page.
        j.setSize(14);
        j.print(a.W / 2, 200, QStringLiteral("Test"));
        j.step(QStringLiteral("Finished printing..."), 100);
    });
}

} // namespace korvath::printing
