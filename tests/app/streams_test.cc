// What every stream of the example's three files holds, once inflated, is pinned by a list of
// lengths and CRC-32s: a faster compressor or a quicker way to draw must not change a byte of
// it. So is what every printing house's pages draw for a class that fills every box. When a
// change of the pages is intended, CERTFILL_UPDATE_FIXTURES=1 rewrites the lists.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/pages/manufacturers.h"
#include "app/save.h"
#include "app/workbook/cells.h"
#include "app/workbook/workbook_import.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

namespace fs = std::filesystem;

std::string Crc32(const std::string& data) {
  char crc[16];
  std::snprintf(
      crc, sizeof crc, "%08lx",
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return crc;
}

// The fixture's list, rewritten first when CERTFILL_UPDATE_FIXTURES is set.
std::string Fixture(const std::string& name, const std::string& list) {
  const fs::path fixture = testing::SourceDir() / "tests/app/fixtures" / name;
  if (std::getenv("CERTFILL_UPDATE_FIXTURES")) testing::WriteFile(fixture, list);
  return testing::ReadFile(fixture);
}

std::string Inflate(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  std::string out;
  char buffer[1 << 16];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

// One line per stream: "FILE OBJECT LENGTH CRC32", the content as a reader inflates it.
std::string StreamList(const fs::path& pdf, const std::string& label) {
  const std::string bytes = testing::ReadFile(pdf);
  std::string list;
  for (size_t at = 0; (at = bytes.find(">>\nstream\n", at)) != std::string::npos;) {
    const size_t obj_end = bytes.rfind(" 0 obj", at);
    const size_t obj_start = bytes.rfind('\n', obj_end) + 1;
    const std::string dict = bytes.substr(obj_end, at - obj_end);
    const size_t length_at = dict.find("/Length ");
    EXPECT_NE(length_at, std::string::npos) << pdf << " at " << at;
    if (length_at == std::string::npos) break;
    const size_t length = std::stoul(dict.substr(length_at + 8));
    std::string content = bytes.substr(at + 10, length);
    at += 10 + length;
    if (dict.find("/FlateDecode") != std::string::npos) content = Inflate(content);
    list += label + " " + bytes.substr(obj_start, obj_end - obj_start) + " " +
            std::to_string(content.size()) + " " + Crc32(content) + "\n";
  }
  return list;
}

// What the pages of a file draw: the content streams of its pages, inflated, in page order.
std::string PageContents(const fs::path& pdf) {
  const std::string bytes = testing::ReadFile(pdf);
  std::string drawn;
  for (size_t at = 0; (at = bytes.find("/Contents ", at)) != std::string::npos;) {
    at += 10;
    const std::string object = bytes.substr(at, bytes.find(' ', at) - at);
    const size_t start = bytes.find("\n" + object + " 0 obj\n");
    const size_t stream = bytes.find(">>\nstream\n", start);
    const size_t length_at = bytes.find("/Length ", start);
    EXPECT_TRUE(start != std::string::npos && stream != std::string::npos && length_at < stream)
        << pdf << ": no content stream " << object;
    if (start == std::string::npos || stream == std::string::npos || length_at > stream) break;
    drawn += Inflate(bytes.substr(stream + 10, std::stoul(bytes.substr(length_at + 8))));
  }
  return drawn;
}

// The streams of each file as "FILE LENGTH CRC32" lines, sorted: which object number a stream
// gets depends on when it is written, what it holds does not.
std::vector<std::string> Held(const std::string& list) {
  std::vector<std::string> held;
  std::istringstream lines(list);
  std::string file, object, length, crc;
  while (lines >> file >> object >> length >> crc) held.push_back(file + " " + length + " " + crc);
  std::sort(held.begin(), held.end());
  return held;
}

TEST(Streams, InflateToWhatTheyHeldBefore) {
  testing::TempDir dir;
  AppState state;
  ImportWorkbook(state, testing::SourceDir() / "examples/attestaty-11a.xlsx");
  SelectProfile(state.profile, 0);
  SaveCertificates(state, dir.path());
  std::string list;
  const auto files = OutputFiles(dir.path(), state.book_name);
  for (size_t i = 0; i < files.size(); ++i) list += StreamList(files[i], kOutputSuffixes[i]);

  EXPECT_EQ(Held(list), Held(Fixture("example_streams.txt", list)))
      << "The inflated streams of the example's files changed; if that is intended, run this "
         "test with CERTFILL_UPDATE_FIXTURES=1 and commit the new list.";
}

// Sheet 1 headings of page 2 and sheet 2 headings of page 1: long and short names, some that
// wrap in the narrow columns.
const char* const kSubjectNames[] = {"Русский язык",
                                     "Литература",
                                     "Родной язык (русский)",
                                     "Родная литература (русская)",
                                     "Иностранный язык (английский)",
                                     "Алгебра и начала математического анализа",
                                     "Геометрия",
                                     "Вероятность и статистика",
                                     "Информатика",
                                     "История",
                                     "Обществознание",
                                     "География",
                                     "Физика",
                                     "Химия",
                                     "Биология",
                                     "Астрономия",
                                     "Физическая культура",
                                     "Основы безопасности жизнедеятельности",
                                     "Индивидуальный проект",
                                     "Второй иностранный язык (немецкий)",
                                     "Экология",
                                     "Естествознание",
                                     "Практикум по математике",
                                     "Русское правописание: орфография и пунктуация",
                                     "Финансовая грамотность",
                                     "Черчение",
                                     "Технология",
                                     "Искусство (мировая художественная культура)"};
constexpr int kSubjectCount = std::size(kSubjectNames);

// A class of three pupils: the first with a mark in every column (page 2 runs on into its
// second column) and a list on page 1 that reaches down to the date of issue (on some blanks
// only one stroke of the crossing-out fits), a duplicate with a few subjects, and one with
// none. Every text of sheet 3; page shifts and item corrections all other than 0.
AppState FullClass() {
  using namespace cells;
  AppState s;
  s.book_name = "класс";
  Tables& t = s.tables;
  for (int x = kFirstMark; x < kLastMark; ++x)
    t[kMarksSheet][kHeadingRow][x] = kSubjectNames[(x - kFirstMark) % kSubjectCount];
  t[kMarksSheet][kHeadingRow][kFirstMark + 30].clear();               // marks without a subject
  t[kMarksSheet][kHeadingRow][kLastMark] = "Проектная деятельность";  // no pupil has a mark
  for (int i = 0; i <= kLastListed - kFirstListed; ++i)
    t[kListSheet][kHeadingRow][kFirstListed + i] = kSubjectNames[i % kSubjectCount];

  struct Pupil {
    const char *surname, *name, *patronymic, *born, *number, *duplicate;
    int marks, listed;  // the first `marks` subjects of page 2, `listed` of page 1
  };
  const Pupil pupils[] = {
      {"Александрова-Преображенская", "Анна-Мария", "Константиновна", "05.03.2003", "69 0012345",
       "", kLastMark - kFirstMark, 19},
      {"Борисов", "Илья", "Андреевич", "2003-12-31", "69 0012346", "Да", 5, 3},
      {"Ким", "Ли", "", "1.1.04", "69 0012347", "нет", 0, 0},
  };
  const char* const marks[] = {"5", "4", "3", "зачтено", "5", "3"};
  int row = kFirstPupilRow;
  for (const Pupil& p : pupils) {
    auto& one = t[kMarksSheet][row];
    one[kSurname] = t[kListSheet][row][kSurname] = p.surname;
    one[kName] = p.name;
    one[kPatronymic] = p.patronymic;
    one[kBirthDate] = p.born;
    one[kNumber] = p.number;
    one[kDuplicate] = p.duplicate;
    for (int i = 0; i < p.marks; ++i) one[kFirstMark + i] = marks[i % std::size(marks)];
    for (int i = 0; i < p.listed; ++i) t[kListSheet][row][kFirstListed + i] = "x";
    row += 2;  // a row without a pupil between
  }

  SheetTable& s3 = t[kSettingsSheet];
  const char* const issuer[] = {"Муниципальное бюджетное",
                                "общеобразовательное учреждение",
                                "«Средняя общеобразовательная",
                                "школа № 17»",
                                "городского округа",
                                "г. Тверь"};
  for (int r = kIssuerFirstRow; r <= kIssuerLastRow; ++r)
    s3[r][kIssuerColumn] = issuer[r - kIssuerFirstRow];
  s3[kIssueDay.row][kIssueDay.column] = "25";
  s3[kIssueMonth.row][kIssueMonth.column] = "июня";
  s3[kIssueYear.row][kIssueYear.column] = "21";
  s3[kSignerFirstRow][kSignerColumn] = "Директор";
  s3[kSignerFirstRow + 1][kSignerColumn] = "Смирнова Н. П.";
  s3[kSignerLastRow][kSignerColumn] = "М. П.";
  s3[kNarrowText.row][kNarrowText.column] = "0517";
  s3[kQrText.row][kQrText.column] = "6901234567";
  const char* const shifts[3][2] = {{"2", "-1"}, {"-3", "1"}, {"1", "2"}};
  for (int page = 0; page < 3; ++page) {
    s3[kShiftRows[page]][kRightColumn] = shifts[page][0];
    s3[kShiftRows[page]][kDownColumn] = shifts[page][1];
  }
  for (int k = 0; k < kCorrections; ++k) {
    s.delta[0][k] = k % 2 ? 2 : -1;
    s.delta[1][k] = k % 3 ? 1 : -2;
  }
  return s;
}

// One line per printing house and file: "MAKER FILE LENGTH CRC32" of what its pages draw.
TEST(Streams, EveryPrintingHouseDrawsWhatItDrewBefore) {
  testing::TempDir dir;
  AppState state = FullClass();
  std::string list;
  for (int maker = 0; maker < kManufacturers; ++maker) {
    SelectProfile(state.profile, maker);
    SaveCertificates(state, dir.path());
    const auto files = OutputFiles(dir.path(), state.book_name);
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string drawn = PageContents(files[i]);
      list += std::to_string(maker + 1) + kOutputSuffixes[i] + " " + std::to_string(drawn.size()) +
              " " + Crc32(drawn) + "\n";
    }
  }
  EXPECT_EQ(list, Fixture("every_maker_pages.txt", list))
      << "What the pages of a printing house draw changed; if that is intended, run this test "
         "with CERTFILL_UPDATE_FIXTURES=1 and commit the new list.";
}

}  // namespace
}  // namespace certfill
