// libFuzzer target: each input is assembled in-process (see fuzz/FuzzEntry.h for the two modes).
#include "fuzz/FuzzEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::AssembleBytes(data, size);
    return 0;
}
