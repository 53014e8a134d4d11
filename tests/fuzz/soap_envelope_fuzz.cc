// The SOAP request reader on any bytes: it reads a call or refuses the request with
// ESoapRequestError, and the fault written for a refusal (whatever bytes its text
// quotes) is valid UTF-8 and well-formed XML. Any other outcome is a finding.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/utf8.h"
#include "host/soap_envelope.h"

namespace {

void CheckFault(const std::exception& e) {
  const std::string fault = zoras::WriteSoapFault(e);
  pugi::xml_document doc;
  if (!zoras::IsValidUtf8(fault) || !doc.load_buffer(fault.data(), fault.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const zoras::TInvRegistry registry = zoras::TInvRegistry::Standard();
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    zoras::ParseSoapCall(registry, body, "IZORPoslovalnica", "");
  } catch (const zoras::ESoapRequestError& e) {
    CheckFault(e);
  }
  // The fault writer on the raw bytes, as a message that quotes a request would carry.
  CheckFault(zoras::EZoras(std::string(body)));
  return 0;
}
