// The host back ends there are (host.cpp chooses one).
#pragma once
#include <memory>

#include "platform/host/host.h"

namespace pc {

std::unique_ptr<HostBackend> make_headless_backend();
std::unique_ptr<HostBackend> make_window_backend();
std::unique_ptr<HostBackend> make_web_backend();

}  // namespace pc
