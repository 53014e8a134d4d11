// IZORPoslovalnica, the branch-office service (class TZORPoslovalnica).
#include "services/branch/branch_print.h"
#include "services/branch/client_operations.h"
#include "services/branch/order_entry.h"
#include "services/branch/order_parties.h"
#include "services/branch/order_queries.h"
#include "services/branch/profile_operations.h"
#include "services/services.h"
#include "services/session_operations.h"

namespace zoras {
namespace {

// Every operation but Login checks the session; SaveOsbDetail and SavePogDetail write
// client and contract records, so they check it too. GetObvestilo serves a notice to
// callers that have not logged in. Every operation that writes runs in one transaction;
// GetTransaction writes too (the new order row, a client imported from the register), and
// so do a print (its trail row), GetProfil (the client imported from the register) and
// SaveProfil (a questionnaire's rows, all or none). GetUstreznost refuses a client key of 0
// before it takes a connection.
constexpr TOperation kOperations[] = {
    kLoginOperation,
    kLogoutOperation,
    kChangePasswordOperation,
    {"GetOrders", GetOrdersWork, kSessionCheck, kLogReceived, TTransaction::kNone},
    {"GetOrderAccount", GetOrderAccountWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"GetClients", GetClientsWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetStocks", GetStocksWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetAccounts", GetAccountsWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderTransactions", GetOrderTransactionsWork, kSessionCheck, kLogReceived,
     TTransaction::kOne},
    {"ChangeOrderStatus", ChangeOrderStatusWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"DeleteOrder", DeleteOrderWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"GetOrderPoo", GetOrderPooWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"DeleteOrderPoo", DeleteOrderPooWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetOrderRcn", GetOrderRcnWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"SaveOrderRcn", SaveOrderRcnWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"DeleteOrderRcn", DeleteOrderRcnWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetOsbSif", GetOsbSifWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"SaveOsbSif", SaveOsbSifWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"GetOrderAddress", GetOrderAddressWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetRevision", GetRevisionWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetTransaction", GetTransactionWork, kSessionCheck, kLogReceivedWithoutStart,
     TTransaction::kOne},
    {"SaveTransaction", SaveTransactionWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"DeleteTransaction", DeleteTransactionWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"StornoTransaction", StornoTransactionWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"GetTransactionRealization", GetTransactionRealizationWork, kSessionCheck, kNoLog,
     TTransaction::kNone},
    {"GetPrintdata", GetPrintdataWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetOsbDetail", GetOsbDetailWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"SaveOsbDetail", SaveOsbDetailWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"SavePogDetail", SavePogDetailWork, kSessionCheck, kLogReceived, TTransaction::kOne},
    {"GetProfil", GetProfilWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetProfilCalc", GetProfilCalcWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetProfilCalc2Splosno", GetProfilCalc2SplosnoWork, kSessionCheck, kNoLog,
     TTransaction::kNone},
    {"GetProfilCalc2UstrezneSkupine", GetProfilCalc2UstrezneSkupineWork, kSessionCheck, kNoLog,
     TTransaction::kNone},
    {"SaveProfil", SaveProfilWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetUstreznost",
     GetUstreznostWork,
     kSessionCheck,
     kNoLog,
     TTransaction::kNone,
     {},
     false,
     CheckUstreznostClient},
    {"GetObvestilo", GetObvestiloWork, kNoSessionCheck, kNoLog, TTransaction::kNone},
    {"GetSQL", GetSQLWork, kSessionCheck, kNoLog, TTransaction::kNone, {}, kOwnQuery},
    {"GetThirdRight", GetThirdRightWork, kSessionCheck, kNoLog, TTransaction::kOne},
};

constexpr TServiceDef kBranchService{"IZORPoslovalnica", "TZORPoslovalnica", "P", true,
                                     kOperations};

}  // namespace

void RegisterBranchService(TInvRegistry& registry, const TServiceEnv& env) {
  RegisterService(registry, env, kBranchService);
}

}  // namespace zoras
