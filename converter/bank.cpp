// Timbre banks: look-up in memory or in the file, adding a timbre, writing a bank back.
#include "converter/bank.h"

#include <cstdlib>
#include <cstring>

namespace fmconv {

static uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
static void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Header fields.
static uint16_t nr_timbre(const uint8_t* header) { return get16(header + 2); }
static uint16_t offset_def(const uint8_t* header) { return get16(header + 4); }

// Bytes a bank of n timbres takes with its definitions right after the names.
static uint32_t packed_size(uint32_t n) { return kBankHeaderSize + (kTimbreNameSize + kTimbreDefSize) * n; }

// A name field equals a name when its characters up to the first NUL (at most 9) do.
static bool name_matches(const uint8_t* field, const char* name) {
  size_t len = std::strlen(name);
  if (len > static_cast<size_t>(kTimbreNameSize)) return false;
  if (std::memcmp(field, name, len) != 0) return false;
  return len == static_cast<size_t>(kTimbreNameSize) || field[len] == 0;
}

static void decode_def(const uint8_t* bytes, int16_t* def) {
  for (int i = 0; i < kTimbreDefSize / 2; i++) def[i] = static_cast<int16_t>(get16(bytes + 2 * i));
}
static void encode_def(const int16_t* def, uint8_t* bytes) {
  for (int i = 0; i < kTimbreDefSize / 2; i++) put16(bytes + 2 * i, static_cast<uint16_t>(def[i]));
}

static size_t read_at(FILE* f, long offset, void* to, size_t count) {
  if (std::fseek(f, offset, SEEK_SET) != 0) return 0;
  return std::fread(to, 1, count, f);
}

FILE* CreateBank(const char* bankName) {
  FILE* f = std::fopen(bankName, "wb");
  if (!f) return nullptr;
  const uint8_t header[kBankHeaderSize] = {1, 0, 0, 0, kBankHeaderSize, 0};
  bool written = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  if (std::fclose(f) != 0 || !written) return nullptr;
  return std::fopen(bankName, "r+b");
}

BankPtr OpenBank(const char* bankName, int createFlag) {
  BankPtr bank = static_cast<BankPtr>(std::malloc(sizeof(BankRec)));
  if (!bank) return nullptr;
  // An existing bank is opened for update where the file allows it, so that CloseBank can
  // write back a bank that AddTimbre changed; a read-only file is still read.
  FILE* f = std::fopen(bankName, "r+b");
  if (!f) f = std::fopen(bankName, "rb");
  if (!f && createFlag) f = CreateBank(bankName);
  if (!f) {
    std::free(bank);
    return nullptr;
  }
  bank->fileId = f;
  bank->inMemFlag = 0;
  bank->modified = 0;
  bank->timbBank = nullptr;
  bank->bankSize = 0;
  return bank;
}

int LoadBank(BankPtr bankPtr) {
  uint8_t header[kBankHeaderSize];
  if (read_at(bankPtr->fileId, 0, header, sizeof header) != sizeof header) return 0;
  uint32_t n = nr_timbre(header);
  // Definitions that start inside the header or the names are no bank: replacing one would
  // overwrite the header and the names it is found by.
  if (n > 0 && offset_def(header) < kBankHeaderSize + static_cast<uint32_t>(kTimbreNameSize) * n) return 0;
  // The image holds the names and the definitions wherever offsetDef puts them.
  uint32_t size = packed_size(n);
  uint32_t defs_end = offset_def(header) + static_cast<uint32_t>(kTimbreDefSize) * n;
  if (defs_end > size) size = defs_end;
  uint8_t* image = static_cast<uint8_t*>(std::malloc(size));
  if (!image) return 0;
  // A file shorter than its header says is an error, not a bank of unread memory.
  if (read_at(bankPtr->fileId, 0, image, size) != size) {
    std::free(image);
    return 0;
  }
  if (bankPtr->inMemFlag) std::free(bankPtr->timbBank);
  bankPtr->timbBank = image;
  bankPtr->bankSize = size;
  bankPtr->inMemFlag = 1;
  return 1;
}

static int InMemGetTimbre(const char* timbreName, int16_t* timbreIndex, int16_t* timbreDefPtr, BankPtr bankPtr) {
  const uint8_t* image = bankPtr->timbBank;
  int32_t n = nr_timbre(image);
  int32_t i;
  if (timbreName[0]) {
    for (i = 0; i < n; i++)
      if (name_matches(image + kBankHeaderSize + kTimbreNameSize * i, timbreName)) break;
  } else {
    i = *timbreIndex;
  }
  if (i < 0 || i >= n) return 0;
  uint32_t at = offset_def(image) + static_cast<uint32_t>(kTimbreDefSize) * i;
  if (at + kTimbreDefSize > bankPtr->bankSize) return 0;
  decode_def(image + at, timbreDefPtr);
  *timbreIndex = static_cast<int16_t>(i);
  return 1;
}

static int InFileGetTimbre(const char* timbreName, int16_t* timbreIndex, int16_t* timbreDefPtr, BankPtr bankPtr) {
  FILE* f = bankPtr->fileId;
  uint8_t header[kBankHeaderSize];
  if (read_at(f, 0, header, sizeof header) != sizeof header) return 0;
  int32_t n = nr_timbre(header);
  int32_t i;
  if (timbreName[0]) {
    uint8_t field[kTimbreNameSize];
    for (i = 0; i < n; i++) {
      if (std::fread(field, 1, sizeof field, f) != sizeof field) return 0;
      if (name_matches(field, timbreName)) break;
    }
  } else {
    i = *timbreIndex;
  }
  if (i < 0 || i >= n) return 0;
  uint8_t bytes[kTimbreDefSize];
  long at = offset_def(header) + static_cast<long>(kTimbreDefSize) * i;
  if (read_at(f, at, bytes, sizeof bytes) != sizeof bytes) return 0;
  decode_def(bytes, timbreDefPtr);
  *timbreIndex = static_cast<int16_t>(i);
  return 1;
}

int GetTimbre(const char* timbreName, int16_t* timbreIndex, int16_t* timbreDefPtr, BankPtr bankPtr) {
  if (bankPtr->inMemFlag) return InMemGetTimbre(timbreName, timbreIndex, timbreDefPtr, bankPtr);
  return InFileGetTimbre(timbreName, timbreIndex, timbreDefPtr, bankPtr);
}

int AddTimbre(const char* timbreName, int16_t* timbIndex, const int16_t* timbreDef, BankPtr bankPtr) {
  // A timbre is stored under a name: an empty one could never be found again by name.
  if (!timbreName[0]) return 0;
  if (!bankPtr->inMemFlag && !LoadBank(bankPtr)) return 0;
  int16_t i = 0;
  int16_t old_def[kTimbreDefSize / 2];
  uint8_t* image = bankPtr->timbBank;
  if (GetTimbre(timbreName, &i, old_def, bankPtr)) {
    // GetTimbre found the definition inside the image, after the names.
    encode_def(timbreDef, image + offset_def(image) + static_cast<uint32_t>(kTimbreDefSize) * i);
    *timbIndex = i;
  } else {
    uint32_t n = nr_timbre(image);
    if (n >= 0x7FFF) return 0;  // numbers are 16-bit signed
    uint32_t size = packed_size(n + 1);
    uint8_t* grown = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!grown) return 0;
    uint32_t names_end = kBankHeaderSize + kTimbreNameSize * n;
    std::memcpy(grown, image, names_end);
    // The name field: up to 8 characters, then NUL bytes up to 9.
    size_t len = std::strlen(timbreName);
    if (len > static_cast<size_t>(kTimbreNameSize - 1)) len = kTimbreNameSize - 1;
    std::memcpy(grown + names_end, timbreName, len);
    uint32_t new_defs = names_end + kTimbreNameSize;
    std::memcpy(grown + new_defs, image + offset_def(image), kTimbreDefSize * n);
    encode_def(timbreDef, grown + new_defs + kTimbreDefSize * n);
    put16(grown + 2, static_cast<uint16_t>(n + 1));
    put16(grown + 4, static_cast<uint16_t>(new_defs));
    std::free(image);
    bankPtr->timbBank = grown;
    bankPtr->bankSize = size;
    *timbIndex = static_cast<int16_t>(n);
  }
  bankPtr->modified = 1;
  return 1;
}

int CloseBank(BankPtr bankPtr) {
  int result = 1;
  if (bankPtr->modified) {
    // The whole image goes back: for a packed bank that is 6 + 65 x nrTimbre bytes; a loaded
    // bank whose definitions lie further along keeps them (a timbre replaced there included).
    uint32_t size = bankPtr->bankSize;
    if (std::fseek(bankPtr->fileId, 0, SEEK_SET) != 0 ||
        std::fwrite(bankPtr->timbBank, 1, size, bankPtr->fileId) != size)
      result = 0;
  }
  if (std::fclose(bankPtr->fileId) != 0) result = 0;
  if (bankPtr->inMemFlag) std::free(bankPtr->timbBank);
  std::free(bankPtr);
  return result;
}

}  // namespace fmconv
