/*
 * Loads each armor page silhouette from the program's resources on its first request and keeps it
 * in a static array for later calls.
 */
#include "silhouettes.h"

#include <array>

namespace korvath {

QPixmap picVHLArm(int index)
{
    static std::array<QPixmap, kSilhouetteCount> pictures;
    if (index < 0 || index >= kSilhouetteCount)
        return QPixmap();
    QPixmap& p = pictures[static_cast<size_t>(index)];
    if (p.isNull())
        p.load(QStringLiteral(":/silhouettes/vhlarm%1.png").arg(index, 2, 10, QLatin1Char('0')));
    return p;
}

} // namespace korvath
