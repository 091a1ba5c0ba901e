/*
 * Reads the type number of any record kind and finds a recording's header, always its first
 * record.
 */
#include "pdf/draw/recording.h"

namespace certfill::pdf {

uint32_t RecordType(const TEmrRecord& r) {
  return std::visit([](const auto& rec) { return std::decay_t<decltype(rec)>::kType; }, r);
}

TEmrHeader* TRecording::Header() {
  if (fRecords.empty()) return nullptr;
  return std::get_if<TEmrHeader>(&fRecords.front());
}

}  // namespace certfill::pdf
