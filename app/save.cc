#include "app/save.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/pages/certificate_pages.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/pages/pupil_choice.h"
#include "app/workbook/cells.h"
#include "pdf/atomic_file.h"
#include "pdf/errors.h"
#include "pdf/font/font_source.h"

namespace certfill {

namespace fs = std::filesystem;

std::array<fs::path, 3> OutputFiles(const fs::path& folder, const std::string& Fname) {
  std::array<fs::path, 3> files;
  for (size_t i = 0; i < files.size(); ++i) files[i] = folder / (Fname + kOutputSuffixes[i]);
  return files;
}

std::string EarlierSetNote(const fs::path& folder, const std::string& Fname) {
  std::string names;
  std::error_code ec;
  for (const fs::path& file : OutputFiles(folder, Fname)) {
    if (!fs::is_regular_file(file, ec)) continue;
    names += (names.empty() ? "«" : ", «") + file.filename().string() + "»";
  }
  if (names.empty()) return {};
  return (names.find(',') == std::string::npos ? "Прежний файл " : "Прежние файлы ") + names +
         (names.find(',') == std::string::npos ? " не изменён." : " не изменены.");
}

namespace {

constexpr size_t kNameMax = 255;  // bytes of one file name

// What keeps a file from being written, as far as the folder tells.
std::string WhyNotWritten(const fs::path& file) {
  std::error_code ec;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (file.filename().native().size() > kNameMax)
    return "имя файла длиннее " + std::to_string(kNameMax) + " байт — сократите имя книги";
  if (!fs::exists(folder, ec)) return "папки «" + folder.string() + "» нет";
  if (!fs::is_directory(folder, ec)) return "«" + folder.string() + "» — не папка";
  if (fs::is_directory(file, ec)) return "на месте файла находится папка с тем же именем";
  if (access(folder.c_str(), W_OK) != 0) return "нет прав на запись в папку";
  const fs::space_info space = fs::space(folder, ec);
  if (!ec && space.available < (1u << 20)) return "на диске нет места";
  return "файл занят другой программой или диск недоступен";
}

[[noreturn]] void CannotWrite(const fs::path& target, const std::string& Fname) {
  std::string message =
      "Не удалось записать файл «" + target.string() + "»: " + WhyNotWritten(target) + ".";
  const std::string note = EarlierSetNote(target.parent_path(), Fname);
  throw ESaveError(note.empty() ? message : message + " " + note);
}

using Builder = void (*)(AppState&, CertificateDocument&, const PageProgress&, const Findings&);
constexpr Builder kBuilders[] = {BuildTitul, BuildBlank1, BuildBlank2};

// Titles list the pupils of sheet 1, both blank pages those of sheet 2.
void RequirePupils(const AppState& state, int file) {
  const int sheet = file == 0 ? cells::kMarksSheet : cells::kListSheet;
  if (PupilRows(state, sheet).empty())
    throw ENoPupils("Лист " + std::to_string(sheet + 1) + ": нет ни одного ученика " +
                    (state.chosen_rows.empty()
                         ? "(в столбце " + ColumnName(cells::kSurname) + " строк " +
                               std::to_string(cells::kFirstPupilRow + 1) + "–" +
                               std::to_string(cells::kLastPupilRow + 1) + " нет фамилий)"
                         : "в выбранных строках " + RowListText(state.chosen_rows)) +
                    " — файл «" + OutputName(state) + kOutputSuffixes[file] + "» не создан.");
}

void RequireShortNames(const std::array<fs::path, 3>& targets, const std::string& Fname) {
  for (const fs::path& target : targets)
    if (target.filename().native().size() > kNameMax) CannotWrite(target, Fname);
}

// Makes the document of `file`, draws its pages and writes it whole into a temporary file
// beside its target, closed and ready to be renamed.
std::unique_ptr<pdf::TAtomicFile> Write(AppState& state, const fs::path& folder, int file,
                                        pdf::FontSource& fonts, const PageProgress& progress) {
  const fs::path target = OutputFiles(folder, OutputName(state))[file];
  PdfCertificateDocument doc(&fonts);
  kBuilders[file](state, doc, progress, Findings());
  try {
    auto out = std::make_unique<pdf::TAtomicFile>(target);
    doc.WriteTo(*out);
    out->Close();
    return out;
  } catch (const pdf::EPdfStreamError&) {
    CannotWrite(target, OutputName(state));
  }
}

void Commit(const std::vector<pdf::TAtomicFile*>& files, const std::string& Fname) {
  try {
    pdf::TAtomicFile::CommitAll(files);
  } catch (const pdf::EPdfReplaceError& e) {
    CannotWrite(e.target(), Fname);
  } catch (const pdf::EPdfStreamError&) {
    CannotWrite(files.front()->Target(), Fname);
  }
}

void Create(AppState& state, const fs::path& Value, int file, pdf::FontSource& fonts,
            const PageProgress& progress) {
  RequirePupils(state, file);
  RequireShortNames(OutputFiles(Value, OutputName(state)), OutputName(state));
  auto out = Write(state, Value, file, fonts, progress);
  Commit({out.get()}, OutputName(state));
}

}  // namespace

void CreateTitul(AppState& state, const fs::path& Value, pdf::FontSource& fonts,
                 const PageProgress& progress) {
  Create(state, Value, 0, fonts, progress);
}

void CreateBlank1(AppState& state, const fs::path& Value, pdf::FontSource& fonts,
                  const PageProgress& progress) {
  Create(state, Value, 1, fonts, progress);
}

void CreateBlank2(AppState& state, const fs::path& Value, pdf::FontSource& fonts,
                  const PageProgress& progress) {
  Create(state, Value, 2, fonts, progress);
}

namespace {

// The progress of the files built on other threads, handed to the calling thread, which alone
// calls the caller's progress: in file order, as a save on one thread reports it.
struct Relay {
  std::mutex mutex;
  std::condition_variable changed;
  std::array<std::pair<int, int>, 3> pages{};  // (done, total) per file
  std::array<bool, 3> finished{};
  std::array<std::exception_ptr, 3> errors;

  void Report(int file, int done, int total) {
    std::lock_guard lock(mutex);
    pages[file] = {done, total};
    changed.notify_one();
  }
  void Finish(int file, std::exception_ptr error) {
    std::lock_guard lock(mutex);
    finished[file] = true;
    errors[file] = std::move(error);
    changed.notify_one();
  }
};

}  // namespace

void SaveCertificates(AppState& state, const fs::path& folder, const SaveProgress& progress,
                      pdf::FontSource* fonts, unsigned threads) {
  for (int i = 0; i < 3; ++i) RequirePupils(state, i);
  RequireShortNames(OutputFiles(folder, OutputName(state)), OutputName(state));
  // The three files measure and write with the same faces.
  std::optional<pdf::FontSource> own;
  fonts = PageFonts(fonts, own);
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  std::array<std::unique_ptr<pdf::TAtomicFile>, 3> files;
  auto report = [&](int file) {
    return [&progress, file](int done, int total) {
      if (progress) progress(file, done, total);
    };
  };

  if (threads < 2) {
    for (int i = 0; i < 3; ++i) files[i] = Write(state, folder, i, *fonts, report(i));
  } else {
    // The title page here, the blank pages beside it, each with a copy of the state (the
    // generators keep their place on the page in it).
    Relay relay;
    std::array<std::optional<AppState>, 3> copies;
    copies[1].emplace(state);
    copies[2].emplace(state);
    std::vector<std::jthread> workers;
    auto work = [&](int i, AppState& own_state, PageProgress pages) {
      std::exception_ptr error;
      try {
        files[i] = Write(own_state, folder, i, *fonts, pages);
      } catch (...) {
        error = std::current_exception();
      }
      relay.Finish(i, std::move(error));
    };
    for (int i : {1, 2})
      workers.emplace_back(work, i, std::ref(*copies[i]),
                           [&relay, i](int done, int total) { relay.Report(i, done, total); });
    std::array<int, 3> shown{-1, -1, -1};
    auto show = [&](std::unique_lock<std::mutex>& lock, int i) {
      const auto [done, total] = relay.pages[i];
      if (done == shown[i]) return;
      shown[i] = done;
      if (!progress || total == 0) return;
      lock.unlock();
      progress(i, done, total);
      lock.lock();
    };
    work(0, state, [&](int done, int total) {
      if (progress) progress(0, done, total);
    });
    std::unique_lock lock(relay.mutex);
    for (int i : {1, 2}) {
      for (;;) {
        show(lock, i);
        if (relay.finished[i] && shown[i] == relay.pages[i].first) break;
        if (!relay.finished[i]) relay.changed.wait(lock);
      }
    }
    lock.unlock();
    workers.clear();
    for (const auto& error : relay.errors)
      if (error) std::rethrow_exception(error);
  }
  Commit({files[0].get(), files[1].get(), files[2].get()}, OutputName(state));
}

}  // namespace certfill
