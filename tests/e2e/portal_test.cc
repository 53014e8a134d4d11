// The portal operation through the whole server on both drivers: every outcome of the
// protocol as the peer reads it, documents that must be refused without harm, the
// PORTALHOSTS guard, and the call context portal writes run under.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "e2e/service_fixture.h"
#include "packet/portal_document.h"
#include "packet/portal_transport.h"
#include "security/activity.h"
#include "services/portal/portal_podm.h"
#include "support/raw_http.h"
#include "support/xml_char_refs.h"

namespace zoras {
namespace {

using testing::TSoapReply;

// The status of the answer to `request` sent from ::1; 0 when this machine has no IPv6
// loopback.
int StatusFromIpv6Loopback(uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_port = htons(port);
  addr.sin6_addr = in6addr_loopback;
  std::string got;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
    char buf[4096];
    ssize_t n;
    while (got.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, buf, sizeof buf, 0)) > 0)
      got.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return testing::StatusOf(got);
}

std::string Repeat(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

class PortalTest : public TServiceTest {
 protected:
  // The SOAP reply to `request` as it travelled.
  TSoapReply Call(const std::string& request) {
    return testing::CallSoap(server_->Port(), "IRAVOravuv", "PrepareResponse",
                             {{"ARequest", request}});
  }

  // The response document to `request`, read back from its transport form as the peer
  // does; empty (and a test failure) for a fault or a result that does not read back.
  std::string Ask(const std::string& request) {
    const TSoapReply r = Call(request);
    EXPECT_FALSE(r.fault) << r.body;
    const std::optional<std::string> document = DecodePortalTransport(r.Result());
    EXPECT_TRUE(document.has_value()) << r.Result();
    return document.value_or("");
  }

  // Restarts the server with PORTALHOSTS = `hosts`, listening on `address`.
  void StartGuardedServer(std::string_view hosts, std::string address = "127.0.0.1") {
    server_.reset();
    TPoolOptions pool;
    pool.max_connections = 2;
    THttpServerOptions http;
    http.address = std::move(address);
    http.portal_peers = TPeerFilter::Parse(hosts);
    TScratchDatabase* db = db_.get();
    server_ = std::make_unique<TZorasServer>(pool, http, 10, [db] { return db->Open(); });
    server_->Start();
  }

  // Status and body of a raw HTTP request.
  std::pair<int, std::string> Raw(const std::string& request) {
    testing::RawConnection c(server_->Port());
    EXPECT_TRUE(c.Ok() && c.Send(request));
    const std::string response = c.ReadResponse();
    return {testing::StatusOf(response), testing::BodyOf(response)};
  }
};

TEST_P(PortalTest, UnknownRequestsAreNotSupported) {
  const std::string not_supported = PortalError2000("Function not supported !");
  for (const std::string request : {
           "<Request><RequestNothing/></Request>",
           "<Request><requestUserData><UserId>42</UserId></requestUserData></Request>",
           "<Request><REQUESTUSERDATA/></Request>",
           "<Request><!-- first --><RequestUserData/></Request>",
           "<Request>text<RequestUserData/></Request>",
       })
    EXPECT_EQ(Ask(request), not_supported) << request;
}

TEST_P(PortalTest, EveryRequestOfTheTableIsKnown) {
  ASSERT_EQ(PortalRequests().size(), 17u);
  for (const TPortalRequest& row : PortalRequests()) {
    const std::string name(row.request);
    SCOPED_TRACE(name);
    const std::string answer =
        Ask("<Request><" + name + "><UserId>42</UserId></" + name + "></Request>");
    if (row.handler == nullptr) {
      EXPECT_EQ(answer, PortalError2000("Request " + name + " is not implemented yet"));
    } else {
      EXPECT_EQ(answer.find("not implemented"), std::string::npos) << answer;
      EXPECT_EQ(answer.find("Function not supported"), std::string::npos) << answer;
    }
    // The root's name is not examined; further children are ignored.
    EXPECT_EQ(Ask("<Other>\n  <" + name + "><UserId>42</UserId></" + name +
                  ">\n  <RequestNothing/>\n</Other>"),
              answer);
  }
}

TEST_P(PortalTest, UnreadableDocumentsGetErrorDocument2000) {
  std::string laughs = "<!DOCTYPE R [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c)
    laughs += std::string("<!ENTITY ") + c + " \"" +
              Repeat(std::string("&") + char(c - 1) + ";", 10) + "\">";
  laughs += "]><R><A>&j;</A></R>";
  struct TCase {
    std::string request;
    std::string message_start;
  } cases[] = {
      {"", "Zahteva ni pravilno oblikovan dokument XML: No document element found"},
      {"not a document", "Zahteva ni pravilno oblikovan dokument XML: "},
      {"<Request><RequestUserData></Request>", "Zahteva ni pravilno oblikovan dokument XML: "},
      {"<Request/>", "Korenski element zahteve nima elementa zahteve."},
      {"<Request>   </Request>", "Korenski element zahteve nima elementa zahteve."},
      {laughs, "Zahteva ne sme vsebovati deklaracije tipa dokumenta (DOCTYPE)."},
      {Repeat("<a>", 5'000), "Zahteva ni pravilno oblikovan dokument XML: "},  // never closed
      {Repeat("<a>", 70) + "x" + Repeat("</a>", 70),
       "Zahteva gnezdi elemente globlje od 64 ravni."},
      {"<R>" + Repeat("<a/>", 200'000) + "</R>", "Zahteva ima ve\u010d kot 10000 elementov."},
  };
  for (const TCase& c : cases) {
    const std::string document = Ask(c.request);
    const std::string head = "<Response><ResponseError><ErrorCode>2000</ErrorCode><ErrorMessage>";
    EXPECT_EQ(document.substr(0, head.size() + c.message_start.size()), head + c.message_start)
        << c.request.substr(0, 60);
  }
}

// A reference to a character XML forbids used to reach the request ("Request ... is not
// implemented yet"): the document is malformed, error document 2000 as for any other.
TEST_P(PortalTest, ReferencesToCharactersXmlForbidsGetErrorDocument2000) {
  // A user no client has: the request was read.
  const std::string read = PortalEmptyResponse("ResponseUserData");
  const std::string malformed =
      "<Response><ResponseError><ErrorCode>2000</ErrorCode><ErrorMessage>Zahteva ni pravilno "
      "oblikovan dokument XML: '&amp;#";
  for (const testing::TCharRefCase& c : testing::kCharRefCases) {
    SCOPED_TRACE(c.ref);
    for (const std::string& request : {"<Request><RequestUserData><UserId>4" + std::string(c.ref) +
                                           "2</UserId></RequestUserData></Request>",
                                       "<Request><RequestUserData Note=\"" + std::string(c.ref) +
                                           "\"><UserId>42</UserId></RequestUserData></Request>"}) {
      const std::string document = Ask(request);
      if (c.utf8)
        EXPECT_EQ(document, read);
      else
        EXPECT_EQ(document.substr(0, malformed.size()), malformed) << document;
    }
  }
}

TEST_P(PortalTest, TheFrontDoorRefusesAHugeBody) {
  const std::string huge(17 * 1024 * 1024, 'x');
  const std::string request =
      testing::SoapRequest("IRAVOravuv", "PrepareResponse", {{"ARequest", huge}});
  // The announced length is enough: the refusal comes before the body is read.
  testing::RawConnection c(server_->Port());
  ASSERT_TRUE(c.Ok() && c.Send(request.substr(0, request.find("\r\n\r\n") + 4)));
  const std::string response = c.ReadResponse();
  EXPECT_EQ(testing::StatusOf(response), 413) << response;
  // And the server goes on answering.
  EXPECT_EQ(Ask("<R><RequestNothing/></R>"), PortalError2000("Function not supported !"));
}

TEST_P(PortalTest, NonAsciiTextTravelsAsWindows1250CharactersOfItsUtf8) {
  const TSoapReply r = Call("<R>" + Repeat("<a/>", 10'001) + "</R>");
  ASSERT_FALSE(r.fault) << r.body;
  // "več": č is C4 8D, which travel as Ä and Ť; the response's '&'s would travel as !?~?!.
  EXPECT_NE(r.Result().find("ve\u00c4\u0164 kot 10000"), std::string::npos) << r.Result();
  EXPECT_EQ(DecodePortalTransport(r.Result()),
            PortalError2000("Zahteva ima ve\u010d kot 10000 elementov."));

  // A request text in transport form passes the SOAP layer and the reader unharmed: its
  // name decides, its parameter's text is read by the text rule.
  const std::string text = *EncodePortalText("Kova\u010d, \u0161\u017e \u20ac");
  EXPECT_EQ(
      Ask("<Request><RequestUserData><UserId>" + text + "</UserId></RequestUserData></Request>"),
      PortalEmptyResponse("ResponseUserData"));
}

TEST_P(PortalTest, PortalHostsKeepsOtherPeersOut) {
  const std::string call = testing::SoapRequest("IRAVOravuv", "PrepareResponse",
                                                {{"ARequest", "<R><RequestUserData/></R>"}});
  const std::string refused = "Calls to the portal interface are not allowed from this address\n";

  // Set, without this peer: 403 before anything runs, whichever way the call names the
  // interface, and even when its envelope does not read.
  StartGuardedServer("10.0.0.0/8, ::1");
  EXPECT_EQ(Raw(call), std::make_pair(403, refused));
  std::string by_action = call;
  by_action.replace(by_action.find("/soap/IRAVOravuv"), 16, "/soap");
  EXPECT_EQ(Raw(by_action), std::make_pair(403, refused));
  EXPECT_EQ(Raw(testing::Post("/soap/iravoravuv", "<not an envelope")).first, 403);
  // The other services, the WSDL and the health check are not guarded.
  EXPECT_EQ(Raw(testing::Get("/wsdl/IRAVOravuv")).first, 200);
  const TSoapReply login = testing::CallSoap(server_->Port(), "IZORPoslovalnica", "Login",
                                             {{"AUsername", "ana"}, {"APassword", "Ana2026!"}});
  EXPECT_FALSE(login.fault) << login.body;

  // Set, with this peer: served.
  StartGuardedServer("10.0.0.0/8, 127.0.0.0/8");
  EXPECT_EQ(Ask("<R><RequestUserData/></R>"), PortalEmptyResponse("ResponseUserData"));

  // Empty: served, as without the key.
  StartGuardedServer("");
  EXPECT_EQ(Raw(call).first, 200);
}

TEST_P(PortalTest, PortalHostsOnAnIpv6Socket) {
  const std::string call = testing::SoapRequest("IRAVOravuv", "PrepareResponse",
                                                {{"ARequest", "<R><RequestUserData/></R>"}});
  // An IPv4 client of a socket on every address arrives as ::ffff:127.0.0.1, and counts as
  // 127.0.0.1; an IPv6 one as ::1.
  StartGuardedServer("127.0.0.1", "::");
  EXPECT_EQ(Raw(call).first, 200);
  const int v6 = StatusFromIpv6Loopback(server_->Port(), call);
  if (v6 == 0) GTEST_SKIP() << "no IPv6 loopback";
  EXPECT_EQ(v6, 403);

  StartGuardedServer("::1", "::");
  EXPECT_EQ(Raw(call).first, 403);
  EXPECT_EQ(StatusFromIpv6Loopback(server_->Port(), call), 200);
}

TEST_P(PortalTest, WritesRunAsThePortalUser) {
  // Without an application-server user RAVORAVUV no unit is set.
  dm_->CallContext() = {"P", "ana", "S123", 7, "'B'"};
  SetPortalWriteContext(*dm_);
  const TCallContext& context = dm_->CallContext();
  EXPECT_EQ(context.SID, "-1");
  EXPECT_EQ(context.Usr, "RAVORAVUV");
  EXPECT_EQ(context.SfApp, "X");
  EXPECT_EQ(context.SfOrg, 0);
  EXPECT_EQ(context.SfDjvList, "");

  db_->Run(
      "INSERT INTO ORG (SfOrg, Krt, Nzv) VALUES (4, 'MB', 'Poslovalnica Maribor');\n"
      "INSERT INTO USR (Usr, Gsl, Akt, GslNap, SfOrg) VALUES ('RAVORAVUV', 'eA==', 'D', 0, 4)");
  SetPortalWriteContext(*dm_);
  EXPECT_EQ(dm_->CallContext().SfOrg, 4);

  // The trail of a write on that connection carries it.
  auto trail = TBODM::CreateOnConnection<TACTBODM>(*dm_);
  trail->RecordSessionEvent("PORTAL", "I");
  EXPECT_EQ(Value("SELECT Usr || '/' || SfApp || '/' || SfOrg FROM ACT WHERE Tbl = 'PORTAL'"),
            "RAVORAVUV/X/4");
}

INSTANTIATE_TEST_SUITE_P(Drivers, PortalTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
