// The front door over real HTTP: routing, dispatch of every operation, faults, keep-alive
// and pipelining, the refusals of bad input, deadlines, the bounds on connections, bodies
// and queued requests, the health check, and a clean and bounded stop.
#include "host/http_server.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "host/boot_settings.h"
#include "host/debug_log.h"
#include "host/soap_envelope.h"
#include "host/web_module.h"
#include "security/session_exceptions.h"
#include "support/raw_http.h"

namespace zoras {
namespace {

using namespace std::chrono_literals;
using testing::BodyOf;
using testing::Get;
using testing::Post;
using testing::RawConnection;
using testing::StatusOf;

// Builds a SOAP 1.1 envelope as text. `params` and `header` are pasted in verbatim, so callers
// escape their own XML: the test passes `a&amp;b` to get `a&b` on the server. Example:
// Envelope("urn:x", "Op", "<A>1</A>") ends in `<soap:Body><m:Op
// xmlns:m="urn:x"><A>1</A></m:Op></soap:Body></soap:Envelope>`.
std::string Envelope(std::string_view ns, std::string_view op, std::string_view params,
                     std::string_view header = {}) {
  std::string e =
      "<?xml version=\"1.0\"?><soap:Envelope "
      "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">";
  // An empty header adds no `soap:Header` element at all, rather than an empty one.
  if (!header.empty()) e += "<soap:Header>" + std::string(header) + "</soap:Header>";
  e += "<soap:Body><m:" + std::string(op) + " xmlns:m=\"" + std::string(ns) + "\">" +
       std::string(params) + "</m:" + std::string(op) + "></soap:Body></soap:Envelope>";
  return e;
}

// Envelopes in this namespace reach the IZORPoslovalnica handlers set up in Start. The "unknown
// interface" case shows that a namespace the registry does not publish is refused.
constexpr std::string_view kBranchNs = "urn:UZORPoslovalnicaIntf-IZORPoslovalnica";

// Each test gets a server on loopback, started in SetUp with default limits. A test that needs
// other limits calls Start again, which first tears down the running server. The GetOrders handler
// and the test body share `calls_`, `blocked_` and `released_`; `released_` is paired with `mu_`
// and `release_` to hold "block" calls until Release.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(THttpLimits{}); }
  // Release comes before Stop so that any GetOrders call still waiting on "block" returns, and
  // Stop does not wait on it.
  void TearDown() override {
    Release();
    // `server_` is already null when a test has reset it itself, as the session-ending test does.
    if (server_) server_->Stop();
    server_.reset();
    health_.reset();
    // Restores the defaults and the log folder, so the settings the logging test installs do not
    // carry into later tests.
    SetBootSettings(TBootSettings());
    SetDebugLogFolderForTesting({});
  }

  void Start(THttpLimits limits) {
    THttpServerOptions options;
    options.limits = limits;
    Start(std::move(options));
  }

  // `probe` stands in for the database check behind /health (none: no check).
  void Start(THttpServerOptions options, std::function<bool()> probe = nullptr) {
    // Ends handlers blocked on the previous server, then destroys that server before its health
    // check. The dispatcher still reaches `app_`, and `app_` was given `health_.get()`, so the
    // check must outlive every request the old server can run.
    Release();
    server_.reset();
    health_.reset();
    // Without this, "block" calls on the new server would return at once, because Release leaves
    // the flag set.
    released_ = false;
    // Rebuilt from the standard set each time. Only GetOrders and Login get handlers below, and
    // the not-implemented test counts every other operation.
    registry_ = TInvRegistry::Standard();
    // Two operations get code so that results, var parameters and detail faults travel.
    // GetOrders of "slow" takes 400 ms; of "block", until Release() (20 s at most).
    registry_.SetHandler("IZORPoslovalnica", "GetOrders", [this](TInvocation& call) {
      // Gives StopFinishesRequestsInFlight a call that is still running when Stop begins.
      if (call.Str("AXMLDPRequest") == "slow") std::this_thread::sleep_for(400ms);
      if (call.Str("AXMLDPRequest") == "block") {
        // Counted before waiting, so WaitBlocked sees the call once it sits in the handler.
        // `wait_for` bounds the wait at 20 s even if nothing releases it.
        ++blocked_;
        std::unique_lock<std::mutex> lock(mu_);
        release_.wait_for(lock, 20s, [this] { return released_; });
      }
      // Echoes the request into the var parameter and the session cookie into the result. For
      // example, request "one" with cookie SID=7 gives "var:one" and "cookie:SID=7"; without a
      // cookie the result is "cookie:(none)".
      call.Var("AXMLMPDPResponse") = "var:" + call.Str("AXMLDPRequest");
      call.SetResult("cookie:" + call.SessionCookie().value_or("(none)"));
      // Counted only when a handler runs to its end. The bad-input test expects 0, showing that no
      // refused request reached an operation; the session test expects 1 once a released call
      // finishes after the stop.
      ++calls_;
    });
    registry_.SetHandler("IZORPoslovalnica", "Login", [](TInvocation& call) {
      // Always throws, so every Login carries the exception's fields ("1234" and the username)
      // into the fault detail as SID and USR.
      throw EPasswordExpiredException("Geslo je poteklo", "1234", call.Str("AUsername"));
    });
    // Without a probe, `health_` stays null and the app is built with no health check.
    if (probe) health_ = std::make_unique<THealthCheck>(std::move(probe));
    app_ = std::make_unique<TWebApp>(registry_, 0, health_.get());
    // Always loopback. Tests reach the server through `server_->Port()`, never a fixed port.
    options.address = "127.0.0.1";
    // A TWSMain is built over `app_` for each request. The second and third predicates mark
    // non-SOAP and health requests; the queue and blocking tests expect those to be answered while
    // every worker is busy.
    server_ = std::make_unique<TWSWBBridge>(
        options, [this](const TWebRequest& r) { return TWSMain(*app_).Dispatch(r); },
        [](const TWebRequest& r) { return !TWSMain::IsSoapRequest(r); },
        [](const TWebRequest& r) { return TWSMain::IsHealthRequest(r); });
    server_->Activate();
  }

  // Lets every blocked GetOrders call end.
  void Release() {
    // The flag is set under `mu_` before the notify, so every waiter's predicate sees it. It stays
    // set until the next Start, so later "block" calls do not wait.
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    release_.notify_all();
  }

  // Waits until `n` calls are blocked in GetOrders.
  bool WaitBlocked(int n) {
    // Polls at most 500 times at 10 ms, about 5 s, then reports whether `n` calls arrived. Start
    // never zeroes `blocked_`, so the count runs from the fixture's creation; that is why the
    // blocking test resets it each round.
    for (int i = 0; i < 500 && blocked_.load() < n; ++i) std::this_thread::sleep_for(10ms);
    return blocked_.load() >= n;
  }

  std::string Exchange(const std::string& request) {
    // One fresh connection per call. It closes when `c` leaves scope, so each request is answered
    // alone.
    RawConnection c(server_->Port());
    EXPECT_TRUE(c.Send(request));
    return c.ReadResponse();
  }

  TInvRegistry registry_;
  std::unique_ptr<THealthCheck> health_;
  std::unique_ptr<TWebApp> app_;
  // Reset explicitly and first in Start and TearDown, ahead of `health_`, for the reason given at
  // Start.
  std::unique_ptr<TWSWBBridge> server_;
  // Both counters are atomic because handlers update them on the server's threads while the test
  // reads them.
  std::atomic<int> calls_{0};
  std::atomic<int> blocked_{0};
  std::mutex mu_;
  std::condition_variable release_;
  bool released_ = false;  // guarded by mu_
};

std::string Call(std::string_view value) {
  // The value is inserted raw into the request parameter of GetOrders. Use it where only that
  // value matters.
  return Post("/soap", Envelope(kBranchNs, "GetOrders",
                                "<AXMLDPRequest>" + std::string(value) + "</AXMLDPRequest>"));
}

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
  // Whole milliseconds, used for the upper bounds on how long an answer may take.
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST_F(HttpServerTest, RoutesWsdlListAndOverview) {
  const std::string wsdl = Exchange(Get("/wsdl/IZORCentrala"));
  EXPECT_EQ(StatusOf(wsdl), 200);
  EXPECT_NE(wsdl.find("soapAction=\"urn:UZORCentralaIntf-IZORCentrala#UnlockOrder\""),
            std::string::npos);
  EXPECT_NE(wsdl.find("location=\"http://localhost/soap/IZORCentrala\""), std::string::npos);
  // Only the IZORPoslovalnica description carries the cookie header; IZORCentrala's has none.
  EXPECT_EQ(wsdl.find("TCookieSOAPHeader"), std::string::npos);

  const std::string branch = BodyOf(Exchange(Get("/wsdl/IZORPoslovalnica")));
  EXPECT_NE(branch.find("<soap:header message=\"tns:TCookieSOAPHeader\""), std::string::npos);

  const std::string list = Exchange(Get("/wsdl"));
  EXPECT_EQ(StatusOf(list), 200);
  for (const char* i : {"IZORPoslovalnica", "IZORCentrala", "IRAVOravuv"})
    EXPECT_NE(list.find(std::string("/wsdl/") + i), std::string::npos) << i;

  // Any path that is not a known route, query included, gets the overview with 200. Only an
  // unknown name under /wsdl/ gives 404.
  for (const char* path : {"/", "/anything/else?x=1"}) {
    const std::string overview = Exchange(Get(path));
    EXPECT_EQ(StatusOf(overview), 200) << path;
    EXPECT_NE(overview.find("href=\"http://localhost/wsdl/IRAVOravuv\""), std::string::npos);
  }
  EXPECT_EQ(StatusOf(Exchange(Get("/wsdl/INope"))), 404);
}

TEST_F(HttpServerTest, EveryOperationWithoutCodeAnswersNotImplemented) {
  int checked = 0;
  for (const TInterfaceDef& intf : registry_.Interfaces()) {
    for (const TOperationDef& op : intf.operations) {
      // Operations given code in Start are skipped; every other one must answer with the
      // not-implemented fault.
      if (op.handler) continue;
      std::string params;
      // Booleans get "true" and every other type gets "1", so each parameter parses and the call
      // gets as far as the missing handler.
      for (const TParamDef& p : op.params)
        params += "<" + p.name + ">" + (p.type == TParamType::Boolean ? "true" : "1") + "</" +
                  p.name + ">";
      const std::string r =
          Exchange(Post("/soap/" + intf.name, Envelope(intf.Namespace(), op.name, params)));
      EXPECT_EQ(StatusOf(r), 500) << op.name;
      EXPECT_NE(r.find("<faultactor></faultactor><faultcode>SOAP-ENV:Server</faultcode>"
                       "<faultstring>Operation " +
                       op.name + " is not implemented yet</faultstring></SOAP-ENV:Fault>"),
                std::string::npos)
          << r;
      ++checked;
    }
  }
  // The two subtracted are GetOrders and Login, which Start gives handlers.
  EXPECT_EQ(checked, 57 - 2);
}

TEST_F(HttpServerTest, AnswersResultVarParamsAndDetailFaults) {
  // The cookie header, marked mustUnderstand="1", is accepted and its Cookie value reaches
  // SessionCookie. The request text decodes to a&b, a carriage return, a newline and c.
  const std::string r = Exchange(
      Post("/soap/IZORPoslovalnica",
           Envelope(kBranchNs, "GetOrders",
                    "<AXMLDPRequest>a&amp;b&#13;\nc</AXMLDPRequest><AXMLMPDPResponse/>",
                    "<h:TCookieSOAPHeader xmlns:h=\"urn:UCookieSOAPHeader\" "
                    "soap:mustUnderstand=\"1\"><Cookie>SID=7</Cookie></h:TCookieSOAPHeader>")));
  EXPECT_EQ(StatusOf(r), 200);
  EXPECT_NE(r.find(">cookie:SID=7</return><AXMLMPDPResponse"), std::string::npos) << r;
  // On the way out `&` and the carriage return are escaped again as `&amp;` and `&#13;`, while the
  // newline stays raw.
  EXPECT_NE(r.find(">var:a&amp;b&#13;\nc</AXMLMPDPResponse>"), std::string::npos) << r;

  const std::string fault = Exchange(
      Post("/soap/IZORPoslovalnica",
           Envelope(kBranchNs, "Login", "<AUsername>U1</AUsername><APassword>x</APassword>")));
  // A thrown exception gives 500. Its message becomes the faultstring, and its type, namespace and
  // fields appear in detail.
  EXPECT_EQ(StatusOf(fault), 500);
  EXPECT_NE(
      fault.find(
          "<SOAP-ENV:Fault><faultactor></faultactor><faultcode>SOAP-ENV:</faultcode>"
          "<faultstring>Geslo je poteklo</faultstring><detail>"
          "<NS2:EPasswordExpiredException xmlns:NS2=\"urn:UEPasswordExpiredException\" "
          "xsi:type=\"NS2:EPasswordExpiredException\">"
          "<SID>1234</SID><USR>U1</USR></NS2:EPasswordExpiredException></detail></SOAP-ENV:Fault>"),
      std::string::npos)
      << fault;
}

TEST_F(HttpServerTest, KeepAliveAndPipelinedRequestsAreAnsweredInOrder) {
  RawConnection c(server_->Port());
  const std::string call1 =
      Post("/soap", Envelope(kBranchNs, "GetOrders", "<AXMLDPRequest>one</AXMLDPRequest>"));
  const std::string call2 =
      Post("/soap", Envelope(kBranchNs, "GetOrders", "<AXMLDPRequest>two</AXMLDPRequest>"));
  // Three requests in one write; the answers must come back in the order the requests were sent.
  ASSERT_TRUE(c.Send(call1 + Get("/wsdl/IRAVOravuv") + call2));
  const std::string r1 = c.ReadResponse(), r2 = c.ReadResponse(), r3 = c.ReadResponse();
  EXPECT_NE(r1.find("var:one"), std::string::npos);
  EXPECT_NE(r2.find("IRAVOravuvservice"), std::string::npos);
  EXPECT_NE(r3.find("var:two"), std::string::npos);
  // The connection is still open after the pipelined answers, so keep-alive holds.
  ASSERT_TRUE(c.Send(Get("/")));
  EXPECT_EQ(StatusOf(c.ReadResponse()), 200);
}

TEST_F(HttpServerTest, BadSoapGetsAFaultWithAMessage) {
  std::string deep, flat;
  // 200 nested levels, past the 64-level bound.
  for (int i = 0; i < 200; ++i) deep += "<a>";
  for (int i = 0; i < 200; ++i) deep += "</a>";
  // 20,000 empty elements, past the 10,000-element bound.
  for (int i = 0; i < 20'000; ++i) flat += "<a/>";
  struct Case {
    std::string name, body, message;
  } cases[] = {
      {"doctype",
       "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]>" +
           Envelope(kBranchNs, "GetOrders", "<AXMLDPRequest>&a;</AXMLDPRequest>"),
       "must not contain a document type declaration"},
      {"malformed", "<soap:Envelope", "not well-formed XML"},
      {"invalid utf-8", Envelope(kBranchNs, "GetOrders", "<AXMLDPRequest>\xC3\x28</AXMLDPRequest>"),
       "not valid UTF-8"},
      {"deep", Envelope(kBranchNs, "GetOrders", "<AXMLDPRequest>" + deep + "</AXMLDPRequest>"),
       "deeper than 64 levels"},
      {"too many elements",
       Envelope(kBranchNs, "GetOrders", "<AXMLDPRequest>" + flat + "</AXMLDPRequest>"),
       "more than 10000 elements"},
      {"not an envelope", "<a/>", "not a SOAP envelope"},
      {"soap 1.2",
       "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body/></e:Envelope>",
       "Only SOAP 1.1"},
      {"unknown interface", Envelope("urn:nope", "GetOrders", ""), "No interface is published"},
      {"unknown operation", Envelope(kBranchNs, "Nope", ""), "has no operation 'Nope'"},
      {"missing parameter", Envelope(kBranchNs, "GetOrders", ""),
       "Parameter AXMLDPRequest of GetOrders is missing"},
      {"bad integer", Envelope(kBranchNs, "GetUstreznost", "<ASfOsb>x</ASfOsb><ASfVp>1</ASfVp>"),
       "'x' is not a valid integer value"},
  };
  // Each case on its own connection: a 500 with a faultstring naming the problem.
  for (const Case& c : cases) {
    const std::string r = Exchange(Post("/soap/IZORPoslovalnica", c.body));
    EXPECT_EQ(StatusOf(r), 500) << c.name;
    EXPECT_NE(r.find("<faultstring>"), std::string::npos) << c.name;
    EXPECT_NE(r.find(c.message), std::string::npos) << c.name << ": " << r;
  }
  // Zero shows that every refusal came before any operation ran.
  EXPECT_EQ(calls_.load(), 0);
  // A GET on the SOAP path gives 405.
  EXPECT_EQ(StatusOf(Exchange(Get("/soap/IZORPoslovalnica"))), 405);
}

TEST_F(HttpServerTest, PacketsInCdataAreNotCountedAsElements) {
  std::string packet;
  // 30,000 elements would pass the 10,000-element bound, but inside CDATA they are text, so the
  // call succeeds.
  for (int i = 0; i < 30'000; ++i) packet += "<ROW/>";
  const std::string r = Exchange(
      Post("/soap", Envelope(kBranchNs, "GetOrders",
                             "<AXMLDPRequest><![CDATA[" + packet + "]]></AXMLDPRequest>")));
  EXPECT_EQ(StatusOf(r), 200);
  // The packet comes back as escaped text, not markup.
  EXPECT_NE(r.find("var:&lt;ROW/&gt;&lt;ROW/&gt;"), std::string::npos);
}

TEST_F(HttpServerTest, RefusesOversizedAndAmbiguousRequestsAndCloses) {
  THttpLimits limits;
  limits.max_body_bytes = 1000;
  limits.max_header_bytes = 2000;
  limits.max_header_fields = 20;
  Start(limits);
  std::string many_headers = "GET / HTTP/1.1\r\nHost: x\r\n";
  // With Host that makes 31 fields, past the limit of 20.
  for (int i = 0; i < 30; ++i) many_headers += "X-" + std::to_string(i) + ": 1\r\n";
  many_headers += "\r\n";
  // Hex 258 is 600, matching each chunk's size line. Two chunks make 1200 bytes, past the
  // 1000-byte body limit, and that is only known as the chunks arrive.
  const std::string chunk(600, 'a');
  struct Case {
    std::string name, request;
    int status;
  } cases[] = {
      {"announced body too large", "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n",
       413},
      {"chunked body too large",
       "POST /soap HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n258\r\n" + chunk +
           "\r\n258\r\n" + chunk + "\r\n0\r\n\r\n",
       413},
      {"length and chunked",
       "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: "
       "chunked\r\n\r\n0\r\n\r\n",
       400},
      {"two lengths",
       "POST /soap HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
      {"header too large", "GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(3000, 'b') + "\r\n\r\n",
       431},
      {"too many header fields", many_headers, 431},
      {"garbage", "HELLO\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    RawConnection conn(server_->Port());
    conn.Send(c.request);
    // Each refusal must say "Connection: close", and the server must then close the socket within
    // 2 s.
    const std::string r = conn.ReadResponse(5s);
    EXPECT_EQ(StatusOf(r), c.status) << c.name << ": " << r;
    EXPECT_NE(r.find("Connection: close"), std::string::npos) << c.name;
    EXPECT_TRUE(conn.WaitClosed(2s)) << c.name;
  }
}

TEST_F(HttpServerTest, CutsOffTricklingAndSilentClientsAtTheRequestDeadline) {
  THttpLimits limits;
  // 600 ms for a whole request, however steadily its bytes arrive.
  limits.request_deadline = 600ms;
  Start(limits);
  RawConnection silent(server_->Port());
  RawConnection trickle(server_->Port());
  const std::string request = Get("/");
  // `silent` sends nothing; `trickle` sends one byte, then reads for 100 ms.
  const auto start = std::chrono::steady_clock::now();
  bool cut = false;
  for (char ch : request) {
    // Each byte arrives well within any per-read timeout; only a whole-request deadline
    // ends this.
    if (!trickle.Send(std::string(1, ch))) {
      cut = true;
      break;
    }
    // Either an answer or a close from the server counts as being cut off.
    if (!trickle.Read(100ms).empty() || trickle.ClosedByPeer()) {
      cut = true;
      break;
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(cut);
  // Well under 2 s, though the full request would take far longer at this pace.
  EXPECT_LT(elapsed, 2s);
  EXPECT_TRUE(silent.WaitClosed(2s));
}

TEST_F(HttpServerTest, StopFinishesRequestsInFlight) {
  RawConnection busy(server_->Port());
  RawConnection idle(server_->Port());
  ASSERT_TRUE(idle.Send(Get("/")));
  ASSERT_EQ(StatusOf(idle.ReadResponse()), 200);
  // GetOrders of "slow" sleeps 400 ms. The 100 ms pause lets the call start before Stop.
  ASSERT_TRUE(busy.Send(
      Post("/soap", Envelope(kBranchNs, "GetOrders", "<AXMLDPRequest>slow</AXMLDPRequest>"))));
  std::this_thread::sleep_for(100ms);
  server_->Stop();
  const std::string r = busy.ReadResponse();
  // Stop lets the running call finish and answer.
  EXPECT_EQ(StatusOf(r), 200);
  EXPECT_NE(r.find("var:slow"), std::string::npos);
  // The idle keep-alive connection, which has no request pending, is closed.
  EXPECT_TRUE(idle.WaitClosed(1s));
  RawConnection late(server_->Port());
  // Passes if connecting, sending or getting a 200 fails after the stop.
  EXPECT_FALSE(late.Ok() && late.Send(Get("/")) && StatusOf(late.ReadResponse(1s)) == 200);
}

TEST_F(HttpServerTest, FailedRequestIsLoggedWithPasswordsMasked) {
  const auto dir = std::filesystem::temp_directory_path() / "zoras_http_log_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SetDebugLogFolderForTesting(dir);
  // INI-style text with a DEBUGLOG key in a ZORAS section; the test expects these settings to send
  // the failed request into the log folder.
  SetBootSettings(TBootSettings::Parse("[ZORAS]\nDEBUGLOG=D\n"));
  // Valid XML, but no such operation: the request fails before any operation runs.
  const std::string body =
      Envelope(kBranchNs, "LoginX", "<AUsername>u</AUsername><APassword>secret</APassword>");
  EXPECT_EQ(StatusOf(Exchange(Post("/soap", body))), 500);
  std::string log;
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(f.path());
    log.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Log lines end in CRLF, and the error text follows the request info.
  EXPECT_NE(log.find(" Interface IZORPoslovalnica has no operation 'LoginX'\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" TWSWBBridge.DoCommandGet RequestInfo:\r\n"), std::string::npos);
  // The logged request is written anew, with an `xsi:type` the posted body lacked, and the
  // password value replaced by asterisks.
  EXPECT_NE(log.find("<APassword xsi:type=\"xsd:string\">*****</APassword>"), std::string::npos);
  // The password must appear nowhere in the log.
  EXPECT_EQ(log.find("secret"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// Descriptors ran out at about a thousand idle connections: new clients then waited in
// the backlog and every accept failure went to standard error.
TEST_F(HttpServerTest, DescriptorsRunOutAtAThousandConnections) {
  THttpServerOptions options;
  // Four connections at most.
  options.limits.max_connections = 4;
  Start(std::move(options));
  ASSERT_EQ(server_->ConnectionCap(), 4u);
  std::vector<std::unique_ptr<RawConnection>> flood;
  for (int i = 0; i < 4; ++i) {
    flood.push_back(std::make_unique<RawConnection>(server_->Port()));
    // A whole exchange shows the connection is a served one.
    ASSERT_TRUE(flood.back()->Send(Get("/wsdl")));
    // A full exchange on each of the four fills the cap with connections that are being served.
    ASSERT_EQ(StatusOf(flood.back()->ReadResponse()), 200);
  }
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 10; ++i) {
    RawConnection extra(server_->Port());
    const auto start = Clock::now();
    // Refused with or without a request sent: nothing of it is awaited.
    if (i % 2 == 0) extra.Send(Get("/wsdl"));
    const std::string r = extra.ReadResponse(5s);
    EXPECT_EQ(StatusOf(r), 503) << r;
    EXPECT_NE(r.find("Strežnik je preobremenjen"), std::string::npos) << r;
    EXPECT_TRUE(extra.WaitClosed(1s));
    // Under 1 s: the refusal waits neither for a request nor for the 5 s read timeout.
    EXPECT_LT(Since(start), 1s);
  }
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // Reported once for the whole flood, not once per refused client.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("connection refused: 4 connections are open"), std::string::npos) << errors;

  // The served connections still work; once the flood ends, new clients are served.
  ASSERT_TRUE(flood[0]->Send(Get("/")));
  EXPECT_EQ(StatusOf(flood[0]->ReadResponse()), 200);
  // Closing the flood frees the slots, but the server notices the closes on its own threads. The
  // loop retries for up to about a second until a call gets 200.
  flood.clear();
  int status = 0;
  for (int i = 0; i < 100 && status != 200; ++i) {
    RawConnection c(server_->Port());
    c.Send(Call("after"));
    status = StatusOf(c.ReadResponse());
    if (status != 200) std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(status, 200);
}

// Where descriptors run out all the same (other files), the accept failures are reported
// once, not twenty times a second, and the clients are served once descriptors are free.
TEST_F(HttpServerTest, DescriptorsRunOutAtAThousandConnectionsAcceptFailures) {
  THttpServerOptions options;
  // Reserves no descriptors, so accept itself is what runs out.
  options.limits.reserved_descriptors = 0;
  Start(std::move(options));
  // The clients' sockets exist before the limit falls; connecting needs none.
  std::vector<int> clients(5);
  // Opened before the limit drops; connect later needs no new descriptor.
  for (int& fd : clients) fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // `dup` returns the lowest free descriptor number. Setting the soft limit to it leaves no number
  // the process may open. For example, with 0 to 9 in use, `dup` gives 10, and a limit of 10 makes
  // every accept fail.
  const int lowest_free = ::dup(0);
  ::close(lowest_free);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowest_free);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server_->Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The connections complete in the kernel, but the server cannot accept them while the limit
  // holds. During the 400 ms its accept keeps failing.
  for (int fd : clients) ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  std::this_thread::sleep_for(400ms);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // One line for the whole stretch of accept failures.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("accept failed: Too many open files"), std::string::npos) << errors;
  for (int fd : clients) {
    const std::string request = Get("/");
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test.
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char buf[16] = {};
    // 12 bytes is exactly "HTTP/1.1 200", enough for StatusOf.
    EXPECT_EQ(::recv(fd, buf, 12, 0), 12);
    EXPECT_EQ(StatusOf(std::string(buf, 12)), 200);
    ::close(fd);
  }
}

TEST_F(HttpServerTest, ConnectionCapStaysBelowTheOpenFileLimit) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // A soft limit may not exceed the hard one.
  low.rlim_cur = std::min<rlim_t>(saved.rlim_max, 300);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  THttpServerOptions options;
  options.limits.reserved_descriptors = 100;
  Start(std::move(options));
  // Read before the limit is restored, so the cap reflects the limit at Start.
  const size_t cap = server_->ConnectionCap();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  // The cap is the soft limit less the reserve; for example, 300 gives 200.
  EXPECT_EQ(cap, static_cast<size_t>(low.rlim_cur) - 100);
}

// Every connection could buffer a body of up to 16 MB at once: the bodies in flight now
// share one budget, counted when announced (or as a chunked body arrives).
TEST_F(HttpServerTest, WorkThatGrowsWithTheConnectionsBodiesInFlight) {
  THttpServerOptions options;
  // A shared budget of 10,000 body bytes across all connections.
  options.limits.max_body_bytes_in_flight = 10'000;
  Start(std::move(options));
  const std::string body = Envelope(kBranchNs, "GetOrders", "<AXMLDPRequest>big</AXMLDPRequest>");
  // Trailing spaces pad the body to exactly 7,000 bytes.
  const std::string padded = body + std::string(7000 - body.size(), ' ');
  // Holds 7000 bytes of the budget: announced, but only half sent.
  RawConnection holder(server_->Port());
  const std::string held = Post("/soap", padded);
  // The announced length already holds 7,000 bytes, though the last 3,500 are unsent, leaving
  // 3,000 in the budget.
  ASSERT_TRUE(holder.Send(held.substr(0, held.size() - 3500)));
  // Gives the server time to read the partial request and count its announced body.
  std::this_thread::sleep_for(100ms);

  const std::string chunk(1500, ' ');
  struct Case {
    std::string name, request;
    int status;
  } cases[] = {
      {"announced past the budget", Post("/soap", body + std::string(4000, ' ')), 503},
      {"chunked growing past the budget",
       "POST /soap HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5dc\r\n" + chunk +
           "\r\n5dc\r\n" + chunk + "\r\n5dc\r\n" + chunk + "\r\n0\r\n\r\n",
       503},
      {"within the budget", Call("small"), 200},
  };
  for (const Case& c : cases) {
    RawConnection conn(server_->Port());
    const auto start = Clock::now();
    conn.Send(c.request);
    const std::string r = conn.ReadResponse(5s);
    EXPECT_EQ(StatusOf(r), c.status) << c.name << ": " << r;
    // A refusal comes at once; the request is not held until budget frees up.
    EXPECT_LT(Since(start), 2s) << c.name;
  }
  // The held request completes and gives its share back.
  ASSERT_TRUE(holder.Send(held.substr(held.size() - 3500)));
  EXPECT_EQ(StatusOf(holder.ReadResponse()), 200);
  RawConnection after(server_->Port());
  // The same request refused earlier now fits.
  after.Send(Post("/soap", body + std::string(4000, ' ')));
  EXPECT_EQ(StatusOf(after.ReadResponse()), 200);
}

// Requests queued for a worker without limit; beyond the queue they are now refused at
// once, and served again when the workers catch up.
TEST_F(HttpServerTest, WorkThatGrowsWithTheConnectionsQueuedRequests) {
  THttpServerOptions options;
  // One worker and a queue of two: the first "block" call occupies the worker, and the next two
  // fill the queue.
  options.worker_threads = 1;
  options.limits.max_queued_requests = 2;
  Start(std::move(options));
  std::vector<std::unique_ptr<RawConnection>> waiting;
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(std::make_unique<RawConnection>(server_->Port()));
    ASSERT_TRUE(waiting.back()->Send(Call("block")));
    if (i == 0) {
      ASSERT_TRUE(WaitBlocked(1));
    }
  }
  // Lets the two queued calls reach the queue before the extra call arrives.
  std::this_thread::sleep_for(100ms);
  RawConnection extra(server_->Port());
  const auto start = Clock::now();
  ASSERT_TRUE(extra.Send(Call("extra")));
  const std::string r = extra.ReadResponse(5s);
  EXPECT_EQ(StatusOf(r), 503) << r;
  // The refusal comes at once rather than after a wait for a free worker.
  EXPECT_LT(Since(start), 1s);
  // Pages that need no worker are still served.
  ASSERT_TRUE(extra.Send(Get("/wsdl")));
  EXPECT_EQ(StatusOf(extra.ReadResponse()), 200);

  // The flag stays set, so each queued "block" call also returns at once as the worker reaches it.
  Release();
  for (auto& c : waiting) EXPECT_EQ(StatusOf(c->ReadResponse()), 200);
  ASSERT_TRUE(extra.Send(Call("extra")));
  EXPECT_EQ(StatusOf(extra.ReadResponse()), 200);
}

// A call runs on the thread that read it. Calls that block, on every loop at once and on
// a single loop, must not hold up the pages, the health check or another connection's
// call: the loop gets another thread.
TEST_F(HttpServerTest, BlockedCallsDoNotHoldUpTheOtherConnections) {
  for (const int io_threads : {1, 2}) {
    SCOPED_TRACE(std::to_string(io_threads) + " I/O threads");
    THttpServerOptions options;
    options.io_threads = io_threads;
    options.worker_threads = 4;
    Start(std::move(options), [] { return true; });
    // Start does not zero the count, and the first round leaves it at 3.
    blocked_ = 0;
    std::vector<std::unique_ptr<RawConnection>> waiting;
    for (int i = 0; i < 3; ++i) {
      waiting.push_back(std::make_unique<RawConnection>(server_->Port()));
      ASSERT_TRUE(waiting.back()->Send(Call("block")));
    }
    // Three calls are now blocked, one per connection.
    ASSERT_TRUE(WaitBlocked(3));
    for (const std::string& request : {Get("/wsdl"), Get("/health"), Call("free"), Get("/")}) {
      const auto start = Clock::now();
      const std::string r = Exchange(request);
      EXPECT_EQ(StatusOf(r), 200) << r;
      // Each of these must answer in under 500 ms while the three calls stay blocked; the trace
      // names the request by its first line.
      EXPECT_LT(Since(start), 500ms) << request.substr(0, request.find('\r'));
    }
    Release();
    for (auto& c : waiting) EXPECT_EQ(StatusOf(c->ReadResponse()), 200);
  }
}

TEST_F(HttpServerTest, HealthAnswersBesideAFullWorkerQueue) {
  THttpServerOptions options;
  options.worker_threads = 1;
  options.limits.max_queued_requests = 1;
  std::atomic<int> probes{0};
  // Counts probe runs, so the test can tell the health check from the overview.
  Start(std::move(options), [&probes] {
    ++probes;
    return true;
  });
  RawConnection running(server_->Port()), queued(server_->Port());
  ASSERT_TRUE(running.Send(Call("block")));
  ASSERT_TRUE(WaitBlocked(1));
  // With one worker busy and a queue of one, this call fills the queue.
  ASSERT_TRUE(queued.Send(Call("block")));
  std::this_thread::sleep_for(100ms);
  // The health path matches without regard to case or query string.
  for (const char* path : {"/health", "/HEALTH?from=balancer"}) {
    const auto start = Clock::now();
    const std::string r = Exchange(Get(path));
    EXPECT_EQ(StatusOf(r), 200) << path << ": " << r;
    EXPECT_EQ(BodyOf(r), "OK\n");
    EXPECT_LT(Since(start), 1s);
  }
  // One probe per sequential check.
  EXPECT_EQ(probes.load(), 2);
  // /healthz is not the health path: it gets the overview and runs no probe.
  EXPECT_EQ(StatusOf(Exchange(Get("/healthz"))), 200);  // the overview, not the check
  EXPECT_EQ(probes.load(), 2);
}

TEST_F(HttpServerTest, HealthAnswers503WithinASecondWhenTheDatabaseHangs) {
  // The probe hangs as a lend from a dead database does; concurrent checks share it.
  std::atomic<int> probes{0};
  std::atomic<bool> answer{false};
  std::mutex probe_mu;
  std::condition_variable probe_cv;
  bool probe_go = false;
  // The probe blocks until `probe_go`, then returns `answer`.
  Start(THttpServerOptions{}, [&] {
    ++probes;
    std::unique_lock<std::mutex> lock(probe_mu);
    probe_cv.wait(lock, [&] { return probe_go; });
    return answer.load();
  });
  std::vector<std::thread> clients;
  std::atomic<int> refused{0};
  const auto start = Clock::now();
  // Six concurrent checks while the probe hangs.
  for (int i = 0; i < 6; ++i)
    clients.emplace_back([&] {
      if (StatusOf(Exchange(Get("/health"))) == 503) ++refused;
    });
  for (auto& t : clients) t.join();
  const auto elapsed = Since(start);
  EXPECT_EQ(refused.load(), 6);
  // Each check waits close to a second for the probe, then gives up with 503.
  EXPECT_GE(elapsed, 900ms);
  EXPECT_LT(elapsed, 2s);
  // All six checks share the one probe run that is still hanging.
  EXPECT_EQ(probes.load(), 1);

  // The database answers again: the next check runs a new probe.
  answer = true;
  {
    std::lock_guard<std::mutex> lock(probe_mu);
    probe_go = true;
  }
  probe_cv.notify_all();
  // Gives the hung probe time to return before the next check.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(StatusOf(Exchange(Get("/health"))), 200);
  // A check after the hung probe ended starts a new probe.
  EXPECT_EQ(probes.load(), 2);
}

// A client trickling a request held the stop for its whole request deadline.
TEST_F(HttpServerTest, SigtermDoesNotBoundTheStopTricklingClients) {
  THttpServerOptions options;
  // A 20 s grace, so a stop that waited on these connections would take far longer than 1 s.
  options.limits.shutdown_grace = 20s;
  Start(std::move(options));
  RawConnection header(server_->Port()), body(server_->Port()), idle(server_->Port());
  // Stops in the middle of the header.
  ASSERT_TRUE(header.Send("POST /soap HTTP/1.1\r\nHost: x\r\nContent-Le"));
  const std::string call = Call("x");
  // Leaves the last 10 bytes of the body unsent.
  ASSERT_TRUE(body.Send(call.substr(0, call.size() - 10)));
  ASSERT_TRUE(idle.Send(Get("/")));
  ASSERT_EQ(StatusOf(idle.ReadResponse()), 200);
  std::this_thread::sleep_for(100ms);
  const auto start = Clock::now();
  // Unfinished requests are not waited for, and the stop still reports success.
  EXPECT_TRUE(server_->Stop());
  EXPECT_LT(Since(start), 1s);
  for (RawConnection* c : {&header, &body, &idle}) {
    EXPECT_TRUE(c->WaitClosed(1s));
  }
}

// A request blocked past the grace kept the stop waiting until it ended.
TEST_F(HttpServerTest, SigtermDoesNotBoundTheStopBlockedRequests) {
  THttpServerOptions options;
  // A 300 ms grace; when it runs out, the hook releases the blocked call.
  options.limits.shutdown_grace = 300ms;
  std::atomic<int> hooks{0};
  // As the pool's cancellation does, the hook ends the blocked work.
  options.on_grace_expired = [this, &hooks] {
    ++hooks;
    Release();
  };
  Start(std::move(options));
  RawConnection busy(server_->Port());
  ASSERT_TRUE(busy.Send(Call("block")));
  ASSERT_TRUE(WaitBlocked(1));
  const auto start = Clock::now();
  // Stop waits out the grace, runs the hook once, then sees the call end and returns true.
  EXPECT_TRUE(server_->Stop());
  const auto elapsed = Since(start);
  EXPECT_EQ(hooks.load(), 1);
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 1500ms);
  // Ended by the hook, the request is still answered.
  EXPECT_EQ(StatusOf(busy.ReadResponse(1s)), 200);
}

// After the grace, a session that ended once the server's threads were gone touched the
// server's session list after it was destroyed (the sanitizer build reports it).
TEST_F(HttpServerTest, SessionEndingAfterTheStopDoesNotTouchTheDestroyedServer) {
  THttpServerOptions options;
  options.limits.shutdown_grace = 200ms;
  std::atomic<int> hooks{0};
  // The hook runs but leaves the call blocked.
  options.on_grace_expired = [&hooks] { ++hooks; };  // cancels nothing
  Start(std::move(options));
  RawConnection busy(server_->Port());
  ASSERT_TRUE(busy.Send(Call("block")));
  ASSERT_TRUE(WaitBlocked(1));
  const auto start = Clock::now();
  // The request is still running: the stop says so instead of waiting for it.
  EXPECT_FALSE(server_->Stop());
  EXPECT_LT(Since(start), 3500ms);
  EXPECT_EQ(hooks.load(), 1);
  // The connection of the running call is closed by the stop.
  EXPECT_TRUE(busy.WaitClosed(1s));
  EXPECT_FALSE(server_->Stop());
  // The request ends now; its answer can no longer be sent, and the session goes with
  // the server.
  Release();
  // The released handler may still be finishing when the server is destroyed. `calls_` reaching 1
  // shows it ran to its end.
  server_.reset();
  EXPECT_EQ(calls_.load(), 1);
}

}  // namespace
}  // namespace zoras
