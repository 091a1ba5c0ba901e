// Puts a read RTF document into a QTextDocument for the help window: one block per paragraph,
// the runs' weight, slant, underline and size, alignment, indents and spacing. Faces are not
// taken from the document: the text uses the font family of `base` (the window's face).
#pragma once

#include <QFont>
#include <QTextDocument>

#include "app/help/rtf_reader.h"

namespace certfill {

// Replaces the content of `out`. Twips become pixels at 96 dots per inch.
void FillTextDocument(const RtfDocument& doc, const QFont& base, QTextDocument& out);

}  // namespace certfill
