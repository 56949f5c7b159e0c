#pragma once

namespace core {

/// The version of the programs, as the build names it ("1.0.0.1").
extern const char kVersion[];

}  // namespace core
