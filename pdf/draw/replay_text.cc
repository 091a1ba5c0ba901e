// Text of the replay.
#include "pdf/draw/replay_engine.h"

namespace certfill::pdf {

// TEXT OUTPUT: not written yet. The record is complete (reference point, options, rectangles,
// text, advances) and the state holds the selected font, text colour, background and
// alignment; this is where they become a PDF text object.
void TPdfEnum::TextOut(const TEmrExtTextOutW&) {}

}  // namespace certfill::pdf
