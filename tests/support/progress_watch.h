#pragma once
// Looks at the progress dialog whenever running work lets window events
// run while the dialog is on the screen: where a test clicks its Cancel, a
// menu or a close box, as a user would while the work goes on.
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"

#include <QTimer>

#include <functional>

namespace korvath::test {

class WhileProgressShows {
public:
    explicit WhileProgressShows(std::function<void(frmProg&)> look)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, look = std::move(look)] {
            frmProg* dialog = widgetIndicators().progressDialog();
            if (dialog && dialog->isVisible())
                look(*dialog);
        });
        timer_.start();
    }
    void stop() { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace korvath::test
