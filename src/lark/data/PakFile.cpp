/*
 * Routes every file call to the published archive reader when FindPakInterface yields one, and
 * otherwise to the C library, wrapping a disk stream in an ArchiveFile with no entry and position
 * 0. The reader is looked up anew on each call rather than remembered in the handle.
 * PakFileReadAll is built from the other calls and learns the size by seeking to the end.
 */
#include "lark/data/PakFile.h"

#include <cstdio>

#include "lark/data/PakFormat.h"

ArchiveFile* PakFileOpen(const char* name, const char* mode) {
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->Open(name, mode);
  std::FILE* file = pak::OpenDiskFile(name, mode);
  if (!file) return nullptr;
  return new ArchiveFile{nullptr, 0, file};
}

int PakFileClose(ArchiveFile* file) {
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->Close(file);
  if (!file) return EOF;
  const int result = std::fclose(file->file);
  delete file;
  return result;
}

int PakFileSeek(ArchiveFile* file, int32_t offset, int origin) {
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->Seek(file, offset, origin);
  return std::fseek(file->file, offset, origin);
}

int32_t PakFileTell(ArchiveFile* file) {
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->Tell(file);
  return int32_t(std::ftell(file->file));
}

size_t PakFileRead(void* buffer, size_t size, size_t count, ArchiveFile* file) {
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->Read(buffer, size, count, file);
  return std::fread(buffer, size, count, file->file);
}

bool PakFileReadAll(const char* name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  ArchiveFile* file = PakFileOpen(name, "rb");
  if (!file) return false;
  bool read = false;
  // Origin 2 is the end, so Tell then gives the size; a negative Tell counts as failure, and an
  // empty file succeeds without any read.
  if (PakFileSeek(file, 0, 2) == 0) {
    const int32_t size = PakFileTell(file);
    if (size >= 0 && PakFileSeek(file, 0, 0) == 0) {
      bytes.resize(size_t(size));
      read = size == 0 || PakFileRead(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
  }
  PakFileClose(file);
  if (!read) bytes.clear();
  return read;
}

int PakFileGetChar(ArchiveFile* file) {
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->GetChar(file);
  return std::fgetc(file->file);
}

void PakFilePutBackChar(int character, ArchiveFile* file) {
  if (PakInterfaceBase* pak = FindPakInterface()) {
    pak->PutBackChar(character, file);
    return;
  }
  std::ungetc(character, file->file);
}

int PakFileSeekCallback(void* file, int64_t offset, int origin) {
  if (!file) return -1;
  // The offset passes through uint64 and uint32 so only its low 32 bits remain, read as signed: -1
  // stays -1 and 0x100000010 becomes 16.
  return PakFileSeek(static_cast<ArchiveFile*>(file), int32_t(uint32_t(uint64_t(offset))), origin);
}
