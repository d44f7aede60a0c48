#include "recorded.h"

#include "platform/machine/machine.h"

namespace drvtest {

std::vector<Write>& recorded() {
  static std::vector<Write> writes;
  return writes;
}

// The capture hook of this test program: keep the write.
static void keep(uint16_t adr, uint16_t d) { recorded().push_back({adr, d}); }
// Every driver write of the test program is recorded, from its start.
static const bool keeping = (set_capture(keep), true);

void fresh_driver(bool card) {
  pc::MachineConfig config;
  config.fm_card = card;
  pc::machine_reset(config);
  (void)keeping;
  SoundColdInit(0x388);
  recorded().clear();
}

}  // namespace drvtest
