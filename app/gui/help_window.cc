#include "app/gui/help_window.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/gui/form_style.h"
#include "app/gui/rtf_text.h"

#ifndef CERTFILL_DATADIR
#define CERTFILL_DATADIR "/usr/share/certfill"
#endif

namespace certfill {

namespace {

// The guide is a few dozen kilobytes; anything far larger is not our file.
constexpr std::uintmax_t kMaxHelpBytes = 4 * 1024 * 1024;

std::string Utf8(const std::filesystem::path& path) {
  return FromPath(path).toStdString();
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("О программе"));
  MakeFixedWindow(*this, 645, 315);
  setFont(FormFont(11));

  RichEdit1.setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1.setGeometry(8, 8, 619, 258);
  RichEdit1.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Read-only: typing into the guide would only confuse; the text can still be selected and
  // copied.
  RichEdit1.setReadOnly(true);
  RichEdit1.setOpenLinks(false);

  Button1.setObjectName(QStringLiteral("Button1"));
  Button1.setGeometry(552, 272, 75, 25);
  Button1.setText(QStringLiteral("OK"));
  connect(&Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  hide();
}

void TForm2::FormCreate(Dialogs& dialogs, const std::vector<std::filesystem::path>& candidates) {
  CentreOnScreen(*this);
  RichEdit1.clear();
  auto found = std::find_if(candidates.begin(), candidates.end(), [](const auto& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  });
  try {
    if (found == candidates.end()) {
      std::string where;
      for (const auto& path : candidates) where += "\n" + Utf8(path);
      throw std::runtime_error("Не найден файл справки help.rtf. Он искался здесь:" + where);
    }
    FillTextDocument(LoadHelpFile(*found), RichEdit1.font(), *RichEdit1.document());
    RichEdit1.moveCursor(QTextCursor::Start);  // open at the beginning of the guide
  } catch (const std::exception& e) {
    RichEdit1.clear();
    // Start-up's errors belong to the program: titled with the main window's caption.
    dialogs.ShowError(parentWidget() ? parentWidget() : this, QString::fromUtf8(e.what()));
  }
}

void TForm2::showEvent(QShowEvent* event) {
  // Centred again once the frame is known; later the window stays where the user put it.
  if (!shown_) CentreOnScreen(*this);
  shown_ = true;
  QWidget::showEvent(event);
}

void TForm2::Button1Click() {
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
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
  }
  return unique;
}

RtfDocument LoadHelpFile(const std::filesystem::path& file) {
  const std::string name = Utf8(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error("Файл справки " + name + " не найден или не является файлом");
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) throw std::runtime_error("Не удалось прочитать файл справки " + name);
  if (size > kMaxHelpBytes)
    throw std::runtime_error("Файл справки " + name + " слишком велик для справки");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("Не удалось открыть файл справки " + name + ": " +
                             std::strerror(errno));
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("Не удалось прочитать файл справки " + name);
  try {
    return ReadRtf(bytes);
  } catch (const ERtfError& e) {
    throw std::runtime_error("Не удалось загрузить справку из " + name + ": " + e.what());
  }
}

}  // namespace certfill
