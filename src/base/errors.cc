#include "base/errors.h"

#include "base/incident.h"
#include "base/messages.h"

namespace zoras {

void ThrowInternalError(std::string_view what, const char* file_name, int line) {
  // The file below the source folder is enough to find the line.
  std::string_view file = file_name != nullptr ? file_name : "";
  if (const size_t src = file.rfind("/src/"); src != std::string_view::npos) {
    file.remove_prefix(src + 5);
  } else if (file.starts_with("src/")) {
    file.remove_prefix(4);
  }
  ReportIncident(std::string(file) + ":" + std::to_string(line), what);
  throw EZoras(Msg(msg::ecInternalError));
}

}  // namespace zoras
