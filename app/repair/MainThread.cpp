#include "repair/MainThread.h"

#include "repair/MessageWindow.h"
#include "repair/Zarnik.h"

#include <QFile>
#include <QFileInfo>

void TMainThread::Execute()
{
    TTarqMainThread::Execute();
    // A stopped job or one that failed for its own reason (a full disk, a
    // refused target) says nothing about the source.
    if (Terminated() || EngineError())
        return;
    const bool strict = FMode != KALVO_MODE_SALVAGE;
    if (FSuccessful
        && (!strict
            || !meshwright::SalvageMayRecoverMore(FacetCount().value_or(0), uint64_t(QFileInfo(FSrcFile).size()))))
        return;
    // Read here, off the user-interface thread: a whole census reads the
    // source once more, which the engine has just brought into the cache.
    meshwright::InspectOptions options;
    if (strict)
        options.censusRecords = meshwright::kAllRecords;
    options.stop = [this] { return Terminated(); };
    meshwright::FileFacts facts = meshwright::InspectFile(QFile::encodeName(FSrcFile).toStdString(), options);
    if (!Terminated())
        FSourceFacts = std::move(facts);
}

int32_t TMainThread::CallEngine(const QString& SrcFile, const QString& DstFile, TOptionsStruct* Options)
{
    // The engine gets the address of this variable; it outlives the call.
    TTarqMainThread* thread = this;
    const auto* source = reinterpret_cast<const char16_t*>(SrcFile.utf16());
    const auto* target = reinterpret_cast<const char16_t*>(DstFile.utf16());
    if (FMode == KALVO_MODE_SALVAGE) {
        KalvoJobOptions options{};
        options.StructSize = sizeof options;
        options.Version = KALVO_JOB_OPTIONS_VERSION;
        options.Mode = KALVO_MODE_SALVAGE;
        options.wLangID = Options ? Options->wLangID : 0;
        options.lpszEpsilon = Options ? Options->lpszEpsilon : nullptr;
        return EngineRepairFileEx(source, &options, target, MainThreadCallback, &thread);
    }
    return EngineRepairFile(source, Options, 0, target, MainThreadCallback, &thread);
}

int32_t MainThreadCallback(uint32_t Msg, uintptr_t Value, void* Context)
{
    if (!Context)
        return 0;
    TTarqMainThread* thread = *static_cast<TTarqMainThread* const*>(Context);
    if (!thread)
        return 0;
    if (Msg == EM_QUERY_ABORT)
        return thread->Terminated() ? -1 : 0;
    if (Msg == EM_ERROR)
        thread->SetEngineError();
    if (Msg == EM_FACET_COUNT && Value)
        thread->SetFacetCount(*reinterpret_cast<const uint32_t*>(Value));
    if (TRepairHost* host = thread->MainForm()) {
        if (TMessageWindow* wnd = host->GetHFormWnd())
            wnd->SendMessage(Msg, Value, 0);
    }
    return 0;
}
