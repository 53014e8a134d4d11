// IZORCentrala, the headquarters service (class TZORCentrala). Its frame writes no log
// lines; every operation but Login checks the session.
#include "services/hq/hq_depository.h"
#include "services/hq/hq_parties.h"
#include "services/hq/hq_print.h"
#include "services/hq/order_acceptance.h"
#include "services/hq/order_realization.h"
#include "services/hq/order_review.h"
#include "services/hq/order_screen.h"
#include "services/services.h"
#include "services/session_operations.h"

namespace zoras {
namespace {

// Each entry binds a call name to its work function, with a session check and no log line. Login,
// Logout and ChangePassword come from the shared session operations. The last field picks the
// transaction. kOne wraps the work in a single transaction, so GetOrderAccount's hold on a package
// is undone if the rest of the opening throws. Under kOne, ChangeOrderStatus confirms all of a
// package's entered orders or none.
constexpr TOperation kOperations[] = {
    kLoginOperation,
    kLogoutOperation,
    kChangePasswordOperation,
    {"GetOrders", HqGetOrdersWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderAccount", HqGetOrderAccountWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetOrderTransactions", HqGetOrderTransactionsWork, kSessionCheck, kNoLog,
     TTransaction::kNone},
    {"ChangeOrderStatus", HqChangeOrderStatusWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetOrderRevision", HqGetOrderRevisionWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetOrderPoo", HqGetOrderPooWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetTransaction", HqGetTransactionWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"ChangeTransactionStatus", ChangeTransactionStatusWork, kSessionCheck, kNoLog,
     TTransaction::kOne},
    {"GetTransactionRealization", HqGetTransactionRealizationWork, kSessionCheck, kNoLog,
     TTransaction::kNone},
    {"GetDepository", HqGetDepositoryWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"GetPrintdata", HqGetPrintdataWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetOsbSif", HqGetOsbSifWork, kSessionCheck, kNoLog, TTransaction::kNone},
    {"SaveOsbSif", HqSaveOsbSifWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"UnlockOrder", HqUnlockOrderWork, kSessionCheck, kNoLog, TTransaction::kOne},
    {"GetThirdRight", HqGetThirdRightWork, kSessionCheck, kNoLog, TTransaction::kNone},
};

// Ties the interface name IZORCentrala and the class name TZORCentrala to the operation table
// above; RegisterService reads the remaining arguments.
constexpr TServiceDef kHqService{"IZORCentrala", "TZORCentrala", "C", false, kOperations};

}  // namespace

// Hands the compile-time definition to RegisterService together with the environment; nothing here
// depends on per-call state.
void RegisterHqService(TInvRegistry& registry, const TServiceEnv& env) {
  RegisterService(registry, env, kHqService);
}

}  // namespace zoras
