// The save: three files as one set, all written or none, nothing half-written.
#include "app/save.h"

#include <gtest/gtest.h>

#include <latch>
#include <map>

#include "app/pages/dates.h"
#include "app/pages/manufacturers.h"
#include "app/pages/pdf_certificate_document.h"
#include "app/workbook/cell_int.h"
#include "app/workbook/cells.h"
#include "app/workbook/workbook_import.h"
#include "pdf/font/font_source.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

AppState ExampleState() {
  AppState s;
  ImportWorkbook(s, testing::SourceDir() / "examples/attestaty-11a.xlsx");
  SelectProfile(s.profile, 0);
  s.book_name = "Класс 11А";
  return s;
}

std::vector<bool> Written(const fs::path& dir, const std::string& book_name) {
  std::vector<bool> exist;
  for (const auto& f : OutputFiles(dir, book_name)) exist.push_back(fs::exists(f));
  return exist;
}

TEST(SaveCertificates, WritesTheThreeFiles) {
  TempDir dir;
  AppState s = ExampleState();
  std::vector<int> files_seen;
  SaveCertificates(s, dir.path(), [&](int file, int done, int total) {
    EXPECT_EQ(total, 25);
    if (done == total) files_seen.push_back(file);
  });
  EXPECT_EQ(files_seen, (std::vector<int>{0, 1, 2}));
  const auto files = OutputFiles(dir.path(), "Класс 11А");
  EXPECT_EQ(files[0], dir.path() / "Класс 11А_Titul.pdf");
  EXPECT_EQ(files[1], dir.path() / "Класс 11А_Blank_1.pdf");
  EXPECT_EQ(files[2], dir.path() / "Класс 11А_Blank_2.pdf");
  for (const auto& f : files) {
    EXPECT_EQ(testing::QpdfProblems(f), "") << f;
    auto pages = testing::RunCommand("qpdf --show-npages " + testing::ShellQuote(f.string()));
    EXPECT_EQ(pages.output, "25\n");
    // Printed at actual size: a page shrunk to fit moves the edge boxes off the blank.
    auto catalog = testing::RunCommand("qpdf --show-object=1 " + testing::ShellQuote(f.string()));
    EXPECT_NE(catalog.output.find("/ViewerPreferences << /PrintScaling /None >>"),
              std::string::npos)
        << catalog.output;
  }
  // A second save replaces the files.
  const auto before = fs::last_write_time(files[0]);
  s.tables[0][2][1] = "Новикова";
  SaveCertificates(s, dir.path());
  EXPECT_GE(fs::last_write_time(files[0]), before);
  EXPECT_EQ(testing::QpdfProblems(files[0]), "");
}

TEST(SaveCertificates, EveryPrintingHouse) {
  TempDir dir;
  AppState s = ExampleState();
  for (int row = 0; row < kManufacturers; ++row) {
    SCOPED_TRACE(Manufacturers()[row].name);
    SelectProfile(s.profile, row);
    s.book_name = "maker" + std::to_string(row + 1);
    SaveCertificates(s, dir.path());
    for (const auto& f : OutputFiles(dir.path(), s.book_name))
      EXPECT_EQ(testing::QpdfProblems(f), "") << f;
  }
}

std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = testing::ReadFile(e.path());
  return files;
}

// The files built side by side, and those of the save that checks as it goes, are byte for
// byte those of a save on one thread, and the progress still comes file after file.
TEST(SaveCertificates, SideBySideGivesTheSameBytes) {
  setenv("SOURCE_DATE_EPOCH", "1750000000", 1);
  TempDir one, two, three, checked, on_save_thread;
  AppState s = ExampleState();
  SaveCertificates(s, one.path(), {}, nullptr, 1);
  std::vector<int> order;
  SaveCertificates(
      s, three.path(),
      [&](int file, int, int) {
        if (order.empty() || order.back() != file) order.push_back(file);
      },
      nullptr, 3);
  SaveCertificates(s, two.path(), {}, nullptr, 2);
  EXPECT_TRUE(CheckAndSave(s, checked.path()).empty());
  // A save given to the save thread itself cannot share that thread with itself.
  std::latch done(1);
  RunOnSaveThread([&] {
    SaveCertificates(s, on_save_thread.path(), {}, nullptr, 2);
    done.count_down();
  });
  done.wait();
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  const auto a = Contents(one.path());
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(a == Contents(two.path()));
  EXPECT_TRUE(a == Contents(three.path()));
  EXPECT_TRUE(a == Contents(checked.path()));
  EXPECT_TRUE(a == Contents(on_save_thread.path()));
}

// A save that fails in any one file writes nothing: the earlier set stays byte for byte, no
// temporary file is left, and without an earlier set no file appears.
TEST(SaveCertificates, AFailureLeavesTheEarlierSetAsItWas) {
  using namespace cells;
  struct Case {
    const char* what;
    void (*spoil)(AppState&);
  };
  const Case cases[] = {
      {"shift of the title page",
       [](AppState& s) { s.tables[kSettingsSheet][kShiftRows[0]][kRightColumn] = "2,5"; }},
      {"date of birth, blank page 1", [](AppState& s) { s.tables[0][5][4] = "31.02.2004"; }},
      {"shift of blank page 2, the third file",
       [](AppState& s) { s.tables[kSettingsSheet][kShiftRows[2]][kDownColumn] = "2,5"; }},
  };
  TempDir dir;
  AppState good = ExampleState();
  SaveCertificates(good, dir.path());
  const auto earlier = Contents(dir.path());
  ASSERT_EQ(earlier.size(), 3u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppState s = ExampleState();
    s.tables[0][2][1] = "Другая";  // the new set would differ from the earlier one
    c.spoil(s);
    EXPECT_ANY_THROW(SaveCertificates(s, dir.path()));
    EXPECT_EQ(Contents(dir.path()), earlier);
    s.book_name = "новый";
    EXPECT_ANY_THROW(SaveCertificates(s, dir.path()));
    EXPECT_EQ(Written(dir.path(), s.book_name), (std::vector<bool>{false, false, false}));
  }
  EXPECT_EQ(EarlierSetNote(dir.path(), "Класс 11А"),
            "Прежние файлы «Класс 11А_Titul.pdf», «Класс 11А_Blank_1.pdf», «Класс 11А_Blank_2.pdf» "
            "не изменены.");
  EXPECT_EQ(EarlierSetNote(dir.path(), "новый"), "");
}

// Names up to the file system's limit of 255 bytes are written (their temporary names are
// shortened); a longer one is refused as too long, before any work.
TEST(SaveCertificates, LongNames) {
  TempDir dir;
  AppState s = ExampleState();
  for (const std::string& name : {std::string(235, 'a'), [] {
                                    std::string cyrillic;
                                    for (int i = 0; i < 121; ++i) cyrillic += "ж";
                                    return cyrillic;  // 242 bytes + "_Blank_1.pdf"
                                  }()}) {
    s.book_name = name;
    SaveCertificates(s, dir.path());
    EXPECT_EQ(Written(dir.path(), s.book_name), (std::vector<bool>{true, true, true}));
  }
  EXPECT_EQ(Contents(dir.path()).size(), 6u);  // no temporary file left
  s.book_name = std::string(245, 'b');
  try {
    SaveCertificates(s, dir.path());
    FAIL() << "no error";
  } catch (const ESaveError& e) {
    EXPECT_NE(std::string(e.what()).find("имя файла длиннее 255 байт"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Contents(dir.path()).size(), 6u);
}

TEST(SaveCertificates, AFileWithoutPupilsIsAnErrorNotAnEmptyFile) {
  TempDir dir;
  AppState s = ExampleState();
  for (int r = 2; r <= 41; ++r) s.tables[1][r][1].clear();  // sheet 2 names no pupil
  try {
    SaveCertificates(s, dir.path());
    FAIL() << "no error";
  } catch (const ENoPupils& e) {
    EXPECT_NE(std::string(e.what()).find("Лист 2: нет ни одного ученика"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Written(dir.path(), s.book_name), (std::vector<bool>{false, false, false}));
  for (int r = 2; r <= 41; ++r) s.tables[0][r][1].clear();
  s.book_name = "пустой";
  EXPECT_THROW(SaveCertificates(s, dir.path()), ENoPupils);
  EXPECT_EQ(Written(dir.path(), s.book_name), (std::vector<bool>{false, false, false}));
}

TEST(SaveCertificates, UnwritableFolderNamesTheFile) {
  TempDir dir;
  AppState s = ExampleState();
  const fs::path missing = dir / "нет такой папки";
  try {
    SaveCertificates(s, missing);
    FAIL() << "no error";
  } catch (const ESaveError& e) {
    EXPECT_NE(std::string(e.what()).find((missing / "Класс 11А_Titul.pdf").string() + "»: папки"),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
}  // namespace certfill

namespace certfill {
namespace {

TEST(SaveCertificates, RefusesWithoutATimesFace) {
  TempDir dir;
  AppState s = ExampleState();
  try {
    testing::NoFontsConfig no_fonts(dir.path());
    pdf::FontSource fonts;  // of that configuration
    SaveCertificates(s, dir.path(), {}, &fonts);
    ADD_FAILURE() << "no error";
  } catch (const EPageFontMissing& e) {
    EXPECT_NE(std::string(e.what()).find("fonts-liberation2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Written(dir.path(), s.book_name), (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace certfill
