// A CertificateDocument that records what the page generators draw, with simple metrics: a
// space is 2 units wide, any other character 10; a line is 1.5 x the point size high; the face
// has no glyph beyond U+FFFF.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "app/pages/multi_cell.h"
#include "app/pages/page_surface.h"
#include "app/workbook/workbook_import.h"
#include "text/code_page.h"
#include "qr/qr_symbol.h"

namespace certfill::testing {

struct DrawCall {
  enum Kind { kText, kMove, kLine } kind;
  int x, y;
  std::string text;  // for kText
  int points = 0;    // font size of a text
  bool operator==(const DrawCall&) const = default;
};

class RecordingPage : public PageSurface {
 public:
  void SetFont(std::string_view, int points) override { points_ = points; }
  int TextWidth(std::string_view text) override {
    int w = 0;
    for (const auto& c : Utf8Characters(text)) w += c == " " ? 2 : 10;
    return w;
  }
  int TextHeight(std::string_view) override { return points_ * 3 / 2; }
  void TextOut(int x, int y, std::string_view text) override {
    calls.push_back({DrawCall::kText, x, y, std::string(text), points_});
  }
  bool CanDraw(char32_t c) override { return c < 0x10000; }  // no glyphs beyond the BMP
  void MoveTo(int x, int y) override { calls.push_back({DrawCall::kMove, x, y, ""}); }
  void LineTo(int x, int y) override { calls.push_back({DrawCall::kLine, x, y, ""}); }
  void DrawQRCode(const pdf::TRect& rect, const qr::TQRCodeSymbol& symbol) override {
    qr_codes.push_back({rect, text::Utf16ToUtf8(symbol.Data()), symbol.Rows()});
  }

  struct QrCode {
    pdf::TRect rect;
    std::string data;
    int rows;  // 0 when no symbol was ever made
  };
  std::vector<QrCode> qr_codes;

  std::vector<DrawCall> calls;

  // The texts drawn, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.kind == DrawCall::kText) out.push_back(c.text);
    return out;
  }
  // The strokes as (x1, y1, x2, y2).
  std::vector<std::array<int, 4>> Strokes() const {
    std::vector<std::array<int, 4>> out;
    for (size_t i = 0; i + 1 < calls.size(); ++i)
      if (calls[i].kind == DrawCall::kMove && calls[i + 1].kind == DrawCall::kLine)
        out.push_back({calls[i].x, calls[i].y, calls[i + 1].x, calls[i + 1].y});
    return out;
  }
  // The first text call with this text; fails the test when there is none.
  DrawCall Find(const std::string& text) const {
    for (const auto& c : calls)
      if (c.kind == DrawCall::kText && c.text == text) return c;
    ADD_FAILURE() << "no text «" << text << "»";
    return {};
  }

 private:
  int points_ = 0;
};

class RecordingDocument : public CertificateDocument {
 public:
  PageSurface& AddPage() override { return pages.emplace_back(); }
  std::deque<RecordingPage> pages;
};

// The common data of sheet 3: no shifts, the texts A3–A8, the date of issue, the signer and
// the text G3.
inline void FillSettings(Tables& t) {
  auto& s3 = t[2];
  for (int r : {11, 12, 13}) s3[r][2] = s3[r][3] = "0";
  for (int r = 2; r <= 7; ++r) s3[r][0] = "Строка " + std::to_string(r + 1);
  s3[2][2] = "25";
  s3[2][3] = "июня";
  s3[2][4] = "21";
  s3[2][5] = "Директор";
  s3[3][5] = "Смирнова Н. П.";
  s3[2][6] = "0517";
}

}  // namespace certfill::testing
