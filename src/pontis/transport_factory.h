#pragma once

#include "pontis/link/pontis_config.h"
#include "pontis/link/transport.h"

#include <memory>

namespace orvo {

// Opens the transport that a configuration names; null with *error set when
// it cannot be opened.
std::unique_ptr<Transport> makeTransport(const PontisConfig& config, const LinkSettings& settings,
                                         QString* error);

} // namespace orvo
