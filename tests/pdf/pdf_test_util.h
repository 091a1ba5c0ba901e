// Helpers of the PDF tests: bytes an object or writer call produces, and an environment
// variable set for one test.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "pdf/object.h"
#include "pdf/pdf_write.h"

namespace certfill::pdf::testing {

// The bytes a writer call produces on an empty memory stream (no document: code page 1252).
std::string Written(const std::function<void(TPdfWrite&)>& write);
// The bytes of obj.WriteTo.
std::string Serialized(TPdfObject& obj);

// Sets (or with nullopt unsets) an environment variable and restores it on destruction.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace certfill::pdf::testing
