// The writes the driver hands to capture(), for the tests to compare.
#pragma once
#include <cstdint>
#include <vector>

#include "fm/adlib.h"

namespace drvtest {

struct Write {
  uint16_t reg;
  uint16_t value;
  bool operator==(const Write&) const = default;
};

// Every capture() since the last clear.
std::vector<Write>& recorded();

// A fresh machine (with or without a card) and a cold-started driver; recording cleared.
void fresh_driver(bool card = true);

}  // namespace drvtest
