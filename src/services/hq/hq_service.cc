// IZORCentrala, the headquarters service (class TZORCentrala). Its frame writes no log
// lines; every operation but Login checks the session.
#include "services/hq/order_acceptance.h"
#include "services/services.h"
#include "services/session_operations.h"

namespace zoras {
namespace {

constexpr TOperation kOperations[] = {
    kLoginOperation,
    kLogoutOperation,
    kChangePasswordOperation,
    {"GetOrders", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderAccount", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderTransactions", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"ChangeOrderStatus", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderRevision", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderPoo", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetTransaction", HqGetTransactionWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"ChangeTransactionStatus", ChangeTransactionStatusWork, kSessionCheck, kNoLog,
     TTransaction::kOne},
    {"GetTransactionRealization", HqGetTransactionRealizationWork, kSessionCheck, kNoLog,
     TTransaction::kNone},
    {"GetDepository", HqGetDepositoryWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetPrintdata", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOsbSif", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"SaveOsbSif", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"UnlockOrder", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetThirdRight", NotImplementedWork, kSessionCheck, kNoLog, TTransaction::kNone},
};

constexpr TServiceDef kHqService{"IZORCentrala", "TZORCentrala", "C", false, kOperations};

}  // namespace

void RegisterHqService(TInvRegistry& registry, const TServiceEnv& env) {
  RegisterService(registry, env, kHqService);
}

}  // namespace zoras
