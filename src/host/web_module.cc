/*
 * Routes each HTTP request by its path: paths starting /soap go to the SOAP dispatcher, /wsdl to
 * the WSDL publisher or its list, exactly /health to the health check, and anything else to the
 * HTML overview. TWSMain::Dispatch catches any std::exception escaping a branch, logs it with the
 * body and answers 500. DispatchSoap turns parse errors, handler exceptions and refusals into SOAP
 * faults. TWebApp keeps the generated WSDL per interface and base URL under its own mutex.
 * THealthCheck keeps at most one probe thread running, and callers arriving meanwhile wait for
 * that probe's answer up to their own deadline.
 */
#include "host/web_module.h"

#include <algorithm>
#include <cctype>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "host/debug_log.h"
#include "host/soap_envelope.h"
#include "host/wsdl.h"

namespace zoras {
namespace {

constexpr std::string_view kXmlType = "text/xml; charset=\"utf-8\"";
constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
constexpr std::string_view kTextType = "text/plain; charset=utf-8";
constexpr size_t kMaxCachedWsdl = 32;
constexpr std::string_view kHealthPath = "/health";
// The interface whose callers PORTALHOSTS restricts.
constexpr std::string_view kPortalInterface = "IRAVOravuv";

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  // Only `s` is folded to lower case, so every prefix passed here must already be lower case, as
  // "/soap", "/wsdl" and kHealthPath are.
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// "/soap/IZORCentrala" -> "IZORCentrala"; "/soap" -> "".
std::string_view AfterMask(std::string_view path, size_t mask_len) {
  // Skips the leading slash and the mask word; callers pass only paths known to start with it, so
  // the offset lies inside the path. Traced: "/soap/IZORCentrala/x" gives "/IZORCentrala/x", then
  // "IZORCentrala/x", then "IZORCentrala"; "/soapIZOR" gives "IZOR".
  std::string_view rest = path.substr(1 + mask_len);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  const size_t slash = rest.find('/');
  return slash == std::string_view::npos ? rest : rest.substr(0, slash);
}

TWebResponse Fault(const std::exception& e) {
  return {500, std::string(kXmlType), WriteSoapFault(e)};
}

TWebResponse PortalRefused() {
  return {403, std::string(kTextType), Msg(msg::ecPortalPeerRefused) + "\n"};
}

}  // namespace

std::string_view TargetPath(std::string_view target) {
  const size_t q = target.find_first_of("?#");
  return q == std::string_view::npos ? target : target.substr(0, q);
}

std::string TWebApp::Wsdl(const TInterfaceDef& intf, const std::string& base_url) {
  // The newline keeps each interface and URL pair distinct within one key.
  const std::string key = intf.name + '\n' + base_url;
  {
    TMutexLock lock(mu_);
    auto it = wsdl_cache_.find(key);
    if (it != wsdl_cache_.end()) return it->second;
  }
  // Built outside the lock so a slow build does not hold up other requests; two threads missing
  // the same key both build it, and emplace keeps the first entry.
  std::string wsdl = WriteWsdl(intf, base_url);
  TMutexLock lock(mu_);
  // Host headers come from clients: keep the cache bounded whatever they send.
  if (wsdl_cache_.size() >= kMaxCachedWsdl) wsdl_cache_.clear();
  wsdl_cache_.emplace(key, wsdl);
  return wsdl;
}

THealthCheck::~THealthCheck() {
  if (thread_.joinable()) thread_.join();
}

bool THealthCheck::Healthy(std::chrono::milliseconds wait) {
  TMutexLock lock(mu_);
  // A new probe starts only when none is running; otherwise this caller waits on the one already
  // running.
  if (!running_) {
    // The last probe has ended (it set running_ last), so its thread joins at once.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    ++started_;
    thread_ = std::thread([this] {
      const bool answer = probe_();
      TMutexLock lock(mu_);
      last_answer_ = answer;
      ++finished_;
      running_ = false;
      done_.NotifyAll();
    });
  }
  // The number of the probe running now, whether just started or already under way; the caller
  // waits until finished_ reaches it.
  const uint64_t mine = started_;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The empty body waits again after each wake-up; the loop stops once that probe has finished or
  // WaitUntil returns false.
  while (finished_ < mine && done_.WaitUntil(mu_, deadline)) {
  }
  // A probe still running at the deadline counts as unhealthy. It keeps running, and later callers
  // share its answer.
  return finished_ >= mine && last_answer_;
}

bool TWSMain::IsSoapRequest(const TWebRequest& req) {
  const std::string_view path = TargetPath(req.target);
  return StartsWithNoCase(path, "/soap");
}

bool TWSMain::IsHealthRequest(const TWebRequest& req) {
  const std::string_view path = TargetPath(req.target);
  // The length check plus the prefix test make the match exact apart from letter case: "/HEALTH"
  // matches, "/healthz" does not.
  return path.size() == kHealthPath.size() && StartsWithNoCase(path, kHealthPath);
}

TWebResponse TWSMain::Dispatch(const TWebRequest& req) {
  const std::string_view path = TargetPath(req.target);
  try {
    // Prefix tests, so "/soapX" also reaches the SOAP dispatcher; health is checked only after
    // soap and wsdl.
    if (StartsWithNoCase(path, "/soap")) return DispatchSoap(req, path);
    if (StartsWithNoCase(path, "/wsdl")) return DispatchWsdl(req, path);
    if (IsHealthRequest(req)) return DispatchHealth(req);
    return {200, std::string(kHtmlType),
            WriteServiceOverview(app_.Registry(), BaseUrlFromHost(req.host, app_.Port()))};
  } catch (const std::exception& e) {
    // A failure outside the SOAP operations: logged with the request, then answered
    // with status 500 and the message.
    WriteDebugErrorEntry(e.what(), req.body);
    return {500, "text/plain; charset=utf-8", e.what()};
  }
}

TWebResponse TWSMain::DispatchSoap(const TWebRequest& req, std::string_view path) {
  if (req.method != "POST") {
    return {405, "text/plain; charset=utf-8",
            "SOAP calls are posted to this address; the WSDL is under /wsdl"};
  }
  // A refused peer learns nothing from the portal: not even how its envelope reads. The
  // interface named in the path is refused before parsing, one reached otherwise after.
  const auto refused = [&](std::string_view intf) {
    return EqualsIgnoreCase(intf, kPortalInterface) && !app_.PortalPeers().Allows(req.peer);
  };
  if (refused(AfterMask(path, 4))) return PortalRefused();
  TSoapCall call;
  try {
    // The interface may be resolved from the envelope or the SOAPAction rather than the path,
    // which is why the portal check is repeated on the parsed call.
    call = ParseSoapCall(app_.Registry(), req.body, AfterMask(path, 4), req.soap_action);
  } catch (const ESoapRequestError& e) {
    WriteDebugErrorEntry(e.what(), req.body);
    // Only parse errors are logged with the body and answered as faults; any other exception
    // reaches Dispatch and becomes a plain-text 500.
    return Fault(e);
  }
  if (refused(call.intf->name)) return PortalRefused();
  TInvocation invocation(*call.intf, *call.op, std::move(call.args), std::move(call.cookie));
  try {
    if (!call.op->handler) throw EZoras(Msg(msg::ecNotImplemented, {call.op->name}));
    call.op->handler(invocation);
    // A refusal is honoured only after the handler returns normally; the response is then a fault,
    // and no result is written.
    if (invocation.Refusal() != nullptr) return Fault(*invocation.Refusal());
  } catch (const std::exception& e) {
    return Fault(e);
  } catch (...) {
    // Exceptions not derived from std::exception still become a fault instead of leaving the
    // request.
    return Fault(EZoras(Msg(msg::ecInternalError)));
  }
  return {200, std::string(kXmlType), WriteSoapResponse(invocation)};
}

TWebResponse TWSMain::DispatchWsdl(const TWebRequest& req, std::string_view path) {
  const std::string base_url = BaseUrlFromHost(req.host, app_.Port());
  const std::string_view name = AfterMask(path, 4);
  // "/wsdl" with no interface name lists every published interface.
  if (name.empty()) return {200, std::string(kHtmlType), WriteWsdlList(app_.Registry(), base_url)};
  const TInterfaceDef* intf = app_.Registry().FindByName(name);
  if (!intf)
    return {404, "text/plain; charset=utf-8",
            "No interface named '" + std::string(name) + "' is published"};
  return {200, std::string(kXmlType), app_.Wsdl(*intf, base_url)};
}

TWebResponse TWSMain::DispatchHealth(const TWebRequest& req) {
  THealthCheck* health = app_.Health();
  // The time left of kHealthWait since the request arrived. A request that waited 1200 ms in the
  // queue gets -200 ms, clamped to zero, so it takes only an answer that is already there.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      req.received + kHealthWait - std::chrono::steady_clock::now());
  if (health == nullptr || health->Healthy(std::max(left, std::chrono::milliseconds(0))))
    return {200, std::string(kTextType), "OK\n"};
  return {503, std::string(kTextType), "The database does not answer\n"};
}

}  // namespace zoras
