/*
 * Builds and fills the help window. The constructor places the text view and «OK» at fixed
 * positions and leaves the window hidden. LoadGuide renders the first candidate that exists, and
 * showEvent centres the window only when it is first shown. LoadHelpFile checks, reads and parses
 * a file, turning each failure into a runtime_error with a Russian message, which LoadGuide passes
 * to dialogs.ShowError. HelpFileCandidates gives the search order with duplicates removed.
 */
#include "app/gui/help_window.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/gui/rtf_text.h"
#include "app/gui/window_style.h"

#ifndef CERTFILL_DATADIR
// Used when the build names no data folder.
#define CERTFILL_DATADIR "/usr/share/certfill"
#endif

namespace certfill {

namespace {

// The guide is a few dozen kilobytes; anything far larger is not our file.
constexpr std::uintmax_t kMaxHelpBytes = 4 * 1024 * 1024;

std::string Utf8(const std::filesystem::path& path) {
  // File names in messages go through FromPath, so they read as UTF-8.
  return FromPath(path).toStdString();
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("О программе"));
  MakeFixedWindow(*this, 645, 315);
  setFont(WindowFont(11));

  Guide.setObjectName(QStringLiteral("Guide"));
  Guide.setGeometry(8, 8, 619, 258);
  Guide.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Read-only: typing into the guide would only confuse; the text can still be selected and
  // copied.
  Guide.setReadOnly(true);
  // Clicking a link does not replace the guide with the link's target.
  Guide.setOpenLinks(false);

  OkButton.setObjectName(QStringLiteral("OkButton"));
  OkButton.setGeometry(552, 272, 75, 25);
  OkButton.setText(QStringLiteral("OK"));
  connect(&OkButton, &QPushButton::clicked, this, &HelpWindow::CloseGuide);
  hide();
}

void HelpWindow::LoadGuide(Dialogs& dialogs, const std::vector<std::filesystem::path>& candidates) {
  CentreOnScreen(*this);
  // Cleared first so a second load never keeps the earlier text.
  Guide.clear();
  auto found = std::find_if(candidates.begin(), candidates.end(), [](const auto& path) {
    std::error_code ec;
    // The error_code form makes an inaccessible location count as absent instead of throwing.
    return std::filesystem::exists(path, ec);
  });
  try {
    if (found == candidates.end()) {
      std::string where;
      for (const auto& path : candidates) where += "\n" + Utf8(path);
      throw std::runtime_error("Не найден файл справки help.rtf. Он искался здесь:" + where);
    }
    FillTextDocument(LoadHelpFile(*found), Guide.font(), *Guide.document());
    Guide.moveCursor(QTextCursor::Start);  // open at the beginning of the guide
  } catch (const std::exception& e) {
    // Whatever was rendered before the failure is dropped.
    Guide.clear();
    // Start-up's errors belong to the program: titled with the main window's caption.
    dialogs.ShowError(parentWidget() ? parentWidget() : this, QString::fromUtf8(e.what()));
  }
}

void HelpWindow::showEvent(QShowEvent* event) {
  // Centred again once the frame is known; later the window stays where the user put it.
  if (!shown_) CentreOnScreen(*this);
  shown_ = true;
  QWidget::showEvent(event);
}

void HelpWindow::CloseGuide() {
  close();
}

std::vector<std::filesystem::path> HelpFileCandidates() {
  std::filesystem::path exe_dir = ToPath(QCoreApplication::applicationDirPath());
  std::vector<std::filesystem::path> paths = {
      exe_dir / "help.rtf",
      (exe_dir / ".." / "share" / "certfill" / "help.rtf").lexically_normal(),
      std::filesystem::path(CERTFILL_DATADIR) / "help.rtf",
  };
  std::vector<std::filesystem::path> unique;
  for (auto& p : paths) {
    // Paths are compared as written, which is why the second entry is normalised. With the program
    // in /usr/bin it becomes /usr/share/certfill/help.rtf, the same as the default data folder, so
    // it appears once.
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
  }
  return unique;
}

RtfDocument LoadHelpFile(const std::filesystem::path& file) {
  const std::string name = Utf8(file);
  std::error_code ec;
  // Both a missing file and a folder fail here; the error_code keeps the call from throwing.
  if (!std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error("Файл справки " + name + " не найден или не является файлом");
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) throw std::runtime_error("Не удалось прочитать файл справки " + name);
  // 4 MiB is 4194304 bytes.
  if (size > kMaxHelpBytes)
    throw std::runtime_error("Файл справки " + name + " слишком велик для справки");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // errno still holds the reason the open failed.
    throw std::runtime_error("Не удалось открыть файл справки " + name + ": " +
                             std::strerror(errno));
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A read error partway through is caught here rather than a truncated guide being parsed.
  if (in.bad()) throw std::runtime_error("Не удалось прочитать файл справки " + name);
  try {
    return ReadRtf(bytes);
  } catch (const ERtfError& e) {
    // The parser's error is thrown again with the file's name, so the message says which file
    // failed.
    throw std::runtime_error("Не удалось загрузить справку из " + name + ": " + e.what());
  }
}

}  // namespace certfill
