// What every stream of the example's three files holds, once inflated, is pinned by a list of
// lengths and CRC-32s: a faster compressor or a quicker way to draw must not change a byte of
// it. When a change of the pages is intended, CERTFILL_UPDATE_FIXTURES=1 rewrites the list.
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
#include "app/workbook/workbook_import.h"
#include "tests/support/test_support.h"

namespace certfill {
namespace {

namespace fs = std::filesystem;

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
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lx",
                  crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                        static_cast<uInt>(content.size())));
    list += label + " " + bytes.substr(obj_start, obj_end - obj_start) + " " +
            std::to_string(content.size()) + " " + crc + "\n";
  }
  return list;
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
  SelectProfile(state.posarray, 0);
  SaveCertificates(state, dir.path());
  std::string list;
  const auto files = OutputFiles(dir.path(), state.book_name);
  for (size_t i = 0; i < files.size(); ++i) list += StreamList(files[i], kOutputSuffixes[i]);

  const fs::path fixture = testing::SourceDir() / "tests/app/fixtures/example_streams.txt";
  if (std::getenv("CERTFILL_UPDATE_FIXTURES")) testing::WriteFile(fixture, list);
  EXPECT_EQ(Held(list), Held(testing::ReadFile(fixture)))
      << "The inflated streams of the example's files changed; if that is intended, run this "
         "test with CERTFILL_UPDATE_FIXTURES=1 and commit the new list.";
}

}  // namespace
}  // namespace certfill
