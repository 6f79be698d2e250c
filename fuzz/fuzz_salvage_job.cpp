/*
 * Runs each input as a salvage-mode job and checks its target file.
 */
#include "fuzz_job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzjob::RunSalvage(data, size);
    return 0;
}
