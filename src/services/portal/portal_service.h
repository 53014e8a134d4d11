// IRAVOravuv, the client portal's service (class TRAVOravuv): one operation,
// PrepareResponse, that takes a request document and returns a response document, both
// in the portal's transport encoding. It has no session and writes no log lines.
#pragma once

#include <string>
#include <string_view>

#include "host/soap_registry.h"
#include "services/frame.h"

namespace zoras {

// PrepareResponse: answers `request` with a TPortalPODM created for the call. Any failure
// becomes error document 2000 with its message (an internal one with an incident
// number, its detail in the error log), and a partly built response is discarded. The
// result then takes the transport encoding; a response that cannot take it is answered
// with error document 2020 instead. Throws only when memory runs out.
std::string PrepareResponse(const TServiceEnv& env, std::string_view request);

// Installs PrepareResponse in the registry. `env` must outlive the registry's use.
void RegisterPortalService(TInvRegistry& registry, const TServiceEnv& env);

}  // namespace zoras
