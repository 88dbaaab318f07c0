#pragma once
// The progress indicators and the busy pointer on screen.
#include "core/indicators.h"
#include "miniprog.h"
#include "progressdialog.h"

#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;

namespace korvath {

class WidgetIndicators final : public Indicators {
public:
    // The main window hands over its progress bar and label.
    void setMainProgressControls(QProgressBar* bar, QLabel* label);

    void mouseBusy() override;
    void mouseNormal() override;

    void startMainProgress(int16_t maximum, const QString& text) override;
    void stepMainProgress(int16_t value) override;
    void endMainProgress() override;

    void openProgress(const QString& title, const QString& info, int16_t maximum) override;
    bool updateProgress(const QString& info, int16_t value) override;
    bool progressCancelled() override;
    void closeProgress() override;

    void showMiniProg(const QString& text) override;
    void hideMiniProg() override;

    // While on, every progress dialog, the one open now and any opened
    // later, answers as if its Cancel had been pressed: the program's exit
    // stops the work that runs beneath it so, and ends once it returned.
    void cancelEveryProgress(bool on);
    bool cancellingEveryProgress() const { return cancelEvery_; }

    // The progress dialog while it is open, the busy window once created.
    frmProg* progressDialog() const { return progress_; }
    MiniProg* miniProg() const { return mini_; }

private:
    QPointer<QProgressBar> mainBar_;
    QPointer<QLabel> mainLabel_;
    int mainLabelRight_ = 0;
    QPointer<frmProg> progress_;
    QElapsedTimer sinceEvents_; // since progressCancelled last let events run
    QPointer<MiniProg> mini_;
    bool cancelEvery_ = false;
};

// The indicators the program installs at start-up (one for the whole run).
WidgetIndicators& widgetIndicators();

} // namespace korvath
