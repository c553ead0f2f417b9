#pragma once

// Extracts one entry of a RAR 2.x archive into a malloc'ed buffer that the caller frees.
// Returns 1 on success; on failure *outData is null, *outSize 0 and the result 0.
int extractFromArchive(unsigned char** outData, unsigned long* outSize, const char* entryName,
                       const char* archivePath, const char* password);
