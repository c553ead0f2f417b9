#include "libs/rararchive/rararchive.h"

#include "libs/rararchive/Extraction.h"

int extractFromArchive(unsigned char** outData, unsigned long* outSize, const char* entryName,
                       const char* archivePath, const char* password)
{
    rararchive::ExtractionResult result =
        rararchive::extractEntry(archivePath ? archivePath : "", entryName ? entryName : "", password);
    if (outData)
        *outData = result.ok ? result.data.release() : nullptr;
    if (outSize)
        *outSize = result.size;
    return result.ok ? 1 : 0;
}
