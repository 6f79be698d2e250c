// A gauge that shows work going on without a share: a block that moves one
// step per animation pause while busy. Cheaper to keep alive than the style's
// own busy animation, which redraws at the screen's rate.
#pragma once

#include <QProgressBar>

class QTimer;

class TBusyGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit TBusyGauge(QWidget* parent = nullptr);

    void SetBusy(bool Busy);
    bool Busy() const { return FBusy; }
    // Milliseconds between two steps of the animation.
    int AnimationPause() const;
    void SetAnimationPause(int Ms);
    int Phase() const { return FPhase; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QTimer* FTimer;
    bool FBusy = false;
    int FPhase = 0;
};
