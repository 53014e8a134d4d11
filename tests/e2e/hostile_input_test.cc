// Hostile request bodies against the whole server, on both drivers: the front door refuses
// them cheaply with a well-formed SOAP-ENV:Client fault, runs no operation for them, keeps
// serving everyone else meanwhile, and writes only the start of each into the debug log.
#include <chrono>
#include <memory>
#include <vector>

#include "base/utf8.h"
#include "e2e/debug_log_capture.h"
#include "e2e/service_fixture.h"
#include "host/limits.h"

namespace zoras {
namespace {

using testing::TSoapReply;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kBranchNs = "urn:UZORPoslovalnicaIntf-IZORPoslovalnica";

// A Login envelope with the user name and password written into it as they are, so that
// they may hold references and markup.
std::string LoginBody(const std::string& user_xml, const std::string& password_xml) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
         "<Login xmlns=\"" +
         std::string(kBranchNs) + "\"><AUsername>" + user_xml + "</AUsername><APassword>" +
         password_xml + "</APassword></Login></soap:Body></soap:Envelope>";
}

std::string Repeat(std::string_view piece, size_t bytes) {
  std::string s;
  s.reserve(bytes + piece.size());
  while (s.size() < bytes) s += piece;
  return s;
}

class HostileInputTest : public TServiceTest {
 protected:
  TSoapReply Post(const std::string& body) {
    testing::RawConnection c(server_->Port());
    if (!c.Ok() || !c.Send(testing::Post("/soap/IZORPoslovalnica", body))) return {};
    return testing::ParseSoapReply(c.ReadResponse(std::chrono::seconds(60)));
  }

  // The reply is a SOAP-ENV:Client fault for malformed XML, itself valid UTF-8 XML (the
  // reply parser reads no fault code from anything else).
  static void ExpectMalformedFault(const TSoapReply& r) {
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.fault) << r.body;
    EXPECT_EQ(r.fault_code, "SOAP-ENV:Client");
    EXPECT_NE(r.fault_string.find("The request is not well-formed XML"), std::string::npos)
        << r.fault_string;
    EXPECT_TRUE(IsValidUtf8(r.body));
  }
};

// "ana&#0;x" read as "ana" and, with ana's password, logged in as ana.
TEST_P(HostileInputTest, LoginWithAReferenceToNulIsRefusedNotLoggedIn) {
  ExpectMalformedFault(Post(LoginBody("ana&#0;x", "Ana2026!")));
  ExpectMalformedFault(Post(LoginBody("ana", "Ana2026!&#0;x")));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SES"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT"), "0");
  // The same call without the reference logs in: the refusal was the reference's.
  const TSoapReply ok = Post(LoginBody("ana", "Ana2026!"));
  EXPECT_FALSE(ok.fault) << ok.body;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SES"), "1");
}

// These came back inside the fault text as invalid UTF-8 (on PostgreSQL, as the
// database's own encoding error), so the fault was no XML at all.
TEST_P(HostileInputTest, ReferencesToCharactersXmlForbidsAnswerAWellFormedFault) {
  for (const char* ref : {"&#xD800;", "&#xDFFF;", "&#x110000;", "&#x1;", "&#xFFFF;"}) {
    SCOPED_TRACE(ref);
    ExpectMalformedFault(Post(LoginBody("ana" + std::string(ref), "x")));
  }
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT"), "0");
}

// Forty bodies of 100 kB of unterminated comments used to keep the workers busy for
// many seconds each, and a Login behind them waited 41 s. Now each is refused in a
// moment. The bound is far above what the server needs and far below what it took.
TEST_P(HostileInputTest, SmallHostileBodiesDoNotStarveTheWorkers) {
  const std::string comments = Repeat("<!--]", 100 * 1024);
  const Clock::time_point start = Clock::now();
  std::vector<std::unique_ptr<testing::RawConnection>> hostile;
  for (int i = 0; i < 40; ++i) {
    hostile.push_back(std::make_unique<testing::RawConnection>(server_->Port()));
    ASSERT_TRUE(hostile.back()->Send(testing::Post("/soap/IZORPoslovalnica", comments)));
  }
  const TSoapReply login = Branch("Login", {{"AUsername", "ana"}, {"APassword", "Ana2026!"}});
  EXPECT_FALSE(login.fault) << login.body;
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  for (auto& c : hostile)
    ExpectMalformedFault(testing::ParseSoapReply(c->ReadResponse(std::chrono::seconds(60))));

  // A megabyte of them, and a body of attributes with undeclared prefixes.
  std::string prefixes =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<soap:Body><Login";
  for (int i = 0; i < 100'000; ++i) prefixes += " p" + std::to_string(i) + ":root=\"1\"";
  prefixes += "/></soap:Body></soap:Envelope>";
  const Clock::time_point big = Clock::now();
  ExpectMalformedFault(Post(Repeat("<!--]", 1024 * 1024)));
  const TSoapReply attributes = Post(prefixes);
  EXPECT_EQ(attributes.fault_code, "SOAP-ENV:Client");
  EXPECT_NE(attributes.fault_string.find("more than 64 attributes"), std::string::npos);
  EXPECT_LT(Clock::now() - big, std::chrono::seconds(20));
}

// Each request that failed before an operation ran appended its whole body (up to
// 16 MB) to the debug log.
TEST_P(HostileInputTest, TheDebugLogTakesOnlyTheStartOfAFailedBody) {
  // A Login whose password runs across the cut, then megabytes of junk.
  const std::string secret(kMaxLoggedBodyBytes, 'Q');
  const std::string body =
      LoginBody("ana", secret) + Repeat("<!--]", 4 * 1024 * 1024 - kMaxLoggedBodyBytes);
  TSoapReply r;
  const std::string text = DebugLogOf([&] { r = Post(body); });
  EXPECT_EQ(r.fault_code, "SOAP-ENV:Client");

  EXPECT_LT(text.size(), kMaxLoggedBodyBytes + 1024);
  EXPECT_EQ(text.find('Q'), std::string::npos) << "the password leaked";
  EXPECT_NE(text.find("<APassword xsi:type=\"xsd:string\">*****</APassword>"), std::string::npos);
  const size_t logged_end = body.find("</APassword>") + 12;  // the masked element's end
  EXPECT_NE(text.find("\r\n[" + std::to_string(body.size() - logged_end) +
                      " more bytes of the request left out]\r\n"),
            std::string::npos)
      << text.substr(text.size() - std::min<size_t>(text.size(), 300));
}

INSTANTIATE_TEST_SUITE_P(Drivers, HostileInputTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
