// Text of the replay: a text record becomes one PDF text object in the font the recorded
// logical font is written in, placed at its baseline and fitted to the recorded width.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

#include "pdf/draw/replay_engine.h"
#include "pdf/draw/text_writer.h"
#include "pdf/font/ttf_font.h"

namespace certfill::pdf {

namespace {

bool IsEmpty(const TRect& r) {
  return !(r.Right > r.Left && r.Bottom > r.Top);
}

TRect Normalized(TRect r) {
  if (r.Right < r.Left) std::swap(r.Left, r.Right);
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
  return r;
}

// Big-endian signed 16-bit field of a raw table; 0 past its end.
int Int16At(std::string_view t, size_t at) {
  if (at + 2 > t.size()) return 0;
  return static_cast<int16_t>((static_cast<uint8_t>(t[at]) << 8) | static_cast<uint8_t>(t[at + 1]));
}

}  // namespace

void TPdfEnum::TextOut(const TEmrExtTextOutW& R) {
  TPdfCanvasGDI& c = fCanvas;
  // The text ends at its first zero unit, as a C string would.
  std::u16string_view text(R.text);
  text = text.substr(0, text.find(u'\0'));
  if (text.empty() || !c.Contents()) return;
  TPdfWrite& W = c.Contents()->Writer();
  const TPdfEnumState& s = State();
  const TLogFont& lf = s.font.LogFont;
  const TFontSpec& spec = s.font.spec;
  const float H = std::fabs(c.FWorldFactorX * c.FFactorX * c.FDevScaleX);
  const float V = std::fabs(c.FWorldFactorY * c.FFactorY * c.FDevScaleY);

  const int32_t lfHeight = std::abs(lf.lfHeight);
  const int32_t height = lf.lfHeight < 0 ? lfHeight : std::abs(spec.cell);
  const float size = static_cast<float>(height) * V;
  TPdfFontTrueType* font = c.SetFont(lf, size);
  if (!font) return;  // no face at all: nothing can be written

  int P = c.fUseMetaFileTextPositioning;
  const bool glyphIndex = (R.fOptions & ETO_GLYPH_INDEX) != 0;
  const float d = glyphIndex ? 0.0f : std::nearbyint(c.UnicodeTextWidth(text) / H);

  // The recorded width; advances narrower than the recorded bounds are not to be trusted.
  int64_t advances = 0;
  for (int32_t dx : R.Dx) advances += dx;
  bool useDx = !R.Dx.empty();
  if (useDx && int64_t{R.rclBounds.Right} - R.rclBounds.Left > advances) useDx = false;
  const float e = useDx ? static_cast<float>(advances) : d;
  if (!useDx && P == tpExactTextCharacterPositining) P = tpSetTextJustification;

  // Fitting: spread the difference over the spaces, else scale the text horizontally.
  int nspace = 0;
  float hscale = 100;
  if (d != 0) {
    for (char16_t ch : text) nspace += ch == u' ';
    if (P == tpSetTextJustification && (nspace == 0 || static_cast<float>(nspace) > e - d))
      P = tpKerningFromAveragePosition;
    if (P == tpExactTextCharacterPositining && spec.angle != 0) P = tpKerningFromAveragePosition;
    if (P == tpSetTextJustification) {
      c.SetWordSpace((e - d) * H / static_cast<float>(nspace));
    } else if (P == tpKerningFromAveragePosition) {
      hscale = e * 100 / d;
      if (hscale < c.fKerningHScaleBottom || hscale > c.fKerningHScaleTop) {
        if (spec.angle != 0)
          hscale = 100;
        else
          c.SetHorizontalScaling(hscale);
      } else {
        hscale = 100;
      }
    }
  } else {
    P = tpSetTextJustification;
  }

  // Alignment: h along the text, v from the reference point down to the baseline (negated).
  const int32_t align = s.font.align;
  float h = (align & 6) == 6 ? e / 2 : ((align & 6) == 0 ? 0 : e);
  int32_t v = (align & TA_BASELINE) == TA_BASELINE ? lfHeight - std::abs(spec.cell)
              : (align & TA_BASELINE) == TA_BOTTOM ? std::abs(spec.descent)
                                                   : -std::abs(spec.ascent);
  if (c.FWorldFactorY < 0) v += lfHeight;
  if (c.FWorldFactorX < 0) h += e;
  const TPoint at = (align & TA_UPDATECP) ? s.Position : R.ptlReference;

  // Clipping and background.
  bool clip = false;
  TPdfBox box{};
  const TRect bounds{R.rclBounds.Left, R.rclBounds.Top, R.rclBounds.Right + 1,
                     R.rclBounds.Bottom + 1};
  if (c.fUseMetaFileTextClipping != tcNeverClip) {
    if (!IsEmpty(R.rcl)) {
      clip = true;
      box = c.BoxI(R.rcl);
    } else if (c.fUseMetaFileTextClipping == tcClipExplicit && !IsEmpty(bounds)) {
      clip = true;
      box = c.BoxI(bounds);
    } else if (c.fUseMetaFileTextClipping == tcAlwaysClip && !s.ClipRgnNull) {
      clip = true;
      box = GetClipRect();
    }
  }
  const bool background =
      !s.brush.null && s.brush.color != 0xFFFFFF &&
      ((R.fOptions & ETO_OPAQUE) || (s.font.BkMode == OPAQUE && s.font.BkColor == s.brush.color));
  const TRect backRect =
      clip && !IsEmpty(R.rcl)
          ? Normalized(R.rcl)
          : Normalized({at.X, at.Y, at.X + static_cast<int32_t>(e), at.Y + lfHeight});
  if (clip) {
    c.GSave();
    W.Add("n\n");
    c.Rectangle(box.Left, box.Top, box.Width, box.Height);
    c.Closepath();
    c.Clip();
    if (background)
      FillRectangle(backRect, false);
    else
      W.Add("n\n");
    c.FNewPath = false;
  } else if (background) {
    FillRectangle(backRect, true);
  }

  SetFillColor(s.font.color);
  c.fRightToLeftText = (R.fOptions & ETO_RTLREADING) != 0;

  // The start of the baseline, in points, and the direction of the text.
  const float x0 = static_cast<float>(at.X) + (c.FViewSize.cx <= 0 ? h : -h);
  const float y0 = static_cast<float>(at.Y) + (c.FViewSize.cy <= 0 ? v : -v);
  const double angle = spec.angle * std::numbers::pi / 180;
  const float cs = static_cast<float>(std::cos(angle)), sn = static_cast<float>(std::sin(angle));
  // The point `along` logical units down the baseline from its start, in points.
  const auto origin = [&](float along) -> std::pair<float, float> {
    if (spec.angle == 0) return {c.I2X(x0 + along), c.I2Y(y0)};
    // Angled font: the offsets turn with the text around the reference point.
    const float dx = (x0 - static_cast<float>(at.X) + along) * H;
    const float dy = (static_cast<float>(at.Y) - y0) * V;
    return {c.I2X(at.X) + dx * cs - dy * sn, c.I2Y(at.Y) + dx * sn + dy * cs};
  };
  const auto place = [&](float along) {
    const auto [X, Y] = origin(along);
    if (spec.angle != 0) {
      W.AddWithSpace(double{cs}, 4).AddWithSpace(double{sn}, 4).AddWithSpace(double{-sn}, 4);
      W.AddWithSpace(double{cs}, 4).AddWithSpace(double{X}).AddWithSpace(double{Y}).Add("Tm\n");
    } else {
      W.AddWithSpace(double{X}).AddWithSpace(double{Y}).Add("Td\n");
    }
  };

  W.Add("BT\n");
  place(0);
  if (glyphIndex) {
    // The units are glyph numbers of the face: its companion shows them as they are.
    c.SetPDFFont(font->CreateAssociatedUnicodeFont(), size);
    W.Add('<');
    for (char16_t g : text) W.AddHex4(g);
    W.Add("> Tj\n");
  } else if (P == tpExactTextCharacterPositining) {
    // Each character by itself at its recorded advance.
    float along = 0;
    for (size_t i = 0; i < text.size();) {
      size_t len = 1;
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) len = 2;
      if (i > 0) {
        W.Add("ET\nBT\n");
        place(along);
      }
      AddUnicodeHexText(W, text.substr(i, len), false, c);
      for (size_t k = i; k < i + len && k < R.Dx.size(); ++k) along += static_cast<float>(R.Dx[k]);
      i += len;
    }
  } else {
    AddUnicodeHexText(W, text, false, c);
  }
  W.Add("ET\n");

  if (P == tpSetTextJustification && nspace > 0) c.SetWordSpace(0);
  if (P == tpKerningFromAveragePosition && hscale != 100) c.SetHorizontalScaling(100);

  if (lf.lfUnderline || lf.lfStrikeOut) {
    // The face's own stroke positions (top edge above the baseline) and thicknesses.
    const FontFace& face = font->Face();
    const float perUnit = size / static_cast<float>(face.units_per_em());
    const auto stroke = [&](int top, int thickness) {
      const float width = e * H, t = static_cast<float>(std::max(thickness, 1)) * perUnit;
      const float up = static_cast<float>(top) * perUnit;
      // Plain variables, not a structured binding: clang 14 cannot capture one in a lambda.
      const std::pair<float, float> base = origin(0);
      const float bx = base.first, by = base.second;
      const auto corner = [&](float a, float b) {  // a along the text, b up from the baseline
        W.AddWithSpace(double{bx + a * cs - b * sn}).AddWithSpace(double{by + a * sn + b * cs});
      };
      corner(0, up);
      W.Add("m\n");
      corner(width, up);
      W.Add("l\n");
      corner(width, up - t);
      W.Add("l\n");
      corner(0, up - t);
      W.Add("l\nh\nf\n");
    };
    if (lf.lfUnderline) {
      const std::string post = face.Table("post");
      stroke(Int16At(post, 8), Int16At(post, 10));
    }
    if (lf.lfStrikeOut) {
      const std::string os2 = face.Table("OS/2");
      stroke(Int16At(os2, 28), Int16At(os2, 26));
    }
  }

  if (clip) {
    c.GRestore();
    fFillColor = -1;  // set inside the saved state, gone with it
  }
  c.FNewPath = false;
  if (align & TA_UPDATECP) State().Position = {at.X + static_cast<int32_t>(e), at.Y};
}

}  // namespace certfill::pdf
