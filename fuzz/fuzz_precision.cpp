// The precision text: the engine's reading and the command line's forecast of
// it must agree, since the command line warns on that forecast alone.
#include "Communicator.h"
#include "Precision.h"
#include "Utf.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;  // a C string ends there: both would read a shorter text
    const auto text16 = meshwright::Utf8ToUtf16(text);
    if (!text16)
        return 0;
    const float engine = kalvo::ParseEpsilon(text16->c_str());
    if (std::isnan(engine) || std::isinf(engine) || engine == 0.0f)
        __builtin_trap();
    const std::optional<float> forecast = meshwright::ParsePrecision(text);
    const float expected = forecast ? *forecast : kalvo::COptions::kDefaultEpsilon;
    if (std::memcmp(&engine, &expected, sizeof engine) != 0)
        __builtin_trap();
    return 0;
}
