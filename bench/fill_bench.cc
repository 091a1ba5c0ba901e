// The whole job of the office: a workbook of 40 pupils imported and written as the three files.
// The peer for the import is the Python workbook reader a scripter would reach for
// (openpyxl, through `python3 bench/openpyxl_peer.py`), timed by BM_ImportPeer.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pages/manufacturers.h"
#include "app/save.h"
#include "app/workbook/cells.h"
#include "app/workbook/template_writer.h"
#include "app/workbook/workbook_import.h"
#include "pdf/font/font_source.h"

namespace {

namespace fs = std::filesystem;

// Every cell the import reads holds a number under one of a dozen number formats.
void WriteFormattedBook(const fs::path& file) {
  const char* const codes[] = {"0.00",      "#,##0",    "0%",     "00 0000000",
                               "dd.mm.yyyy", "hh:mm",    "0.0E+00", "\"№ \"0",
                               "[h]:mm",    "#,##0.00\\ \"₽\"", "0;(0)", "General"};
  lxw_workbook* book = workbook_new(file.c_str());
  std::vector<lxw_format*> formats;
  for (const char* code : codes) {
    formats.push_back(workbook_add_format(book));
    format_set_num_format(formats.back(), code);
  }
  for (const certfill::cells::Rect rect : certfill::cells::kReadRects) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < rect.rows; ++r)
      for (int c = 0; c < rect.columns; ++c)
        worksheet_write_number(sheet, r, c, r * 100 + c + 0.25, formats[(r + c) % formats.size()]);
  }
  workbook_close(book);
}

struct Workspace {
  fs::path dir;
  fs::path book;
  fs::path formatted;
  Workspace() {
    dir = fs::temp_directory_path() / ("certfill-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    book = dir / "class40.xlsx";
    certfill::WriteTemplateWorkbook(book, 40);
    formatted = dir / "formatted.xlsx";
    WriteFormattedBook(formatted);
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Workspace& Space() {
  static Workspace space;
  return space;
}

void BM_Import(benchmark::State& state) {
  for (auto _ : state) {
    certfill::AppState app;
    certfill::ImportWorkbook(app, Space().book);
    benchmark::DoNotOptimize(app.pupil_count);
  }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

// The same number of cells, each a number shown through its format.
void BM_ImportFormatted(benchmark::State& state) {
  for (auto _ : state) {
    certfill::AppState app;
    certfill::ImportWorkbook(app, Space().formatted);
    benchmark::DoNotOptimize(app.pupil_count);
  }
}
BENCHMARK(BM_ImportFormatted)->Unit(benchmark::kMillisecond);

// The whole fill as the command line does it, with fontconfig set up and the faces loaded anew.
void BM_Fill(benchmark::State& state) {
  for (auto _ : state) {
    certfill::pdf::FontSource fonts;
    certfill::AppState app;
    certfill::ImportWorkbook(app, Space().book);
    certfill::SelectProfile(app.profile, 0);
    certfill::CheckAndSave(app, Space().dir, {}, &fonts);
  }
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);

// A second save of the window: the faces were found and loaded by the first (the workbook is
// read again, as it is in the same benchmark of earlier builds).
void BM_FillAgain(benchmark::State& state) {
  certfill::ProcessFonts();
  for (auto _ : state) {
    certfill::AppState app;
    certfill::ImportWorkbook(app, Space().book);
    certfill::SelectProfile(app.profile, 0);
    certfill::CheckAndSave(app, Space().dir);
  }
}
BENCHMARK(BM_FillAgain)->Unit(benchmark::kMillisecond);

// The same cells read by openpyxl, started as one process per run (its start-up included).
void BM_ImportPeer(benchmark::State& state) {
  const std::string command = "/usr/bin/python3 " + std::string(CERTFILL_BENCH_DIR) +
                              "/openpyxl_peer.py '" + Space().book.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("openpyxl peer failed (scripts/install-deps --dev-tools)");
      break;
    }
  }
}
BENCHMARK(BM_ImportPeer)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
