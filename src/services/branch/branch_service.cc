// IZORPoslovalnica, the branch-office service (class TZORPoslovalnica).
#include "services/services.h"
#include "services/session_operations.h"

namespace zoras {
namespace {

// Every operation but Login checks the session; SaveOsbDetail and SavePogDetail write
// client and contract records, so they check it too. GetObvestilo serves a notice to
// callers that have not logged in.
constexpr TOperation kOperations[] = {
    kLoginOperation,
    kLogoutOperation,
    kChangePasswordOperation,
    {"GetOrders", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"GetOrderAccount", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"GetClients", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetStocks", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetAccounts", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderTransactions", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"ChangeOrderStatus", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"DeleteOrder", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"GetOrderPoo", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"DeleteOrderPoo", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderRcn", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"SaveOrderRcn", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"DeleteOrderRcn", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOsbSif", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"SaveOsbSif", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"GetOrderAddress", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetRevision", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetTransaction", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"SaveTransaction", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"DeleteTransaction", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"StornoTransaction", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"GetTransactionRealization", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetPrintdata", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOsbDetail", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"SaveOsbDetail", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"SavePogDetail", NotImplementedWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"GetProfil", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetProfilCalc", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetProfilCalc2Splosno", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetProfilCalc2UstrezneSkupine", NotImplementedWork, kSessionCheck, kNoLog,
     TTransaction::kNone},
    {"SaveProfil", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetUstreznost", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetObvestilo", NotImplementedWork, kNoSessionCheck, kNoLog, TTransaction::kNone},
    {"GetSQL", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetThirdRight", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
};

constexpr TServiceDef kBranchService{"IZORPoslovalnica", "TZORPoslovalnica", "P", true,
                                     kOperations};

}  // namespace

void RegisterBranchService(TInvRegistry& registry, const TServiceEnv& env) {
  RegisterService(registry, env, kBranchService);
}

}  // namespace zoras
