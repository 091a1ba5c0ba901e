// Helpers shared by the test programs: scratch folders and running outside tools
// (qpdf, pdftotext, zbarimg) on files the tests write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace certfill::testing {

// A fresh folder under the system temp dir, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int status = -1;     // exit status, or -1 when the command could not run
  std::string output;  // stdout and stderr together
};

// Runs a shell command line and captures what it prints.
CommandResult RunCommand(const std::string& command);

// Single-quotes a string for the shell.
std::string ShellQuote(const std::string& s);

// Runs `qpdf --check` on a file; empty when the file is clean (no errors, no warnings),
// otherwise qpdf's report.
std::string QpdfProblems(const std::filesystem::path& pdf);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The source tree's root (for bundled data such as examples/).
std::filesystem::path SourceDir();

// While it lives, fontconfig reads a configuration whose only font folder under `dir` is
// empty, so no face serves Times New Roman; the earlier FONTCONFIG_FILE comes back after it.
class NoFontsConfig {
 public:
  explicit NoFontsConfig(const std::filesystem::path& dir);
  ~NoFontsConfig();
  NoFontsConfig(const NoFontsConfig&) = delete;
  NoFontsConfig& operator=(const NoFontsConfig&) = delete;

 private:
  bool had_ = false;
  std::string earlier_;
};

// RTF for a UTF-8 text: every non-ASCII character becomes \uN? (RTF sources are 7-bit).
std::string Rtf(std::string_view utf8);

}  // namespace certfill::testing
