#include "app/save.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "app/check.h"
#include "app/import_check.h"
#include "app/pages/certificate_pages.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/pages/pupil_choice.h"
#include "app/workbook/cells.h"
#include "file/atomic_file.h"
#include "pdf/byte_stream.h"
#include "pdf/errors.h"
#include "pdf/font/font_source.h"

namespace certfill {

namespace fs = std::filesystem;

std::array<fs::path, 3> OutputFiles(const fs::path& folder, const std::string& book_name) {
  std::array<fs::path, 3> files;
  for (size_t i = 0; i < files.size(); ++i) files[i] = folder / (book_name + kOutputSuffixes[i]);
  return files;
}

std::string EarlierSetNote(const fs::path& folder, const std::string& book_name) {
  std::string names;
  std::error_code ec;
  for (const fs::path& file : OutputFiles(folder, book_name)) {
    if (!fs::is_regular_file(file, ec)) continue;
    names += (names.empty() ? "«" : ", «") + file.filename().string() + "»";
  }
  if (names.empty()) return {};
  return (names.find(',') == std::string::npos ? "Прежний файл " : "Прежние файлы ") + names +
         (names.find(',') == std::string::npos ? " не изменён." : " не изменены.");
}

namespace {

[[noreturn]] void CannotWrite(const fs::path& target, const std::string& book_name) {
  // The output's name is the workbook's: that is the name to shorten.
  const bool too_long = target.filename().native().size() > kFileNameMax;
  std::string message = "Не удалось записать файл «" + target.string() + "»: " +
                        (too_long ? "имя файла длиннее " + std::to_string(kFileNameMax) +
                                        " байт — сократите имя книги"
                                  : WhyNotWritable(target)) +
                        ".";
  const std::string note = EarlierSetNote(target.parent_path(), book_name);
  throw ESaveError(note.empty() ? message : message + " " + note);
}

using Builder = int (*)(const AppState&, CertificateDocument&, const PageProgress&,
                        const Findings&);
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

void RequireShortNames(const std::array<fs::path, 3>& targets, const std::string& book_name) {
  for (const fs::path& target : targets)
    if (target.filename().native().size() > kFileNameMax) CannotWrite(target, book_name);
}

// Makes the document of `file` and draws its pages into a temporary file beside its target,
// reporting to `report`; then, unless `spoiled` says the set will not be kept, completes the
// file and closes it, ready to be renamed (else returns null and the temporary file goes).
std::unique_ptr<AtomicFile> Write(const AppState& state, const fs::path& folder, int file,
                                        pdf::FontSource& fonts, const PageProgress& progress,
                                        const Findings& report = {},
                                        const std::function<bool()>& spoiled = {}) {
  const fs::path target = OutputFiles(folder, OutputName(state))[file];
  try {
    // Each page goes into the file as soon as it is drawn.
    auto out = std::make_unique<AtomicFile>(target);
    pdf::TFileByteStream stream(*out);
    PdfCertificateDocument doc(&fonts);
    doc.WriteAsDrawn(stream);
    kBuilders[file](state, doc, progress, report);
    if (spoiled && spoiled()) return nullptr;
    doc.WriteTo(stream);
    out->Close();
    return out;
  } catch (const pdf::EPdfStreamError&) {
    CannotWrite(target, OutputName(state));
  } catch (const EFileError&) {
    CannotWrite(target, OutputName(state));
  }
}

void Commit(const std::vector<AtomicFile*>& files, const std::string& book_name) {
  try {
    AtomicFile::CommitAll(files);
  } catch (const EReplaceError& e) {
    CannotWrite(e.target(), book_name);
  } catch (const EFileError&) {
    CannotWrite(files.front()->Target(), book_name);
  }
}

void Create(AppState& state, const fs::path& folder, int file, pdf::FontSource& fonts,
            const PageProgress& progress) {
  RequirePupils(state, file);
  RequireShortNames(OutputFiles(folder, OutputName(state)), OutputName(state));
  auto out = Write(state, folder, file, fonts, progress);
  Commit({out.get()}, OutputName(state));
}

}  // namespace

void CreateTitul(AppState& state, const fs::path& folder, pdf::FontSource& fonts,
                 const PageProgress& progress) {
  Create(state, folder, 0, fonts, progress);
}

void CreateBlank1(AppState& state, const fs::path& folder, pdf::FontSource& fonts,
                  const PageProgress& progress) {
  Create(state, folder, 1, fonts, progress);
}

void CreateBlank2(AppState& state, const fs::path& folder, pdf::FontSource& fonts,
                  const PageProgress& progress) {
  Create(state, folder, 2, fonts, progress);
}

namespace {

// The process's font source (ProcessFonts). Initialised at compile time, these outlive the
// spare thread below (a function's static, made later), whose last task may still use them
// while the program ends.
std::mutex g_fonts_mutex;
std::unique_ptr<pdf::FontSource> g_fonts;

}  // namespace

pdf::FontSource& ProcessFonts() {
  std::lock_guard lock(g_fonts_mutex);
  if (!g_fonts) {
    std::unique_ptr<pdf::FontSource> made;
    try {
      made = std::make_unique<pdf::FontSource>();
    } catch (const pdf::EFontNotFound&) {
    }
    RequirePageFace(made.get());
    made->InstalledFamilies();  // every document asks for the list
    g_fonts = std::move(made);
  }
  return *g_fonts;
}

pdf::FontSource* PageFontSource(pdf::FontSource* given) {
  if (!given) return &ProcessFonts();
  RequirePageFace(given);
  return given;
}

namespace {

// The second thread of the saves, kept for the life of the process: it runs what it is given,
// in turn. A core that has been idle can take milliseconds to start a new thread; this one is
// started once, early (the command line reads the workbook on it), and goes from that straight
// into the save.
class SpareThread {
 public:
  bool IsCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
  ~SpareThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
  }
  void Post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();  // tasks keep their errors to themselves
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::jthread thread_{[this] { Loop(); }};  // last: starts when the rest is ready
};

SpareThread& Spare() {
  static SpareThread spare;
  return spare;
}

}  // namespace

void RunOnSaveThread(std::function<void()> task) {
  Spare().Post(std::move(task));
}

namespace {

// Builds and writes one file; runs on any thread.
using FileWork =
    std::function<std::unique_ptr<AtomicFile>(int file, const PageProgress& progress)>;

// The progress of the files built side by side, handed to the calling thread, which alone
// calls the caller's progress: in file order, as a save on one thread reports it.
class Relay {
 public:
  explicit Relay(const SaveProgress& progress) : progress_(progress) {}

  void Report(int file, int done, int total) {
    std::lock_guard lock(mutex_);
    pages_[file] = {done, total};
    changed_.notify_one();
  }
  void Finish(int file) {
    std::lock_guard lock(mutex_);
    finished_[file] = true;
    changed_.notify_one();
  }
  // On the calling thread: passes on, in file order, what the files have reached; with
  // `wait`, until every file is finished.
  void Show(bool wait) {
    std::unique_lock lock(mutex_);
    while (next_ < 3) {
      const auto [done, total] = pages_[next_];
      if (done != shown_[next_]) {
        shown_[next_] = done;
        if (progress_ && total != 0) {
          lock.unlock();
          progress_(next_, done, total);
          lock.lock();
        }
      } else if (finished_[next_]) {
        ++next_;
      } else if (wait) {
        changed_.wait(lock);
      } else {
        return;
      }
    }
  }

 private:
  const SaveProgress& progress_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<std::pair<int, int>, 3> pages_{};  // (done, total) per file
  std::array<bool, 3> finished_{};
  std::array<int, 3> shown_{-1, -1, -1};
  int next_ = 0;  // the first file not yet finished and shown
};

// Runs `work` for the three files, on the calling thread and up to `threads` - 1 more, and
// returns their temporary files; the first file's error, if any, is thrown once all stopped.
std::array<std::unique_ptr<AtomicFile>, 3> BuildFiles(const SaveProgress& progress,
                                                            unsigned threads,
                                                            const FileWork& work) {
  std::array<std::unique_ptr<AtomicFile>, 3> files;
  if (threads == 0) threads = std::thread::hardware_concurrency();
  threads = std::min(threads, 3u);
  if (threads < 2) {
    for (int i = 0; i < 3; ++i)
      files[i] = work(i, [&progress, i](int done, int total) {
        if (progress) progress(i, done, total);
      });
    return files;
  }
  // The longest first: the title page with its QR codes, then blank page 2 with the marks.
  constexpr std::array<int, 3> kOrder = {0, 2, 1};
  std::atomic<size_t> next{0};
  std::array<std::exception_ptr, 3> errors;
  Relay relay(progress);
  auto take_files = [&](bool calling_thread) {
    for (size_t k; (k = next.fetch_add(1)) < kOrder.size();) {
      const int i = kOrder[k];
      try {
        const PageProgress pages = [&relay, i, calling_thread](int done, int total) {
          relay.Report(i, done, total);
          if (calling_thread) relay.Show(false);
        };
        files[i] = work(i, pages);
      } catch (...) {
        errors[i] = std::current_exception();
      }
      relay.Finish(i);
    }
  };
  {
    // The spare thread and, for a third file at once, one made for this save (a save running
    // on the spare thread itself makes its own).
    const bool spare = !Spare().IsCurrent();
    std::latch spare_done(spare ? 1 : 0);
    if (spare) {
      Spare().Post([&] {
        take_files(false);
        spare_done.count_down();
      });
    }
    const struct Join {
      std::latch& done;
      ~Join() { done.wait(); }
    } join{spare_done};
    std::vector<std::jthread> helpers;
    for (unsigned t = spare ? 2 : 1; t < threads; ++t) helpers.emplace_back(take_files, false);
    take_files(true);
    relay.Show(true);
  }
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
  return files;
}

}  // namespace

void SaveCertificates(AppState& state, const fs::path& folder, const SaveProgress& progress,
                      pdf::FontSource* fonts, unsigned threads) {
  for (int i = 0; i < 3; ++i) RequirePupils(state, i);
  RequireShortNames(OutputFiles(folder, OutputName(state)), OutputName(state));
  // The three files measure and write with the same faces.
  fonts = PageFontSource(fonts);
  auto files = BuildFiles(progress, threads, [&](int file, const PageProgress& pages) {
    return Write(state, folder, file, *fonts, pages);
  });
  Commit({files[0].get(), files[1].get(), files[2].get()}, OutputName(state));
}

std::vector<Finding> CheckAndSave(AppState& state, const fs::path& folder,
                                  const SaveProgress& progress, pdf::FontSource* fonts,
                                  unsigned threads) {
  RequireShortNames(OutputFiles(folder, OutputName(state)), OutputName(state));
  fonts = PageFontSource(fonts);
  std::vector<Finding> findings;
  const Findings report(findings);
  CheckWholeWorkbook(state, report);
  if (HasCutPrintedCell(state)) {
    // As in the check: a text no blank holds is not laid out, its error says what to do.
    SortFindings(findings);
    return findings;
  }

  if (!state.chosen_rows.empty()) {
    // A reprint: every pupil checked, the chosen ones written; only their errors and those of
    // the data every page uses stop it.
    std::vector<Finding> pages;
    CheckPages(state, *fonts, Findings(pages));
    DropFindingsOfMovedSheets(state.tables, pages);
    for (Finding& f : pages) report.Add(std::move(f));
    for (int sheet : {cells::kMarksSheet, cells::kListSheet}) {
      if (PupilRows(state, sheet).empty())
        report.Error<ENoPupils>(
            sheet, state.chosen_rows.front(), cells::kSurname,
            "в выбранных строках " + RowListText(state.chosen_rows) +
                " на этом листе нет ни одного ученика, и файл" +
                (sheet == cells::kMarksSheet ? " титульных листов" : "ы страниц бланка") +
                " не создать. Впишите ученика в столбец B или выберите и другие строки");
    }
    SortFindings(findings);
    ScopeToChosenRows(state.chosen_rows, findings);
    if (!HasErrors(findings)) SaveCertificates(state, folder, progress, fonts, threads);
    return findings;
  }

  // Each file collects its own findings; a file is written only while no error is known.
  std::atomic<bool> spoiled = HasErrors(findings);
  std::array<std::vector<Finding>, 3> pages;
  auto files = BuildFiles(progress, threads, [&](int file, const PageProgress& pupils) {
    return Write(state, folder, file, *fonts, pupils, Findings(pages[file]), [&] {
      if (HasErrors(pages[file])) spoiled = true;
      return spoiled.load();
    });
  });
  for (auto& list : pages) {
    DropFindingsOfMovedSheets(state.tables, list);
    for (Finding& f : list) report.Add(std::move(f));
  }
  SortFindings(findings);
  if (!HasErrors(findings))
    Commit({files[0].get(), files[1].get(), files[2].get()}, OutputName(state));
  return findings;
}

}  // namespace certfill
