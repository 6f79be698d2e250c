/*
 * Replaces the progress bar's painting while busy: the style's empty groove, then a
 * highlight-coloured block that sweeps right over Steps positions and back, one position per timer
 * tick. SetBusy starts or stops the timer and restarts the sweep; when idle, the stock painting is
 * used.
 */
#include "search/BusyGauge.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QTimer>

namespace {

constexpr int Steps = 20;  // positions of the block across the gauge

}  // namespace

TBusyGauge::TBusyGauge(QWidget* parent) : QProgressBar(parent), FTimer(new QTimer(this))
{
    setRange(0, Steps);
    setValue(0);
    setTextVisible(false);
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // Phase cycles from 0 to 39, so one sweep out and back takes 40 ticks, which is 4 seconds
        // at 100 ms.
        FPhase = (FPhase + 1) % (2 * Steps);
        update();
    });
}

void TBusyGauge::SetBusy(bool Busy)
{
    // Setting the same state again keeps the sweep at its current phase.
    if (FBusy == Busy)
        return;
    FBusy = Busy;
    FPhase = 0;
    if (Busy)
        FTimer->start();
    else
        FTimer->stop();
    update();
}

int TBusyGauge::AnimationPause() const
{
    return FTimer->interval();
}

void TBusyGauge::SetAnimationPause(int Ms)
{
    FTimer->setInterval(Ms);
}

void TBusyGauge::paintEvent(QPaintEvent* e)
{
    if (!FBusy) {
        QProgressBar::paintEvent(e);
        return;
    }
    // The frame as the style draws it, then a block going to and fro.
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.progress = option.minimum;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter, this);
    // For example, phase 25 gives position 15, so the block turns around at the right end.
    const int position = FPhase < Steps ? FPhase : 2 * Steps - FPhase;
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const int block = std::max(8, inner.width() / 4);
    const int x = inner.x() + (inner.width() - block) * position / Steps;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawRoundedRect(QRect(x, inner.y(), block, inner.height()), 3, 3);
}
