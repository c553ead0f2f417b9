/*
 * C entry point that turns null names into empty strings, passes the password through as given,
 * and lets handOver fill the outputs and the result.
 */
#include "libs/rararchive/rararchive.h"

#include "libs/rararchive/Extraction.h"

int extractFromArchive(unsigned char** outData, unsigned long* outSize, const char* entryName,
                       const char* archivePath, const char* password)
{
    return rararchive::handOver(
        rararchive::extractEntry(archivePath ? archivePath : "", entryName ? entryName : "", password), outData,
        outSize);
}
