// The font source of a document: finds the installed face that serves a family name
// (fontconfig) and keeps every face it opened (FreeType), so each font file is read once.
//
// Owned by whoever measures and writes with it: one per process serves every document, on any
// thread (setting up fontconfig, listing the families and loading a face happen once); the
// faces it hands out live as long as it does. No process-wide state; thread-safe.
//
//   FontSource fonts;
//   FontMatch m = fonts.Resolve("Times New Roman");  // Liberation Serif, substitute = true
//   ScaledFont f = m.face->At(-39);                  // 29 points at 96 dpi
//   int w = f.TextWidth("ДУБЛИКАТ"), h = f.TextHeight();
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/font/font_face.h"

namespace certfill::pdf {

// No scalable TrueType face is installed at all, or fontconfig cannot start.
class EFontNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FontMatch {
  const FontFace* face = nullptr;  // owned by the FontSource
  // True when the face's family is not the one asked for (compared ignoring ASCII case), as
  // Liberation Serif serving "Times New Roman", or any face serving an unknown family.
  bool substitute = false;
};

class FontSource {
 public:
  FontSource();  // throws EFontNotFound when fontconfig or FreeType cannot start
  ~FontSource();
  FontSource(const FontSource&) = delete;
  FontSource& operator=(const FontSource&) = delete;

  // The face that serves `family` in the given style: fontconfig's best scalable TrueType
  // match, metric-compatible aliases and its fallback for unknown names included. A style the
  // family lacks gives its nearest face (no synthetic bold or slant). Results are remembered.
  // Throws EFontNotFound (no usable face) or EFontFileError (the chosen file is unreadable).
  FontMatch Resolve(const std::string& family, bool bold = false, bool italic = false);

  // The installed family list of the documents (font_families.h), listed once per source.
  const std::vector<std::string>& InstalledFamilies();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace certfill::pdf
