// Timbre banks: a 6-byte header (majorVersion, minorVersion, nrTimbre, offsetDef), nrTimbre
// 9-byte NUL-padded names from offset 6, and nrTimbre 56-byte definitions (28 little-endian
// 16-bit entries each) from offsetDef. A timbre's number is its position, from 0.
#pragma once
#include <cstdint>
#include <cstdio>

namespace fmconv {

// Bytes of the header, of a name field and of a definition.
constexpr int kBankHeaderSize = 6;
constexpr int kTimbreNameSize = 9;
constexpr int kTimbreDefSize = 56;

// An open bank.
struct BankRec {
  FILE* fileId;        // the open bank file
  uint8_t inMemFlag;   // 1 once the bank has been loaded into memory
  uint8_t modified;    // 1 when the in-memory bank must be written back
  uint8_t* timbBank;   // the in-memory image, header included
  uint32_t bankSize;   // bytes held at timbBank
};
using BankPtr = BankRec*;

// Opens a bank file; with createFlag nonzero a missing file is created empty. nullptr when
// it cannot be opened (or created).
BankPtr OpenBank(const char* bankName, int createFlag);
// Creates an empty bank file and returns it open for reading and writing, or nullptr.
FILE* CreateBank(const char* bankName);
// Reads the whole bank into memory: 1, or 0 when memory or the file's bytes run short.
int LoadBank(BankPtr bankPtr);
// Looks a timbre up by name, or by *timbreIndex when the name is empty; on success copies its
// 28 entries to timbreDefPtr, sets *timbreIndex and returns 1; else 0.
int GetTimbre(const char* timbreName, int16_t* timbreIndex, int16_t* timbreDefPtr, BankPtr bankPtr);
// Stores a definition under a name (replacing one of that name); returns 1 and its number in
// *timbIndex, or 0.
int AddTimbre(const char* timbreName, int16_t* timbIndex, const int16_t* timbreDef, BankPtr bankPtr);
// Writes a modified bank back, closes the file and frees the bank. 1, or 0 when the
// write-back failed.
int CloseBank(BankPtr bankPtr);

}  // namespace fmconv
