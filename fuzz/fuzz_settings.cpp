// The settings store's file: any bytes parse without harm, and what is saved
// reads back as the same store.
#include "platform/Registry.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray saved = TRegistryStore::Parse(bytes).Serialize();
    if (TRegistryStore::Parse(saved).Serialize() != saved)
        __builtin_trap();
    return 0;
}
