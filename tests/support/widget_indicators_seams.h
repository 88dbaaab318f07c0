#pragma once
// The program's own progress indicators (widgetIndicators) with seams for a
// test: every call is passed on to them, and a test that holds the work at
// one of its moments overrides the call it finds the moment at (the
// progress window's close, the busy pointer of a file being read), then
// passes the call on with this class's own.
#include "core/indicators.h"
#include "core/ui/widgetindicators.h"

namespace korvath::test {

class WidgetIndicatorsSeams : public Indicators {
public:
    void mouseBusy() override { to().mouseBusy(); }
    void mouseNormal() override { to().mouseNormal(); }
    void startMainProgress(int16_t m, const QString& t) override { to().startMainProgress(m, t); }
    void stepMainProgress(int16_t v) override { to().stepMainProgress(v); }
    void endMainProgress() override { to().endMainProgress(); }
    void openProgress(const QString& title, const QString& info, int16_t maximum) override
    {
        to().openProgress(title, info, maximum);
    }
    bool updateProgress(const QString& info, int16_t value) override { return to().updateProgress(info, value); }
    bool progressCancelled() override { return to().progressCancelled(); }
    bool stopAsked() override { return to().stopAsked(); }
    void closeProgress() override { to().closeProgress(); }
    void holdProgress() override { to().holdProgress(); }
    void releaseProgress() override { to().releaseProgress(); }
    void showMiniProg(const QString& t) override { to().showMiniProg(t); }
    void hideMiniProg() override { to().hideMiniProg(); }

protected:
    static WidgetIndicators& to() { return widgetIndicators(); }
};

} // namespace korvath::test
