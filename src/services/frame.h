// The frame every operation of the two session services runs in: the debug-log lines,
// the session module borrowed from the pool, the session check that fills the call
// context, the operation's transaction, the release of every module and of the
// connection on every path, and the separation of what a caller is told from internal
// detail.
//
// Each service is one table of TOperation rows, one per operation of its interface:
//
//   constexpr TOperation kOperations[] = {
//       {"Login", LoginWork, kNoSessionCheck, kNoLog, TTransaction::kKeepRefusals},
//       {"GetOrders", GetOrdersWork, kSessionCheck, kLogReceived, TTransaction::kNone},
//       ...
//   };
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "db/pool.h"
#include "host/soap_registry.h"
#include "packet/request.h"
#include "packet/text_packet.h"
#include "security/sessions.h"
#include "settings/query_permits.h"
#include "settings/sql_query.h"

namespace zoras {

// What the services need from the process: constant once requests are served.
struct TServiceEnv {
  TPoolManager* pool = nullptr;
  int session_timeout_minutes = 10;  // SIDTO
  // SQLTO: how long a caller's own query may run (0: as long as the statement bound).
  std::chrono::milliseconds query_time_bound = TSQLBODM::kTimeBound;
  // The permits of the callers' own queries; null: they are not limited.
  TQueryPermits* query_permits = nullptr;
};

class TOperationScope;
// The body of one operation. It reads its parameters from the call, runs business
// modules on the scope's connection and sets the call's result; it never begins or ends
// a transaction (the frame does, as the operation's row says).
using TOperationWork = void (*)(TOperationScope&);

// How the frame runs an operation's work on the database.
enum class TTransaction {
  kNone,          // every statement commits on its own (reads, not-yet-built operations)
  kOne,           // one transaction: any failure, a refusal included, leaves nothing
  kKeepRefusals,  // one transaction that a login or password rule's refusal (ERefusal)
                  // commits, so the wrong password it counted stays counted
};

// Whether an operation checks the caller's session, and whether it serves a session
// whose user must change the password first (only the password change and the logout
// do: the login that demanded the change gave the caller that session for them).
enum class TSessionCheck { kNone, kFull, kDuringPasswordChange };
inline constexpr TSessionCheck kSessionCheck = TSessionCheck::kFull;
inline constexpr TSessionCheck kNoSessionCheck = TSessionCheck::kNone;
inline constexpr TSessionCheck kSessionCheckDuringPasswordChange =
    TSessionCheck::kDuringPasswordChange;
// An operation that runs a caller's own query (GetSQL).
inline constexpr bool kOwnQuery = true;
// The debug-log lines of an operation besides its END line.
enum TLogLines {
  kNoLog,                    // START only
  kLogReceived,              // START and "SOAP Request received"
  kLogReceivedWithoutStart,  // "SOAP Request received" only (the order-entry screen)
};

// A check of the call's own parameters that an operation runs before its session module
// is created: a call it refuses takes no connection and is refused whatever its session.
using TCallCheck = void (*)(const TInvocation&);

// One row of a service's operation table.
struct TOperation {
  std::string_view name;        // as the interface declares it
  TOperationWork work;          // NotImplementedWork until the operation is built
  TSessionCheck session_check;  // every operation but Login (and the notice) checks it
  TLogLines log_lines;          // START and "SOAP Request received" lines
  TTransaction transaction;
  std::string_view log_name = {};  // the name in log lines when it differs ("LogIn")
  // Holds a permit of TServiceEnv::query_permits while it runs: refused at once, before a
  // connection is lent, when all are held, and after the session check when the session's
  // user runs one already.
  bool own_query = false;
  // Runs after the START line, before the session header is read; null: none.
  TCallCheck before_session = nullptr;
};

// A service: its interface, its log-line prefix, the application its sessions belong to
// and its operation table.
struct TServiceDef {
  std::string_view interface_name;  // "IZORPoslovalnica"
  std::string_view class_name;      // "TZORPoslovalnica": the prefix of its log lines
  std::string_view application;     // "P" branch office, "C" headquarters
  bool debug_log;                   // writes START / SOAP Request received / END lines
  std::span<const TOperation> operations;
};

// What the operation's work sees. Modules it creates on Connection() must be released
// before the work returns (they are locals of the work).
class TOperationScope {
 public:
  TOperationScope(const TServiceEnv& env, TInvocation& call, TSESBODM& session,
                  const TServiceDef& service)
      : env_(env), call_(call), session_(session), service_(service) {}

  const TServiceEnv& Env() const { return env_; }
  TInvocation& Call() { return call_; }
  TSESBODM& Session() { return session_; }
  TDM& Connection() { return session_.RequireConnection(); }
  const TServiceDef& Service() const { return service_; }
  // The call's session header (SID, USR); empty for operations without the check.
  TNameValueList& Header() { return header_; }
  // Ends the call without its END line: the paths on which an operation writes none.
  void OmitEndLine() { end_line_ = false; }
  bool EndLine() const { return end_line_; }

 private:
  const TServiceEnv& env_;
  TInvocation& call_;
  TSESBODM& session_;
  const TServiceDef& service_;
  TNameValueList header_;
  bool end_line_ = true;
};

// Runs `op` for `call` in the frame. A failure anywhere leaves the START line without an
// END line, rolls the operation's transaction back (but for what kKeepRefusals keeps) and
// propagates: the SOAP layer answers it with a fault. An internal failure (EInternalError,
// or any exception that is not an EZoras) is written to the error log under an incident
// number and reaches the caller as a short text with that number. The session module and
// its connection are released first in every case.
void RunInFrame(const TServiceEnv& env, const TServiceDef& service, const TOperation& op,
                TInvocation& call);

// Installs every operation of `service` in the registry. Throws EZoras at start-up when
// the table and the interface's declared operations differ (a missing or unknown row).
// `env` and `service` must outlive the registry's use.
void RegisterService(TInvRegistry& registry, const TServiceEnv& env, const TServiceDef& service);

// The request packet `text` of an operation. Throws EZoras "INTERNAL ERROR !" for a text
// that does not open as a packet, whatever the reader found wrong with it.
TRequest LoadRequest(std::string_view text);

// The work of an operation whose code is not built yet: "Operation X is not implemented
// yet", after the frame's session check.
void NotImplementedWork(TOperationScope& scope);

}  // namespace zoras
