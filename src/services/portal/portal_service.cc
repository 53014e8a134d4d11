/*
 * Exposes the portal's single operation through the invocation registry. The registered handler
 * reads the string parameter ARequest, and PrepareResponse answers it. Inside, ResponseOrError
 * runs a per-call TPortalPODM and turns each caught failure into error document 2000, so only
 * out-of-memory escapes. The finished document then goes through the transport encoding, and error
 * document 2020 replaces it if encoding fails.
 */
#include "services/portal/portal_service.h"

#include <exception>
#include <new>

#include "base/errors.h"
#include "base/incident.h"
#include "base/messages.h"
#include "packet/portal_document.h"
#include "packet/portal_transport.h"
#include "services/portal/portal_podm.h"

namespace zoras {
namespace {

constexpr std::string_view kInterface = "IRAVOravuv";
constexpr std::string_view kOperation = "PrepareResponse";
// The location reported with each incident, so the error log ties the detail to this operation.
constexpr std::string_view kWhere = "IRAVOravuv.PrepareResponse";

// What the portal is told of an internal failure; the detail goes to the error log.
std::string IncidentMessage(std::string_view detail, std::string_view client_format) {
  return FormatMessage(client_format,
                       {Msg(msg::ecInternalIncident, {ReportIncident(kWhere, detail)})});
}

// Steps 1 to 3: the response document, or error document 2000 with the failure's text.
std::string ResponseOrError(const TServiceEnv& env, std::string_view request) {
  try {
    // The module is created inside the try for each call, so its parsed request is released
    // whether Answer returns or throws.
    TPortalPODM module(env);
    return module.Answer(request);
  } catch (const std::bad_alloc&) {
    // Out-of-memory is rethrown rather than turned into a document, so it is the one failure that
    // leaves PrepareResponse.
    throw;
  } catch (const EInternalError& e) {
    // This clause is tried before the broader EZoras and std::exception handlers. The detail goes
    // to the incident log, and the client sees the error's own client format filled with the
    // incident message.
    return PortalError2000(IncidentMessage(e.what(), e.ClientFormat()));
  } catch (const EZoras& e) {
    return PortalError2000(e.what());
  } catch (const std::exception& e) {
    // Any other standard exception is also logged as an incident. The "%s" format makes the client
    // text just the incident message.
    return PortalError2000(IncidentMessage(e.what(), "%s"));
  }
}

}  // namespace

std::string PrepareResponse(const TServiceEnv& env, std::string_view request) {
  const std::string response = ResponseOrError(env, request);
  std::string transported;
  // Encoding failure discards the whole response, even a successful one. The 2020 document is
  // returned as it stands, without going through the encoding.
  if (!EncodePortalTransport(response, &transported)) return PortalError2020();
  return transported;
}

void RegisterPortalService(TInvRegistry& registry, const TServiceEnv& env) {
  // env is captured by reference, so every later invocation reads the environment object passed at
  // registration.
  registry.SetHandler(kInterface, kOperation, [&env](TInvocation& call) {
    call.SetResult(PrepareResponse(env, call.Str("ARequest")));
  });
}

}  // namespace zoras
