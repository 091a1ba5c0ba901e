// What the window program settles before any window exists: --version and -h/--help, answered
// on the terminal; a session without a display, refused in Russian instead of Qt's English
// abort. Everything else on the command line is left to Qt and to the window (a workbook to
// open). Qt's own warnings (a missing runtime folder and the like) are not for the user and are
// kept off stderr unless QT_LOGGING_RULES asks for them.
#pragma once

#include <optional>

namespace certfill {

// The exit status when the program is done before the window (the answer or the refusal is
// printed), otherwise nothing: the window starts. Installs the filter of Qt's messages.
std::optional<int> AnswerWithoutWindow(int argc, const char* const* argv);

}  // namespace certfill
