#pragma once

#include "core/message_box.h"

namespace shell {

/// The generator's message boxes on this kind of desktop: modal boxes on
/// Windows, lines on standard error without a desktop. Lives as long as the
/// process.
core::MessageBox& generatorMessageBox();

}  // namespace shell
