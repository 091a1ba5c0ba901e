// The window program's own options, answered on the terminal before any window or display is
// needed: --version and -h/--help. Everything else on the command line is left to Qt and to the
// window (a workbook to open).
#pragma once

#include <optional>

namespace certfill {

// The exit status when argv asks for the version or the usage (printed to stdout), otherwise
// nothing: the window starts.
std::optional<int> AnswerVersionOrHelp(int argc, const char* const* argv);

}  // namespace certfill
