#pragma once
// The progress indicators and the busy pointer on screen.
#include "core/indicators.h"
#include "miniprog.h"
#include "progressdialog.h"

#include <QPointer>

#include <functional>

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
    bool stopAsked() override;
    void closeProgress() override;
    void holdProgress() override;
    void releaseProgress() override;

    void showMiniProg(const QString& text) override;
    void hideMiniProg() override;

    // Keeps the progress dialog open now above every other window until it
    // closes, for work that opens windows of its own, which would cover it
    // (and its Cancel) as they come up.
    void keepProgressAbove();

    // While on, every progress dialog, the one open now and any opened
    // later, answers as if its Cancel had been pressed: the program's exit
    // stops the work that runs beneath it so, and ends once it returned.
    void cancelEveryProgress(bool on);
    bool cancellingEveryProgress() const { return cancelEvery_; }

    // The progress dialog while it is open, the busy window once created.
    frmProg* progressDialog() const { return progress_; }
    MiniProg* miniProg() const { return mini_; }

    // The clock progressCancelled reads, in nanoseconds of a monotonic
    // clock; an empty one is the system's. Tests put in their own.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // How often progressCancelled has read the clock and let the window's
    // events run, since the program started.
    quint64 clockReadings() const { return clockReadings_; }
    quint64 eventRuns() const { return eventRuns_; }

    // progressCancelled lets the window's events run when kEventsEveryNs
    // have passed since it last did. It reads the clock only every so many
    // questions: twice as many as before (up to kMostQuestionsPerReading)
    // while the clock finds less than kQuickNs since its last reading, one
    // again once it finds more. So questions asked millions of times a
    // second cost a count, and questions far apart are each timed.
    static constexpr qint64 kEventsEveryNs = 40'000'000;
    static constexpr qint64 kQuickNs = 1'000'000;
    static constexpr int kMostQuestionsPerReading = 64;

private:
    qint64 now();
    // Shows the progress dialog where it is not on the screen yet, once no
    // menu is open.
    void showProgress();

    QPointer<QProgressBar> mainBar_;
    QPointer<QLabel> mainLabel_;
    int mainLabelRight_ = 0;
    QPointer<frmProg> progress_;
    std::function<qint64()> clock_;
    qint64 eventsAt_ = -1;  // when progressCancelled last let events run (-1: not since the dialog opened)
    qint64 readingAt_ = -1; // when it last read the clock
    int questionsPerReading_ = 1;
    int untilReading_ = 0; // questions left until the clock is read
    quint64 clockReadings_ = 0;
    quint64 eventRuns_ = 0;
    QPointer<MiniProg> mini_;
    bool cancelEvery_ = false;
    int holds_ = 0; // ProgressForWholeWork scopes open now
};

// The indicators the program installs at start-up (one for the whole run).
WidgetIndicators& widgetIndicators();

} // namespace korvath
