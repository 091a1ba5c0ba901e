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

// The replay of one text record, step by step. Each step may write operators, so they run in
// this order: font, fitting (word spacing or horizontal scale), clip and background, the text
// object, underline and strike-out, and the restore of what the fitting and the clip changed.
class TextReplay {
 public:
  TextReplay(TPdfEnum& engine, const TEmrExtTextOutW& R, std::u16string_view text)
      : engine_(engine),
        c_(engine.Canvas()),
        R_(R),
        text_(text),
        W_(c_.Contents()->Writer()),
        s_(engine.State()),
        lf_(s_.font.LogFont),
        spec_(s_.font.spec),
        H_(std::fabs(c_.FWorldFactorX * c_.FFactorX * c_.FDevScaleX)),
        V_(std::fabs(c_.FWorldFactorY * c_.FFactorY * c_.FDevScaleY)),
        lfHeight_(std::abs(lf_.lfHeight)) {}

  void Run() {
    if (!SelectFont()) return;  // no face at all: nothing can be written
    Fit();
    Align();
    ClipAndBackground();
    engine_.SetFillColor(s_.font.color);
    c_.fRightToLeftText = (R_.fOptions & ETO_RTLREADING) != 0;
    WriteText();
    if (spaced_) c_.SetWordSpace(0);
    if (hscale_ != 100) c_.SetHorizontalScaling(100);
    if (lf_.lfUnderline || lf_.lfStrikeOut) Decorate();
    if (clip_) {
      c_.GRestore();
      engine_.fFillColor = -1;  // set inside the saved state, gone with it
    }
    c_.FNewPath = false;
    if (s_.font.align & TA_UPDATECP)
      engine_.State().Position = {at_.X + static_cast<int32_t>(width_), at_.Y};
  }

 private:
  // The size in points and the font of the recorded logical font; false when there is no face.
  bool SelectFont() {
    const int32_t height = lf_.lfHeight < 0 ? lfHeight_ : std::abs(spec_.cell);
    size_ = static_cast<float>(height) * V_;
    font_ = c_.SetFont(lf_, size_);
    return font_ != nullptr;
  }

  // The width to fill (the recorded one, or the measured one when the recorded advances are not
  // to be trusted), and how to get there: spread the difference over the spaces, else scale the
  // text horizontally when it is more than 1 % off.
  void Fit() {
    glyphIndex_ = (R_.fOptions & ETO_GLYPH_INDEX) != 0;
    const float d = glyphIndex_ ? 0.0f : std::nearbyint(c_.UnicodeTextWidth(text_) / H_);

    // Advances narrower than the recorded bounds are not to be trusted.
    int64_t advances = 0;
    for (int32_t dx : R_.Dx) advances += dx;
    bool useDx = !R_.Dx.empty();
    if (useDx && int64_t{R_.rclBounds.Right} - R_.rclBounds.Left > advances) useDx = false;
    width_ = useDx ? static_cast<float>(advances) : d;
    if (d == 0) return;

    int nspace = 0;
    for (char16_t ch : text_) nspace += ch == u' ';
    if (nspace == 0 || static_cast<float>(nspace) > width_ - d) {
      hscale_ = width_ * 100 / d;
      if (hscale_ < 99.0f || hscale_ > 101.0f) {
        if (spec_.angle != 0)
          hscale_ = 100;
        else
          c_.SetHorizontalScaling(hscale_);
      } else {
        hscale_ = 100;
      }
    } else {
      c_.SetWordSpace((width_ - d) * H_ / static_cast<float>(nspace));
      spaced_ = true;
    }
  }

  // The start of the baseline and the direction of the text, from the alignment: h along the
  // text, v from the reference point down to the baseline (negated).
  void Align() {
    const int32_t align = s_.font.align;
    float h = (align & 6) == 6 ? width_ / 2 : ((align & 6) == 0 ? 0 : width_);
    int32_t v = (align & TA_BASELINE) == TA_BASELINE ? lfHeight_ - std::abs(spec_.cell)
                : (align & TA_BASELINE) == TA_BOTTOM ? std::abs(spec_.descent)
                                                     : -std::abs(spec_.ascent);
    if (c_.FWorldFactorY < 0) v += lfHeight_;
    if (c_.FWorldFactorX < 0) h += width_;
    at_ = (align & TA_UPDATECP) ? s_.Position : R_.ptlReference;
    x0_ = static_cast<float>(at_.X) + (c_.FViewSize.cx <= 0 ? h : -h);
    y0_ = static_cast<float>(at_.Y) + (c_.FViewSize.cy <= 0 ? v : -v);
    const double angle = spec_.angle * std::numbers::pi / 180;
    cs_ = static_cast<float>(std::cos(angle));
    sn_ = static_cast<float>(std::sin(angle));
  }

  // The clip box the record or the options ask for, and the background under the text.
  void ClipAndBackground() {
    clip_ = !IsEmpty(R_.rcl);
    const bool background = !s_.brush.null && s_.brush.color != 0xFFFFFF &&
                            ((R_.fOptions & ETO_OPAQUE) ||
                             (s_.font.BkMode == OPAQUE && s_.font.BkColor == s_.brush.color));
    const TRect backRect =
        clip_ ? Normalized(R_.rcl)
              : Normalized({at_.X, at_.Y, at_.X + static_cast<int32_t>(width_), at_.Y + lfHeight_});
    if (clip_) {
      const TPdfBox box = c_.BoxI(R_.rcl);
      c_.GSave();
      W_.Add("n\n");
      c_.Rectangle(box.Left, box.Top, box.Width, box.Height);
      c_.Closepath();
      c_.Clip();
      if (background)
        engine_.FillRectangle(backRect, false);
      else
        W_.Add("n\n");
      c_.FNewPath = false;
    } else if (background) {
      engine_.FillRectangle(backRect, true);
    }
  }

  // The start of the baseline in points.
  std::pair<float, float> Origin() const {
    if (spec_.angle == 0) return {c_.I2X(x0_), c_.I2Y(y0_)};
    // Angled font: the offsets turn with the text around the reference point.
    const float dx = (x0_ - static_cast<float>(at_.X)) * H_;
    const float dy = (static_cast<float>(at_.Y) - y0_) * V_;
    return {c_.I2X(at_.X) + dx * cs_ - dy * sn_, c_.I2Y(at_.Y) + dx * sn_ + dy * cs_};
  }

  // Moves the text position to Origin(): a text matrix for an angled font, else Td.
  void Place() {
    const auto [X, Y] = Origin();
    if (spec_.angle != 0) {
      W_.AddWithSpace(double{cs_}, 4).AddWithSpace(double{sn_}, 4).AddWithSpace(double{-sn_}, 4);
      W_.AddWithSpace(double{cs_}, 4).AddWithSpace(double{X}).AddWithSpace(double{Y}).Add("Tm\n");
    } else {
      W_.AddWithSpace(double{X}).AddWithSpace(double{Y}).Add("Td\n");
    }
  }

  // The text object: glyph numbers as they are, or the text in one run.
  void WriteText() {
    W_.Add("BT\n");
    Place();
    if (glyphIndex_) {
      // The units are glyph numbers of the face: its companion shows them as they are.
      c_.SetPDFFont(font_->CreateAssociatedUnicodeFont(), size_);
      W_.Add('<');
      for (char16_t g : text_) W_.AddHex4(g);
      W_.Add("> Tj\n");
    } else {
      AddUnicodeHexText(W_, text_, false, c_);
    }
    W_.Add("ET\n");
  }

  // Underline and strike-out as filled bars at the face's own stroke positions (top edge above
  // the baseline) and thicknesses, turned with the text.
  void Decorate() {
    const FontFace& face = font_->Face();
    const float perUnit = size_ / static_cast<float>(face.units_per_em());
    const auto stroke = [&](int top, int thickness) {
      const float width = width_ * H_, t = static_cast<float>(std::max(thickness, 1)) * perUnit;
      const float up = static_cast<float>(top) * perUnit;
      // Plain variables, not a structured binding: clang 14 cannot capture one in a lambda.
      const std::pair<float, float> base = Origin();
      const float bx = base.first, by = base.second;
      const auto corner = [&](float a, float b) {  // a along the text, b up from the baseline
        W_.AddWithSpace(double{bx + a * cs_ - b * sn_})
            .AddWithSpace(double{by + a * sn_ + b * cs_});
      };
      corner(0, up);
      W_.Add("m\n");
      corner(width, up);
      W_.Add("l\n");
      corner(width, up - t);
      W_.Add("l\n");
      corner(0, up - t);
      W_.Add("l\nh\nf\n");
    };
    if (lf_.lfUnderline) {
      const std::string post = face.Table("post");
      stroke(Int16At(post, 8), Int16At(post, 10));
    }
    if (lf_.lfStrikeOut) {
      const std::string os2 = face.Table("OS/2");
      stroke(Int16At(os2, 28), Int16At(os2, 26));
    }
  }

  TPdfEnum& engine_;
  TPdfCanvasGDI& c_;
  const TEmrExtTextOutW& R_;
  const std::u16string_view text_;
  TPdfWrite& W_;
  const TPdfEnumState& s_;
  const TLogFont& lf_;
  const TFontSpec& spec_;
  const float H_, V_;  // points per logical unit, across and down
  const int32_t lfHeight_;

  float size_ = 0;  // points
  TPdfFontTrueType* font_ = nullptr;
  bool glyphIndex_ = false;
  float width_ = 0;        // logical units
  bool spaced_ = false;    // fitted by word spacing
  float hscale_ = 100;     // fitted by horizontal scaling, percent
  TPoint at_;              // the reference point
  float x0_ = 0, y0_ = 0;  // start of the baseline, logical units
  float cs_ = 1, sn_ = 0;  // direction of the text
  bool clip_ = false;
};

}  // namespace

void TPdfEnum::TextOut(const TEmrExtTextOutW& R) {
  // The text ends at its first zero unit, as a C string would.
  std::u16string_view text(R.text);
  text = text.substr(0, text.find(u'\0'));
  if (text.empty() || !fCanvas.Contents()) return;
  TextReplay(*this, R, text).Run();
}

}  // namespace certfill::pdf
