#pragma once
// The archive-aware file functions: every data file of the program is read through these. They
// use the published archive reader (FindPakInterface) when there is one, and the C library
// otherwise; both paths hand out the same ArchiveFile handle.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lark/data/PakInterface.h"

// Opens a file; null when neither the archives nor the disk have it.
ArchiveFile* PakFileOpen(const char* name, const char* mode);
// Closes the file and frees the handle.
int PakFileClose(ArchiveFile* file);
// Origins 0 (start), 1 (current), 2 (end).
int PakFileSeek(ArchiveFile* file, int32_t offset, int origin);
int32_t PakFileTell(ArchiveFile* file);
// The number of whole elements read.
size_t PakFileRead(void* buffer, size_t size, size_t count, ArchiveFile* file);
// The whole file into `bytes`; false (and `bytes` empty) when it cannot be opened or read in
// full.
bool PakFileReadAll(const char* name, std::vector<uint8_t>& bytes);
// The next byte, or -1 at the end.
int PakFileGetChar(ArchiveFile* file);
void PakFilePutBackChar(int character, ArchiveFile* file);
// The seek callback of the sound decoder's file callbacks (the handle is the data source):
// -1 for a null handle, else a seek with the low 32 bits of the offset.
int PakFileSeekCallback(void* file, int64_t offset, int origin);
