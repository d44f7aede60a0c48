#include "recorded.h"

#include "platform/machine/machine.h"

namespace drvtest {

std::vector<Write>& recorded() {
  static std::vector<Write> writes;
  return writes;
}

// The capture hook of this build: keep the write.
void capture(uint16_t adr, uint16_t d) { recorded().push_back({adr, d}); }

void fresh_driver(bool card) {
  pc::MachineConfig config;
  config.fm_card = card;
  pc::machine_reset(config);
  SoundColdInit(0x388);
  recorded().clear();
}

}  // namespace drvtest
