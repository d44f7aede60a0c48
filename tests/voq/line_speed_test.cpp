// The replay at a modem line's speed: every byte, whether the driver or a command reads it,
// is there only once its ten bits have come down the line.
#include <string>

#include "voq/line_speed.h"
#include "voq_fixture.h"

namespace voqbrush {
namespace {

// Commands only, read by the interpreter's letter and number readers: 2,400 bytes, the last
// eight of them one number.
std::string commands_only() {
  std::string s = "I#";
  for (int i = 0; i < 398; ++i) s += "C>1,1:";
  return s + "C:1234567:";
}

struct LineCase {
  const char* name;
  std::string bytes;
  uint32_t bits_per_second;
  double min_seconds, max_seconds;  // machine time the replay takes
};

class LineSpeed : public VoqTest, public testing::WithParamInterface<LineCase> {};

TEST_P(LineSpeed, ReplayTakesTheLinesTime) {
  const LineCase& c = GetParam();
  line_speed_set(c.bits_per_second);
  load(c.bytes);
  uint64_t start = pc::machine_cycles();
  display_file();
  double seconds = static_cast<double>(pc::machine_cycles() - start) / pc::kPitHz;
  EXPECT_GE(seconds, c.min_seconds);
  EXPECT_LE(seconds, c.max_seconds);
}

const LineCase kLines[] = {
    {"TextAt2400", std::string(2400, 'x'), 2400, 10.0, 10.01},
    {"CommandsAt2400", commands_only(), 2400, 10.0, 10.01},
    {"TextAt57600", std::string(5760, 'x'), 57600, 1.0, 1.01},
    // Instant: only the key polls between the bytes let time pass.
    {"TextInstant", std::string(2400, 'x'), 0, 0.0, 0.5},
};

INSTANTIATE_TEST_SUITE_P(Replay, LineSpeed, testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace voqbrush
