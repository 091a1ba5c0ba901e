/*
 * Gives the test programs scratch folders, shell commands with captured output, whole-file reads
 * and writes, RTF escaping and a temporary fontconfig override. QpdfProblems builds on RunCommand
 * and ShellQuote. NoFontsConfig writes its configuration through WriteFile and changes
 * FONTCONFIG_FILE for the whole process until it is destroyed. Each instance puts back the value
 * it saw when it was made, so nested instances must end in reverse order.
 */
#include "tests/support/test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "text/code_page.h"

namespace certfill::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "certfill-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place in the string's buffer, so pattern then holds the created
  // path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Every call uses the error_code overloads, so the destructor never throws even if removal
  // fails.
  std::error_code ec;
  // Tests may make folders read-only; give permissions back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // Owner read, write and execute are added to every entry so remove_all can enter and delete
    // read-only folders.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  // Redirecting stderr into stdout puts both streams into output, in the order the command writes
  // them. If popen fails, the result keeps status -1 and empty output.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return result;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
    result.output.append(buf.data(), n);
  // The pipe is released first so the unique_ptr does not call pclose a second time. A command
  // ended by a signal reports status -1.
  int status = pclose(pipe.release());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // Each quote closes the quoted run, adds an escaped quote and reopens it, so it's becomes
    // 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string QpdfProblems(const fs::path& pdf) {
  CommandResult r = RunCommand("qpdf --check " + ShellQuote(pdf.string()));
  // A file counts as clean only when qpdf exits with 0 and prints no WARNING.
  if (r.status == 0 && r.output.find("WARNING") == std::string::npos) return "";
  // A failure with no output still returns text, so the result is empty only for a clean file.
  return r.output.empty() ? "qpdf could not run" : r.output;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

fs::path SourceDir() {
  // CERTFILL_SOURCE_DIR is a build-time macro with the source root.
  return CERTFILL_SOURCE_DIR;
}

std::string Rtf(std::string_view utf8) {
  std::string out;
  for (char16_t unit : text::Utf8ToUtf16(utf8)) {  // UTF-16 units, as \u wants them
    if (unit < 0x80) {
      out += static_cast<char>(unit);
    } else {
      out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
    }
  }
  return out;
}

NoFontsConfig::NoFontsConfig(const fs::path& dir) {
  WriteFile(dir / "fonts.conf", "<?xml version=\"1.0\"?><fontconfig><dir>" +
                                    (dir / "none").string() + "</dir><cachedir>" +
                                    (dir / "cache").string() + "</cachedir></fontconfig>");
  // The earlier value is saved only if it was set, so the destructor knows whether to restore it
  // or unset it.
  if (const char* before = getenv("FONTCONFIG_FILE")) {
    had_ = true;
    earlier_ = before;
  }
  setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
}

NoFontsConfig::~NoFontsConfig() {
  if (had_)
    setenv("FONTCONFIG_FILE", earlier_.c_str(), 1);
  else
    unsetenv("FONTCONFIG_FILE");
}

}  // namespace certfill::testing
