/*
 * Written runs a writer call against an empty memory stream with no document and returns the bytes
 * after Save has flushed the writer's buffer. ScopedEnv records an environment variable's old
 * value so that its destructor can restore it, or unset it when there was none.
 */
#include "tests/pdf/pdf_test_util.h"

#include <cstdlib>

#include "pdf/byte_stream.h"

namespace certfill::pdf::testing {

std::string Written(const std::function<void(TPdfWrite&)>& write) {
  TMemoryByteStream out;
  TPdfWrite w(nullptr, out);
  write(w);
  w.Save();
  return out.Data();
}

std::string Serialized(TPdfObject& obj) {
  return Written([&](TPdfWrite& w) { obj.WriteTo(w); });
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace certfill::pdf::testing
