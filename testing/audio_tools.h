#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// Runs one of the machine's audio tools (program an absolute path such as
/// /usr/bin/sox) with args, in which files are named by local paths; its output
/// is not shown. true when the tool ran and ended with success. On Windows the
/// tools are the host's, reached under Wine; elsewhere there are none (false).
bool runAudioTool(const std::string& program, const std::vector<std::string>& args);

}  // namespace testing_support
