/*
 * Answers one portal request document by looking up its request element's name in a fixed table
 * and calling that row's member handler. It also sets the call context that portal writes run
 * under on a connection. Answer parses the text into the module's own xmlRequest, so the request
 * node handed to a handler points into a document that lives as long as the module. The table is
 * scanned in order, and the first row with a matching name decides the outcome.
 */
#include "services/portal/portal_podm.h"

#include "base/errors.h"
#include "base/messages.h"
#include "db/bodm.h"
#include "packet/portal_document.h"
#include "security/users.h"

namespace zoras {
namespace {

// The user, session and application of every portal write.
constexpr std::string_view kPortalUser = "RAVORAVUV";
constexpr std::string_view kPortalSession = "-1";
constexpr std::string_view kPortalApplication = "X";

// The handlers are built request by request; until then a request answers that it is not
// implemented yet, distinct from a name the portal does not know.
constexpr TPortalRequest kRequests[] = {
    {"RequestUserDepositories", "ResponseUserDepositories", &TPortalPODM::UserDepositories},
    {"RequestSecuritiesPriceList", "ResponseSecuritiesPriceList", nullptr},
    {"RequestDepositorySaldo", "ResponseDepositorySaldo", &TPortalPODM::DepositorySaldo},
    {"RequestDepositoryTransactions", "ResponseDepositoryTransactions",
     &TPortalPODM::DepositoryTransactions},
    {"RequestSecurityCalculation", "ResponseSecurityCalculation", nullptr},
    {"RequestSecurities", "ResponseSecurities", nullptr},
    {"RequestUserSecurities", "ResponseUserSecurities", nullptr},
    {"PlaceOrder", "OrderConfirmation", nullptr},
    {"RequestOrderList", "ResponseOrderList", nullptr},
    {"RequestCancelOrder", "ResponseCancelOrder", nullptr},
    {"RequestChangeOrder", "ResponseChangeOrder", nullptr},
    {"RequestSecurityPrice", "ResponseSecurityPrice", nullptr},
    {"RequestCurrencyExchangeRates", "ResponseCurrencyExchangeRates", nullptr},
    {"RequestDepositoryMoneyAccounts", "ResponseDepositoryMoneyAccounts",
     &TPortalPODM::DepositoryMoneyAccounts},
    {"RequestOrderCodes", "ResponseOrderCodes", nullptr},
    {"RequestUserData", "ResponseUserData", &TPortalPODM::UserData},
    {"RequestChangeConsent", "ResponseChangeConsent", &TPortalPODM::ChangeConsent},
};

}  // namespace

std::span<const TPortalRequest> PortalRequests() { return kRequests; }

std::string TPortalPODM::Answer(std::string_view request) {
  // The request is loaded into the member document, not a local one, because the pugixml node
  // taken from it next is only a handle into that document.
  LoadPortalRequest(request, &xmlRequest);
  const pugi::xml_node node = PortalRequestNode(xmlRequest);
  const std::string_view name = PortalRequestName(node);
  for (const TPortalRequest& row : kRequests) {
    // Names are compared exactly. A later row repeating a name would never be reached.
    if (row.request != name) continue;
    // A name the table knows but whose handler is null gets its own error naming the request. This
    // is distinct from the unknown-name error after the loop.
    if (row.handler == nullptr) throw EZoras(Msg(msg::ecPortalNotImplemented, {name}));
    // Calls the row's member-function pointer on this module. The handler receives the row's
    // response element name, so it names its response element from the table.
    return (this->*row.handler)(node, row.response);
  }
  throw EZoras(Msg(msg::ecErrorFunctionNotSupported));
}

void SetPortalWriteContext(TDM& connection) {
  TCallContext& context = connection.CallContext();
  // Clearing first keeps values set by an earlier user of the connection out of this context.
  // SfOrg is only assigned below when the lookup succeeds.
  context.Clear();
  context.SID = std::string(kPortalSession);
  context.Usr = std::string(kPortalUser);
  context.SfApp = std::string(kPortalApplication);
  // The user module is created on the same connection after the context fields are set, and a
  // failed query here propagates out.
  auto users = TBODM::CreateOnConnection<TUSRBODM>(connection);
  if (users->FindUser(kPortalUser)) context.SfOrg = static_cast<int>(users->Unit());
}

}  // namespace zoras
