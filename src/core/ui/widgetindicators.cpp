#include "widgetindicators.h"

#include "core/prompt.h"
#include "core/work.h"
#include "messageboxprompt.h"
#include "miniprog.h"
#include "progressdialog.h"
#include "widgetutil.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace korvath {

void WidgetIndicators::setMainProgressControls(QProgressBar* bar, QLabel* label)
{
    mainBar_ = bar;
    mainLabel_ = label;
    // The label is right-aligned: it grows to the left of its design edge so
    // that it never runs under the bar.
    mainLabelRight_ = label ? label->geometry().right() : 0;
}

void WidgetIndicators::mouseBusy()
{
    // One override at most: the busy pointer does not nest.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void WidgetIndicators::mouseNormal()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void WidgetIndicators::startMainProgress(int16_t maximum, const QString& text)
{
    if (mainBar_) {
        // A maximum below the bar's value is accepted: the bar then shows
        // empty until the first step.
        mainBar_->setMaximum(maximum);
        mainBar_->setVisible(true);
    }
    if (mainLabel_) {
        mainLabel_->setText(text);
        mainLabel_->adjustSize();
        mainLabel_->move(mainLabelRight_ - mainLabel_->width() + 1, mainLabel_->y());
        mainLabel_->setVisible(true);
    }
    zDoEvents();
}

void WidgetIndicators::stepMainProgress(int16_t value)
{
    if (mainBar_)
        mainBar_->setValue(value);
    zDoEvents();
}

void WidgetIndicators::endMainProgress()
{
    if (mainBar_)
        mainBar_->setVisible(false);
    if (mainLabel_)
        mainLabel_->setVisible(false);
    zDoEvents();
}

void WidgetIndicators::openProgress(const QString& title, const QString& info, int16_t maximum)
{
    if (!progress_)
        progress_ = new frmProg;
    if (!progress_->isVisible()) {
        // The window manager keeps it over the window whose work it shows
        // (the main window, or the editor that prints): a dialog of no
        // window would belong to the program's hidden leader window, and
        // the windows the work opens over the main window would cover it.
        progress_->winId();
        QWidget* owner = zCommandWindow();
        progress_->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
    }
    progress_->setWindowTitle(title);
    progress_->LInfo()->setText(info);
    progress_->PBarProg()->setMaximum(maximum);
    // Inside work that keeps one dialog, a Cancel pressed for an earlier
    // operation stays pressed; the dialog is up already, and is not shown
    // anew (show() on a window on the screen does nothing).
    const bool pressedBefore = holds_ > 0 && progress_->wCancel == -1;
    progress_->wCancel = cancelEvery_ || pressedBefore ? -1 : 0;
    showProgress();
    zDoEvents();
    eventsAt_ = -1;
    readingAt_ = -1;
    questionsPerReading_ = 1;
    untilReading_ = 0;
}

bool WidgetIndicators::updateProgress(const QString& info, int16_t value)
{
    // Without a window (none opened, or it is gone) the program's exit
    // still stops the work.
    if (!progress_)
        return !cancelEvery_;
    if (progress_->wCancel == -1)
        return false;
    progress_->LInfo()->setText(info);
    progress_->PBarProg()->setValue(value);
    showProgress();
    // A press of Cancel made while the step ran waits among the events that
    // run here: it counts for this update, so that a Cancel pressed during
    // the last step is not lost.
    zDoEvents();
    return progress_ ? progress_->wCancel != -1 : !cancelEvery_;
}

qint64 WidgetIndicators::now()
{
    ++clockReadings_;
    if (clock_)
        return clock_();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool WidgetIndicators::progressCancelled()
{
    // Often enough for the window to answer, seldom enough that the work
    // asking between its items (a line, an item: millions of times in a
    // large import) does not wait on the window system or the clock.
    if (!progress_)
        return cancelEvery_;
    if (progress_->wCancel != -1 && --untilReading_ <= 0) {
        const qint64 t = now();
        questionsPerReading_ = readingAt_ >= 0 && t - readingAt_ < kQuickNs
                                   ? std::min(questionsPerReading_ * 2, kMostQuestionsPerReading)
                                   : 1;
        untilReading_ = questionsPerReading_;
        readingAt_ = t;
        if (eventsAt_ < 0 || t - eventsAt_ >= kEventsEveryNs) {
            showProgress();
            zDoEvents();
            ++eventRuns_;
            eventsAt_ = readingAt_ = now();
        }
    }
    return progress_ ? progress_->wCancel == -1 : cancelEvery_;
}

bool WidgetIndicators::stopAsked()
{
    // Every event that waited: a Cancel pressed or an exit asked for while
    // the work let none run.
    showProgress();
    zDoEvents();
    if (progress_ && progress_->wCancel == -1)
        return true;
    return cancelEvery_ || zWorkAskedToStop();
}

void WidgetIndicators::showProgress()
{
    // Every menu open closes as a window shows: the dialog waits for the
    // menu the user has open to close, so that what is chosen in it counts
    // (File -> Exit among them).
    if (progress_ && !progress_->isVisible() && !QApplication::activePopupWidget())
        progress_->show();
}

void WidgetIndicators::keepProgressAbove()
{
    if (progress_ && progress_->windowHandle())
        progress_->windowHandle()->setFlag(Qt::WindowStaysOnTopHint, true);
}

void WidgetIndicators::cancelEveryProgress(bool on)
{
    cancelEvery_ = on;
    if (on && progress_)
        progress_->wCancel = -1;
}

void WidgetIndicators::closeProgress()
{
    // Within work that keeps one dialog, it stays up for the next operation.
    if (progress_ && holds_ == 0) {
        // A press of Cancel that still waits among the window's events is
        // taken before the dialog goes, and stays with the work, which may
        // ask about it later (stopAsked).
        zDoEvents();
        if (progress_ && progress_->wCancel == -1)
            zAskWorkToStop();
        if (progress_) {
            progress_->close();
            delete progress_.data();
        }
    }
    zDoEvents();
}

void WidgetIndicators::holdProgress() { ++holds_; }

void WidgetIndicators::releaseProgress()
{
    if (holds_ > 0 && --holds_ == 0)
        closeProgress();
}

void WidgetIndicators::showMiniProg(const QString& text)
{
    if (!mini_)
        mini_ = new MiniProg;
    zCenterForm(mini_);
    mini_->setInfo(text);
    mini_->show();
    mouseBusy();
    zDoEvents();
}

void WidgetIndicators::hideMiniProg()
{
    if (mini_)
        mini_->hide();
    mouseNormal();
    zDoEvents();
}

WidgetIndicators& widgetIndicators()
{
    static WidgetIndicators indicators;
    return indicators;
}

} // namespace korvath
