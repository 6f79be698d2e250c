// meshwright info's inspector on any file: it describes it without harm, and
// its JSON is one line.
#include "Inspector.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = [] {
        std::string pattern = "/tmp/meshwright-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern + "/file.stl";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
    const meshwright::FileFacts facts = meshwright::InspectFile(path);
    if (facts.size != size || !facts.readError.empty())
        __builtin_trap();
    meshwright::DescribeForPeople(facts);
    if (meshwright::DescribeAsJson(facts).find('\n') != std::string::npos)
        __builtin_trap();
    return 0;
}
