/*
 * Fills a list of workbooks in parallel, each in its own AppState, and returns one BatchResult per
 * workbook in the order of `books`. FillWorkbooks first marks any workbook whose output folder and
 * base name repeat an earlier one, so only the first is filled. A shared atomic index then hands
 * the rest to `jobs` workers: the calling thread plus `jobs - 1` jthreads. Each worker writes only
 * its own result slot and takes the mutex just to count and report progress. FillOne turns a
 * workbook's findings or exceptions into that slot's status and message.
 */
#include "app/batch.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "app/check.h"
#include "app/pages/manufacturers.h"
#include "app/pages/state.h"
#include "app/save.h"

namespace certfill {

namespace fs = std::filesystem;

namespace {

// `out`, when given, holds every workbook's files; otherwise the workbook's own folder is used,
// and "." stands in for a bare name such as "a.xlsx".
fs::path FolderFor(const fs::path& book, const std::optional<fs::path>& out) {
  if (out) return *out;
  return book.has_parent_path() ? book.parent_path() : fs::path(".");
}

// The same folder and name, however written.
fs::path SetKey(const fs::path& folder, const fs::path& book) {
  // weakly_canonical resolves "." and ".." and the existing parts of the path, so "./x" and "x"
  // give one key; absolute is the fallback if that fails.
  std::error_code ec;
  fs::path dir = fs::weakly_canonical(folder, ec);
  if (ec) dir = fs::absolute(folder, ec);
  return dir / WorkbookBaseName(book.string());
}

// Imports, checks and saves one workbook into `r`.
void FillOne(const fs::path& book, int profile, const std::optional<fs::path>& out,
             pdf::FontSource& fonts, unsigned save_threads, BatchResult& r) {
  // Exceptions from import or save stop only this workbook: ESaveError gives status 3, any other
  // gives status 1.
  try {
    AppState state;
    ImportWorkbook(state, book);
    SelectProfile(state.profile, profile);
    const fs::path folder = FolderFor(book, out);
    // Everything the save would stop at, at once, and then no file is touched.
    const std::vector<Finding> findings = CheckAndSave(state, folder, {}, &fonts, save_threads);
    // Errors become indented lines appended to the message, while warnings are kept one line each
    // whether or not the workbook was written.
    std::string errors;
    for (const Finding& f : findings) {
      if (f.level == Finding::kError)
        errors += "\n  " + FindingLine(f);
      else
        r.warnings.push_back(FindingLine(f));
    }
    if (HasErrors(findings)) {
      r.status = 1;
      r.error = FindingsSummary(findings) + " Файлы не созданы." + errors;
      return;
    }
    // `files` is filled only when no error was found, so a failed result keeps it empty.
    r.files = OutputFiles(folder, state.book_name);
  } catch (const ESaveError& e) {
    r.status = 3;
    r.error = e.what();
  } catch (const std::exception& e) {
    r.status = 1;
    r.error = e.what();
  }
}

}  // namespace

std::vector<BatchResult> FillWorkbooks(const std::vector<fs::path>& books, int profile,
                                       const std::optional<fs::path>& out, unsigned jobs,
                                       pdf::FontSource& fonts, const BatchProgress& progress) {
  const int total = static_cast<int>(books.size());
  std::vector<BatchResult> results(books.size());
  std::map<fs::path, size_t> first_with_name;
  for (size_t i = 0; i < books.size(); ++i) {
    results[i].book = books[i];
    // emplace keeps the first index for a key, so the later workbook gets status 1 and a non-empty
    // error, which later makes the worker skip it.
    auto [it, fresh] = first_with_name.emplace(SetKey(FolderFor(books[i], out), books[i]), i);
    if (!fresh) {
      results[i].status = 1;
      results[i].error = "её файлы совпали бы с файлами книги «" + books[it->second].string() +
                         "» в той же папке — книга пропущена; задайте другую папку (--out)";
    }
  }
  // hardware_concurrency may return 0, hence the floor of 1; the cap keeps idle threads away, so 8
  // cores and 3 books give 3 jobs.
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  jobs = std::min<unsigned>(jobs, std::max(1, total));
  // With a workbook per core, each save stays on its thread; with cores to spare, a save
  // builds its three files side by side.
  const unsigned save_threads = jobs > 1 || total > 1 ? 1 : 0;

  std::atomic<size_t> next{0};
  std::mutex mutex;
  int done = 0;
  auto work = [&] {
    // fetch_add gives each index to exactly one worker, and each result slot is written by that
    // worker alone.
    for (size_t i; (i = next.fetch_add(1)) < books.size();) {
      BatchResult& r = results[i];
      if (r.error.empty()) FillOne(books[i], profile, out, fonts, save_threads, r);
      std::lock_guard lock(mutex);
      ++done;
      if (progress) progress(done, total);
    }
  };
  std::vector<std::jthread> threads;
  // The calling thread is itself one job, so only `jobs - 1` threads are started; the jthreads
  // join when `threads` goes out of scope.
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
  work();
  return results;
}

}  // namespace certfill
