// The writes the driver hands to its capture hook, for the tests to compare.
#pragma once
#include <cstdint>
#include <vector>

#include "fm/adlib.h"

namespace drvtest {

using namespace fm;

struct Write {
  uint16_t reg;
  uint16_t value;
  bool operator==(const Write&) const = default;
};

// Every write the driver made since the last clear.
std::vector<Write>& recorded();

// A fresh machine (with or without a card) and a cold-started driver; recording cleared.
void fresh_driver(bool card = true);

}  // namespace drvtest
