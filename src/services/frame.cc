#include "services/frame.h"

#include <memory>
#include <optional>
#include <set>

#include "base/incident.h"
#include "base/messages.h"
#include "db/transaction.h"
#include "host/debug_log.h"
#include "security/session_exceptions.h"

namespace zoras {
namespace {

class TFrameLog {
 public:
  TFrameLog(const TServiceDef& service, const TOperation& op)
      : on_(service.debug_log),
        prefix_(std::string(service.class_name) + "." +
                std::string(op.log_name.empty() ? op.name : op.log_name)) {}
  void Write(std::string_view usr, std::string_view ending) const {
    if (on_) WriteDebugLine(usr, prefix_ + std::string(ending));
  }

 private:
  const bool on_;
  const std::string prefix_;
};

void RunWork(const TOperation& op, TOperationScope& scope) {
  switch (op.transaction) {
    case TTransaction::kNone:
      op.work(scope);
      return;
    case TTransaction::kOne:
      RunInTransaction(scope.Connection().dbZor(), [&] { op.work(scope); });
      return;
    case TTransaction::kKeepRefusals:
      RunInTransaction(
          scope.Connection().dbZor(), [&] { op.work(scope); }, TOnRefusal::kKeepRefusals);
      return;
  }
}

// The text a caller sees for an internal failure; the detail goes to the error log.
[[noreturn]] void ThrowIncident(std::string_view detail, std::string_view client_format,
                                const TServiceDef& service, const TOperation& op) {
  const std::string where = std::string(service.interface_name) + "." + std::string(op.name);
  const std::string incident = ReportIncident(where, detail);
  throw EZoras(FormatMessage(client_format, {Msg(msg::ecInternalIncident, {incident})}));
}

}  // namespace

void RunInFrame(const TServiceEnv& env, const TServiceDef& service, const TOperation& op,
                TInvocation& call) {
  const TFrameLog log(service, op);
  if (op.log_lines != kLogReceivedWithoutStart) log.Write("", ": START");
  std::string usr;
  bool end_line = true;
  try {
    if (op.before_session != nullptr) op.before_session(call);
    TNameValueList header;
    if (op.session_check != kNoSessionCheck) {
      header = TSESBODM::ReadSessionHeader(call.SessionCookie());
      // No session has an empty identifier: refused before a connection is lent, and
      // without an exception, as a client that lost its session may keep calling.
      if (header.Value("SID").empty()) {
        call.Refuse(std::make_unique<ESessionSecurityException>(Msg(msg::ecSessionRelogin)));
        return;
      }
    }
    // A caller's own query past the permits is refused before it takes a connection that
    // a login or an ordinary call may be waiting for; the permit, once held, is given back
    // after the connection.
    TQueryPermits* const permits = op.own_query ? env.query_permits : nullptr;
    if (permits != nullptr) permits->RefuseWhenFull();
    std::optional<TQueryPermits::TPermit> permit;
    auto session = TBODM::CreateFromPool<TSESBODM>(*env.pool, env.session_timeout_minutes);
    TOperationScope scope(env, call, *session, service);
    if (op.session_check != kNoSessionCheck) {
      scope.Header() = std::move(header);
      session->CheckSession(scope.Header().Value("SID"), service.application,
                            op.session_check == kSessionCheckDuringPasswordChange);
      // The log names the session's user, not the USR line a caller may write at will.
      usr = scope.Connection().CallContext().Usr;
    }
    // Per user as the session names it, not as the caller's header does.
    if (permits != nullptr) permit.emplace(permits->Acquire(scope.Connection().CallContext().Usr));
    if (op.log_lines != kNoLog) log.Write(usr, ": SOAP Request received");
    RunWork(op, scope);
    end_line = scope.EndLine();
  } catch (const EInternalError& e) {
    ThrowIncident(e.what(), e.ClientFormat(), service, op);
  } catch (const EZoras&) {
    throw;
  } catch (const std::exception& e) {
    ThrowIncident(e.what(), "%s", service, op);
  }
  if (end_line) log.Write(usr, ": END");
}

void RegisterService(TInvRegistry& registry, const TServiceEnv& env, const TServiceDef& service) {
  const TInterfaceDef* intf = registry.FindByName(service.interface_name);
  if (intf == nullptr)
    throw EZoras("RegisterService: unknown interface " + std::string(service.interface_name));
  std::set<std::string_view> rows;
  for (const TOperation& op : service.operations) {
    if (!rows.insert(op.name).second)
      throw EZoras("RegisterService: operation " + std::string(op.name) + " listed twice");
    registry.SetHandler(service.interface_name, op.name, [&env, &service, &op](TInvocation& call) {
      RunInFrame(env, service, op, call);
    });
  }
  for (const TOperationDef& declared : intf->operations)
    if (!rows.count(declared.name))
      throw EZoras("RegisterService: operation " + declared.name + " of " +
                   std::string(service.interface_name) + " has no row");
}

TRequest LoadRequest(std::string_view text) {
  try {
    return TRequest::Parse(text);
  } catch (const EInternalError&) {
    throw;
  } catch (const EZoras& e) {
    ThrowInternalError(std::string("request packet does not load: ") + e.what());
  }
}

void NotImplementedWork(TOperationScope& scope) {
  throw EZoras(Msg(msg::ecNotImplemented, {scope.Call().Operation().name}));
}

}  // namespace zoras
