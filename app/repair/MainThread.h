// The product's repair worker: runs the job through the engine binding.
#pragma once

#include "repair/TarqMainThread.h"

#include "StlCensus.h"

#include <optional>

class TMainThread : public TTarqMainThread {
    Q_OBJECT
public:
    using TTarqMainThread::TTarqMainThread;

    // What the source turned out to be, read after the engine run when the
    // result needs it: after every strict run (a census of all its records) and
    // after a failed salvage run (its kind). None when the run was stopped or
    // the engine reported an error of its own.
    const std::optional<meshwright::FileFacts>& SourceFacts() const { return FSourceFacts; }

protected:
    void Execute() override;
    int32_t CallEngine(const QString& SrcFile, const QString& DstFile, TOptionsStruct* Options) override;

private:
    std::optional<meshwright::FileFacts> FSourceFacts;
};

// The engine's callback, on the worker thread. Context points at a variable
// holding the worker. The abort question is answered here from the worker's
// terminate flag (-1 to stop, else 0); the facet count and whether an error
// was reported are kept on the worker;
// every other message goes to the host's hidden window and the worker waits
// until it has been handled.
int32_t MainThreadCallback(uint32_t Msg, uintptr_t Value, void* Context);
