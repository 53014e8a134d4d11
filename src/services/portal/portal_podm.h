// TPortalPODM: the request module of one portal call. It owns the parsed request document
// and nothing else; it is created for the call and released when the call ends. The
// request handlers are its operations: each takes the request element and returns the
// whole response document, and creates the data modules it uses for the call.
#pragma once

#include <pugixml.hpp>

#include <span>
#include <string>
#include <string_view>

#include "db/dm.h"
#include "services/frame.h"

namespace zoras {

class TPortalPODM;

// A request handler: the request element and the name of its response element in, the
// response document out. Throws EZoras with the text the error document carries.
using TPortalHandler = std::string (TPortalPODM::*)(const pugi::xml_node& request,
                                                    std::string_view response);

// One row of the request table.
struct TPortalRequest {
  std::string_view request;   // the request element's name, compared exactly
  std::string_view response;  // the response element's name
  TPortalHandler handler;     // null until the request is built
};

// Every request the portal knows, in the order the request element's name is compared.
std::span<const TPortalRequest> PortalRequests();

class TPortalPODM {
 public:
  // `env` gives the handlers the pool their data modules borrow connections from.
  explicit TPortalPODM(const TServiceEnv& env) : env_(env) {}

  TPortalPODM(const TPortalPODM&) = delete;
  TPortalPODM& operator=(const TPortalPODM&) = delete;

  // Reads `request` into the request document, finds the request element (the root's
  // first child node) in the request table and runs its handler. Returns the response
  // document. Throws EZoras: the document's refusals (LoadPortalRequest,
  // PortalRequestNode), "Function not supported !" for a name the table lacks, "Request X
  // is not implemented yet" for a request whose handler is not built, and whatever the
  // handler throws.
  std::string Answer(std::string_view request);

  const TServiceEnv& Env() const { return env_; }

  // The requests about a client and the client's contracts (portal_depository.cc).
  // Each reads its parameters from `request`, answers with the element `response`.
  std::string UserDepositories(const pugi::xml_node& request, std::string_view response);
  std::string DepositorySaldo(const pugi::xml_node& request, std::string_view response);
  std::string DepositoryTransactions(const pugi::xml_node& request, std::string_view response);
  std::string DepositoryMoneyAccounts(const pugi::xml_node& request, std::string_view response);
  std::string UserData(const pugi::xml_node& request, std::string_view response);
  std::string ChangeConsent(const pugi::xml_node& request, std::string_view response);

 private:
  const TServiceEnv& env_;
  pugi::xml_document xmlRequest;
};

// The call context a portal write runs under on `connection`: session "-1", user
// "RAVORAVUV", application "X", and the organisation unit of the application-server user
// "RAVORAVUV" when that user exists (else none). The records and the activity trail of
// every module created on the connection then carry it. Throws the user lookup's
// database failure.
void SetPortalWriteContext(TDM& connection);

}  // namespace zoras
