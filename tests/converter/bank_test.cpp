// Timbre banks: look-up by name and number, in memory and in the file; adding and closing.
#include <gtest/gtest.h>

#include "converter/bank.h"
#include "fixtures.h"

namespace {

using namespace fixtures;
using fmconv::BankPtr;

struct Lookup {
  const char* name;
  int16_t index_in;
  int found;
  int16_t index_out;
};

// Looks up every case in a bank of PIANO, BASS, PIANO (a second of the same name), EIGHTCHR.
void check_lookups(BankPtr bank, const char* where) {
  const Lookup cases[] = {
      {"BASS", 0, 1, 1},     {"PIANO", 3, 1, 0},   {"EIGHTCHR", 0, 1, 3}, {"piano", 0, 0, 0},
      {"PIAN", 0, 0, 0},     {"PIANOS", 0, 0, 0},  {"", 2, 1, 2},         {"", 3, 1, 3},
      {"", 4, 0, 0},         {"", -1, 0, 0},       {"NOPE", 0, 0, 0},
  };
  for (const Lookup& c : cases) {
    SCOPED_TRACE(testing::Message() << where << " '" << c.name << "' " << c.index_in);
    int16_t index = c.index_in;
    int16_t def[28] = {};
    ASSERT_EQ(fmconv::GetTimbre(c.name, &index, def, bank), c.found);
    if (!c.found) continue;
    EXPECT_EQ(index, c.index_out);
    Timbre expected = timbre(c.index_out);
    EXPECT_EQ(Timbre(def, def + 28), expected);
  }
}

TEST(Bank, LooksUpByNameAndNumberInTheFileAndInMemory) {
  Scratch s;
  write_file(s.path("B.SND"), bank_bytes({"PIANO", "BASS", "PIANO", "EIGHTCHR"}, {timbre(0), timbre(1), timbre(2), timbre(3)}));
  BankPtr bank = fmconv::OpenBank(s.path("B.SND").c_str(), 0);
  ASSERT_NE(bank, nullptr);
  check_lookups(bank, "file");
  ASSERT_EQ(fmconv::LoadBank(bank), 1);
  EXPECT_EQ(bank->inMemFlag, 1);
  check_lookups(bank, "memory");
  EXPECT_EQ(fmconv::CloseBank(bank), 1);
}

TEST(Bank, NegativeAndLargeEntriesReadAsTheyStand) {
  Scratch s;
  Timbre odd = timbre(0);
  odd[3] = -1;
  odd[21] = 300;
  odd[27] = -32768;
  write_file(s.path("B.SND"), bank_bytes({"ODD"}, {odd}));
  BankPtr bank = fmconv::OpenBank(s.path("B.SND").c_str(), 0);
  ASSERT_TRUE(bank && fmconv::LoadBank(bank));
  int16_t index = 0, def[28];
  ASSERT_EQ(fmconv::GetTimbre("", &index, def, bank), 1);
  EXPECT_EQ(Timbre(def, def + 28), odd);
  fmconv::CloseBank(bank);
}

TEST(Bank, AnEmptyBankFindsNothing) {
  Scratch s;
  write_file(s.path("E.SND"), bank_bytes({}, {}));
  BankPtr bank = fmconv::OpenBank(s.path("E.SND").c_str(), 0);
  ASSERT_NE(bank, nullptr);
  int16_t index = 0, def[28];
  EXPECT_EQ(fmconv::GetTimbre("", &index, def, bank), 0);
  ASSERT_EQ(fmconv::LoadBank(bank), 1);
  EXPECT_EQ(fmconv::GetTimbre("", &index, def, bank), 0);
  EXPECT_EQ(fmconv::GetTimbre("X", &index, def, bank), 0);
  fmconv::CloseBank(bank);
}

TEST(Bank, OpenFailsForAMissingFileUnlessAskedToCreate) {
  Scratch s;
  EXPECT_EQ(fmconv::OpenBank(s.path("NONE.SND").c_str(), 0), nullptr);
  EXPECT_FALSE(file_exists(s.path("NONE.SND")));
  BankPtr bank = fmconv::OpenBank(s.path("NEW.SND").c_str(), 1);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->modified, 0);
  EXPECT_EQ(fmconv::CloseBank(bank), 1);
  // A new bank: version 1.0, no timbres, definitions from offset 6.
  EXPECT_EQ(read_file(s.path("NEW.SND")), (Bytes{1, 0, 0, 0, 6, 0}));
  EXPECT_EQ(fmconv::OpenBank(s.path("no-such-dir/NEW.SND").c_str(), 1), nullptr);
}

TEST(Bank, AFileShorterThanItsHeaderSaysDoesNotLoad) {
  Scratch s;
  Bytes b = bank_bytes({"A", "B", "C"}, {timbre(0), timbre(1), timbre(2)});
  for (size_t size : {b.size() - 1, size_t{30}, size_t{4}, size_t{0}}) {
    SCOPED_TRACE(size);
    write_file(s.path("S.SND"), Bytes(b.begin(), b.begin() + static_cast<long>(size)));
    BankPtr bank = fmconv::OpenBank(s.path("S.SND").c_str(), 0);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(fmconv::LoadBank(bank), 0);
    EXPECT_EQ(bank->inMemFlag, 0);
    fmconv::CloseBank(bank);
  }
}

TEST(Bank, AddingGrowsTheBankAndClosingWritesItBack) {
  Scratch s;
  std::string path = s.path("NEW.SND");
  BankPtr bank = fmconv::OpenBank(path.c_str(), 1);
  ASSERT_NE(bank, nullptr);
  int16_t index = -1;
  Timbre a = timbre(5), b = timbre(6), a2 = timbre(7);
  ASSERT_EQ(fmconv::AddTimbre("LEAD", &index, a.data(), bank), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(bank->modified, 1);
  ASSERT_EQ(fmconv::AddTimbre("A-LONGER-NAME", &index, b.data(), bank), 1);
  EXPECT_EQ(index, 1);
  // The same name again replaces that timbre and keeps the size.
  ASSERT_EQ(fmconv::AddTimbre("LEAD", &index, a2.data(), bank), 1);
  EXPECT_EQ(index, 0);
  // A timbre cannot be stored without a name.
  EXPECT_EQ(fmconv::AddTimbre("", &index, a.data(), bank), 0);
  EXPECT_EQ(fmconv::CloseBank(bank), 1);

  // Written back whole: two names (the long one cut to 8 characters), then the definitions.
  EXPECT_EQ(read_file(path), bank_bytes({"LEAD", "A-LONGER"}, {a2, b}));
}

TEST(Bank, AddingToAnExistingBankMovesTheDefinitions) {
  Scratch s;
  std::string path = s.path("B.SND");
  write_file(path, bank_bytes({"ONE", "TWO", "THREE"}, {timbre(0), timbre(1), timbre(2)}));
  BankPtr bank = fmconv::OpenBank(path.c_str(), 0);
  ASSERT_NE(bank, nullptr);
  int16_t index = -1;
  Timbre four = timbre(3);
  ASSERT_EQ(fmconv::AddTimbre("FOUR", &index, four.data(), bank), 1);
  EXPECT_EQ(index, 3);
  // The in-memory image: offsetDef 9 bytes further, every definition found by number.
  EXPECT_EQ(bank->timbBank[4] | (bank->timbBank[5] << 8), 6 + 9 * 4);
  for (int16_t i = 0; i < 4; i++) {
    int16_t n = i, def[28];
    ASSERT_EQ(fmconv::GetTimbre("", &n, def, bank), 1);
    EXPECT_EQ(Timbre(def, def + 28), timbre(i));
  }
  EXPECT_EQ(fmconv::CloseBank(bank), 1);
  EXPECT_EQ(read_file(path), bank_bytes({"ONE", "TWO", "THREE", "FOUR"}, {timbre(0), timbre(1), timbre(2), four}));
}

TEST(Bank, ReplacingATimbreOfABankWithAGapBeforeItsDefinitionsReachesTheFile) {
  Scratch s;
  std::string path = s.path("G.SND");
  // Ten unused bytes between the names and the definitions; offsetDef says where they are.
  Bytes b = bank_bytes({"ONE", "TWO"}, {timbre(0), timbre(1)});
  const size_t names_end = 6 + 9 * 2;
  b.insert(b.begin() + static_cast<long>(names_end), 10, 0xEE);
  b[4] = static_cast<uint8_t>(names_end + 10);
  b[5] = 0;
  write_file(path, b);
  BankPtr bank = fmconv::OpenBank(path.c_str(), 0);
  ASSERT_TRUE(bank && fmconv::LoadBank(bank));
  int16_t index = -1;
  Timbre two = timbre(7);
  ASSERT_EQ(fmconv::AddTimbre("TWO", &index, two.data(), bank), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(fmconv::CloseBank(bank), 1);

  bank = fmconv::OpenBank(path.c_str(), 0);
  ASSERT_NE(bank, nullptr);
  int16_t n = 1, def[28];
  ASSERT_EQ(fmconv::GetTimbre("", &n, def, bank), 1);
  EXPECT_EQ(Timbre(def, def + 28), two);
  EXPECT_EQ(read_file(path).size(), b.size());
  fmconv::CloseBank(bank);
}

// Definitions that would start inside the header or the names: the bank is not loaded, so no
// definition is ever written over the header (which made the next AddTimbre read far past the
// image), and the file stays as it was.
TEST(Bank, DefinitionsInsideTheHeaderOrNamesAreNoBank) {
  for (unsigned offsetDef : {0u, 5u, 6u + 9u - 1u}) {
    SCOPED_TRACE(offsetDef);
    Scratch s;
    std::string path = s.path("H.SND");
    Bytes b = bank_bytes({"A"}, {timbre(0)});
    b[4] = static_cast<uint8_t>(offsetDef);
    b[5] = 0;
    write_file(path, b);
    BankPtr bank = fmconv::OpenBank(path.c_str(), 0);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(fmconv::LoadBank(bank), 0);
    int16_t index = -1;
    Timbre t = timbre(5);
    EXPECT_EQ(fmconv::AddTimbre("A", &index, t.data(), bank), 0);
    EXPECT_EQ(fmconv::AddTimbre("B", &index, t.data(), bank), 0);
    EXPECT_EQ(fmconv::CloseBank(bank), 1);
    EXPECT_EQ(read_file(path), b);
  }
  // A bank of no timbres has no definitions to overlap: offsetDef 0 is harmless there.
  Scratch s;
  write_file(s.path("E.SND"), Bytes{1, 0, 0, 0, 0, 0});
  BankPtr bank = fmconv::OpenBank(s.path("E.SND").c_str(), 0);
  ASSERT_TRUE(bank && fmconv::LoadBank(bank));
  int16_t index = -1;
  Timbre t = timbre(5);
  EXPECT_EQ(fmconv::AddTimbre("A", &index, t.data(), bank), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(fmconv::CloseBank(bank), 1);
  EXPECT_EQ(read_file(s.path("E.SND")), bank_bytes({"A"}, {t}));
}

TEST(Bank, ClosingAnUnchangedBankLeavesTheFileAlone) {
  Scratch s;
  std::string path = s.path("B.SND");
  Bytes original = bank_bytes({"ONE"}, {timbre(0)});
  original.push_back(0x55);  // bytes after the bank stay too
  write_file(path, original);
  BankPtr bank = fmconv::OpenBank(path.c_str(), 0);
  ASSERT_TRUE(bank && fmconv::LoadBank(bank));
  EXPECT_EQ(fmconv::CloseBank(bank), 1);
  EXPECT_EQ(read_file(path), original);
}

}  // namespace
