// The 3DS check and lib3ds load on any bytes, then what the first draw evaluates.
#include <lib3ds/file.h>

#include <cstdint>
#include <string>

#include "media/ModelReading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    if (Lib3dsFile* model = loadModelBytes({data, size}, error)) {
        lib3ds_file_eval(model, 0.0f);
        lib3ds_file_free(model);
    }
    return 0;
}
