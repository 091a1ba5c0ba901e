// What both programs answer before any work or window: their version, the window's help, and a
// session without a display; all of it in Russian, none of it from the libraries.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace certfill {
namespace {

using testing::RunCommand;
using testing::ShellQuote;

// No display and no Qt platform: the window could not open even if the program tried.
std::string Headless(const char* program, const std::string& args) {
  return "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + ShellQuote(program) + " " + args;
}

TEST(Version, BothProgramsNameTheProjectVersion) {
  auto r = RunCommand(Headless(CERTFILL_BIN, "--version"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "certfill " CERTFILL_VERSION "\n");
#ifdef CERTFILL_GUI_BIN
  r = RunCommand(Headless(CERTFILL_GUI_BIN, "--version"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "certfill-gui " CERTFILL_VERSION "\n");
  r = RunCommand(Headless(CERTFILL_GUI_BIN, "книга.xlsx --version"));
  EXPECT_EQ(r.output, "certfill-gui " CERTFILL_VERSION "\n");
#endif
}

#ifdef CERTFILL_GUI_BIN
TEST(Version, WindowHelpAndMissingDisplayAreAnsweredInRussian) {
  for (const char* flag : {"--help", "-h"}) {
    auto r = RunCommand(Headless(CERTFILL_GUI_BIN, flag));
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(r.output.rfind("Запуск: certfill-gui [КНИГА]\n", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("--version"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("не найден"), std::string::npos) << r.output;
  }
  // Without a display Qt would abort in English; the program says what is missing instead.
  auto r = RunCommand(Headless(CERTFILL_GUI_BIN, "книга.xlsx"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output.rfind("certfill-gui: нет графического экрана", 0), 0u) << r.output;
  EXPECT_EQ(r.output.find("qt."), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Qt"), std::string::npos) << r.output;
}
#endif

}  // namespace
}  // namespace certfill
