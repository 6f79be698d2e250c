// The repair worker: one thread per file that makes the blocking engine call
// away from the user-interface thread.
#pragma once

#include <kalvo/kalvo.h>

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <optional>

class TMessageWindow;

// What the worker needs of the window that owns the job.
class TRepairHost {
public:
    // Fills the job's options; runs on the user-interface thread when the
    // worker is created.
    virtual void GetRepairOptionsStruct(TOptionsStruct* lpOptions) = 0;
    // The hidden window that receives the engine's messages.
    virtual TMessageWindow* GetHFormWnd() const = 0;
    // The engine's mode for the job (KALVO_MODE_STRICT or KALVO_MODE_SALVAGE);
    // taken with the options.
    virtual uint32_t GetRepairMode() { return KALVO_MODE_STRICT; }

protected:
    ~TRepairHost() = default;
};

class TTarqMainThread : public QThread {
    Q_OBJECT
public:
    // Created suspended: takes the options from MainForm (which may be null)
    // now, on the creating thread; start() runs the job.
    TTarqMainThread(TRepairHost* MainForm, const QString& SrcFile, const QString& DstFile);
    ~TTarqMainThread() override;

    bool IsSuccessful() const { return FSuccessful.load(); }

    // The terminate flag: a request to stop that the engine learns at its next
    // abort question. It never kills the thread.
    void Terminate() { FTerminated.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }

    // True once Execute has returned; the waiting thread is woken right after.
    bool Executed() const { return FExecuted.load(); }

    TRepairHost* MainForm() const { return FMainForm; }
    const QString& SrcFile() const { return FSrcFile; }
    const QString& DstFile() const { return FDstFile; }
    const TOptionsStruct& OptionsStruct() const { return FOptionsStruct; }
    uint32_t Mode() const { return FMode; }

    // The facets the engine reported writing, once it has (EM_FACET_COUNT).
    void SetFacetCount(uint32_t Count) { FFacetCount.store(int64_t(Count)); }
    // Whether the engine reported an error (EM_ERROR) during the job.
    void SetEngineError() { FEngineError.store(true); }
    bool EngineError() const { return FEngineError.load(); }
    std::optional<uint32_t> FacetCount() const
    {
        const int64_t count = FFacetCount.load();
        return count < 0 ? std::nullopt : std::optional<uint32_t>(uint32_t(count));
    }

protected:
    void run() final;
    virtual void Execute();
    virtual int32_t CallEngine(const QString& SrcFile, const QString& DstFile, TOptionsStruct* Options) = 0;

    TRepairHost* FMainForm;
    QString FSrcFile;
    QString FDstFile;
    TOptionsStruct FOptionsStruct{};
    uint32_t FMode = KALVO_MODE_STRICT;
    std::atomic<bool> FSuccessful{false};
    std::atomic<int64_t> FFacetCount{-1};
    std::atomic<bool> FEngineError{false};

private:
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FExecuted{false};
};
