// Waiting for the preview's reading and counting, which run beside the event loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace previewfixture {

// Runs the event loop until done() holds; a guard of many seconds only keeps
// a broken build from hanging the run.
inline bool WaitUntil(const std::function<bool()>& done, int guardMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < guardMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

}  // namespace previewfixture
