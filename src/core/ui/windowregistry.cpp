/*
 * Holds one list of guarded pointers to windows, in registration order, which registerWindow fills
 * and loadedWindows reads back with destroyed windows left out.
 */
#include "windowregistry.h"

#include <QPointer>
#include <QWidget>

namespace korvath {
namespace {
QList<QPointer<QWidget>>& registry()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}
} // namespace

void registerWindow(QWidget* window)
{
    if (!window)
        return;
    auto& r = registry();
    // Dead entries go first; a window registered twice keeps its first place.
    r.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
    for (const auto& p : std::as_const(r))
        if (p == window)
            return;
    r.append(window);
}

QList<QWidget*> loadedWindows()
{
    QList<QWidget*> out;
    for (const auto& p : std::as_const(registry()))
        if (p)
            out.append(p.data());
    return out;
}

} // namespace korvath
