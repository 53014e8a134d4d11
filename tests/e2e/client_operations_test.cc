// The branch's client and look-up operations over SOAP on both drivers, as a branch client
// calls them: the register search, securities for an order, the accounts of a package,
// a client's details and classification, a contract's parties, notices and a read-only
// query; their refusals, and that a failed save leaves nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "db/fault_injection.h"
#include "e2e/debug_log_capture.h"
#include "e2e/service_fixture.h"
#include "host/boot_settings.h"
#include "host/debug_log.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/text_packet.h"
#include "support/golden.h"
#include "support/packet_view.h"
#include "support/request_packet.h"

namespace zoras {
namespace {

using testing::TSoapReply;
using Strings = std::vector<std::string>;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The section names of a multi-packet response, in order.
Strings Sections(const std::string& response) {
  // The names come back in the order the multi-packet holds its entries, and the tests compare
  // whole vectors, so a change of section order fails them.
  Strings names;
  const TMultiPacket sections = TMultiPacket::Parse(response);
  for (const TMultiPacket::TEntry& entry : sections.Entries()) names.push_back(entry.name);
  return names;
}

// Adds a second clerk, the bank's register, the securities and markets, two clients with their
// contracts and accounts, four packages and a notice, then logs ana in. Every TEST_P calls the
// server through Call or CallWith with that session cookie. Tests that restart the server with
// StartServer must log in again and store the new cookie in cookie_.
class ClientOperationsTest : public TServiceTest {
 protected:
  // The base SetUp must run first. When it has marked the test skipped, no data is inserted.
  void SetUp() override {
    TServiceTest::SetUp();
    if (IsSkipped()) return;
    // Marko is the second clerk. GetOsbSif shows him ana's open package only for browsing, and the
    // flood test uses him as a user other than ana.
    AddUser("marko", "Marko2026!", "063");
    AddRegister();
    AddSecurities();
    AddClients();
    // Packages 1 and 2 (status '0' and 'V') stay editable by ana and package 3 ('P') does not.
    // Package 4 has PogDMC 'N' and PogTT 'D', so GetStocks offers it only the foreign market.
    // GetObvestilo reads the notice TVEGANJA.
    db_->Run(
        // Packages: new and entered by ana, sent by ana, and one for foreign markets.
        "INSERT INTO NETPAKET (IdNetPaket, Usr, Status, SfOsb, IdPog, PogDMC, PogTT) VALUES "
        "(1, 'ana', '0', 300, 10, 'D', 'N'), (2, 'ana', 'V', 300, 10, 'D', 'N'), "
        "(3, 'ana', 'P', 300, 10, 'D', 'N'), (4, 'ana', '0', 301, 11, 'N', 'D');\n"
        "INSERT INTO OBVESTILA (SIF, NAZIV) VALUES "
        "('TVEGANJA', 'Naložbe v vrednostne papirje so tvegane.');\n");
    // The login comes last, after all the rows the tests read are in place.
    cookie_ = LogIn("ana", "Ana2026!");
  }

  // The bank's register: eleven natural persons named Novak (keys 101 to 111) and a
  // firm whose name also starts with "Nov" (key 200).
  void AddRegister() {
    // All statements are collected into one text and run with a single Run call.
    std::string sql;
    // The keys 101 to 111 give eleven persons, which is one row more than a full page of the
    // register search.
    for (int id = 101; id <= 111; ++id) {
      const std::string key = std::to_string(id);
      // The EMSO ties KOMITENT to OBCANI. For key 105 it is "0101980500105".
      const std::string emso = "0101980500" + key;
      // The tax number is "10000" followed by the key (10000107 for key 107), which the ADVS case
      // finds. The VAT identifier is "SI" followed by the key.
      sql +=
          "INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, DDV_ID, DAVCNA, EMSO, DOMICIL, "
          "KOM_STAT) VALUES (" +
          key + ", '2', 'SI" + key + "', '10000" + key + "', '" + emso + "', 705, '1');\n";
      // Odd keys get Janez and even keys get Marija. A first-name prefix "Mar" therefore yields
      // 102, 104, 106, 108 and 110.
      sql += "INSERT INTO OBCANI (EMSO, PRIIMEK, IME, ULICA, PTT, KRAJ) VALUES ('" + emso +
             "', 'Novak', '" + (id % 2 ? "Janez" : "Marija") + "', 'Slovenska cesta " + key +
             "', '1000', 'Ljubljana');\n";
    }
    // The firm is kind '1' where the persons are kind '2'. Its UDS 5123456 is what AMTS matches,
    // and its VAT identifier SI20000200 is what ADVS matches. Its name "Novum" joins the eleven
    // Novaks under the prefix "Nov", which makes twelve rows and two pages.
    sql +=
        "INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, VR_KOM, DDV_ID, DAVCNA, UDS, MAT_ST_OE, "
        "DOMICIL, KOM_STAT) VALUES (200, '1', 'O', 'SI20000200', '20000200', '5123456', '000', "
        "705, '1');\n"
        "INSERT INTO PODJETJA (UDS, MAT_ST_OE, KOM_STAT, FIRMA, ULICA, PTT, KRAJ) VALUES "
        "('5123456', '000', '1', 'Novum d.o.o.', 'Dunajska cesta 5', '1000', 'Ljubljana');\n";
    // All twelve register clients go in at once.
    db_->Run(sql);
  }

  // Markets of each kind and a security on each, so that every search branch gives its
  // own set: KRKG domestic exchange, ONEL foreign exchange, SKL1 and SKL2 fund market
  // (only SKL1 priced there), TRI3 domestic third market.
  void AddSecurities() {
    // KTC lists each security on its market. The only TCN price is SKL1's on the fund market 3,
    // which is why FINDFUNDS returns SKL1 and not SKL2. The doubled quote in O''Neil is SQL's
    // escape for one apostrophe.
    db_->Run(
        "INSERT INTO OSB (SfOsb, Nzv, Ime) VALUES (1, 'Krka', 'd.d.'), (2, 'O''Neil', 'AG'), "
        "(3, 'Sklad', 'd.o.o.');\n"
        "INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES "
        "(1, 'Ljubljanska borza', 'LJSE', 'P', 'S'), (2, 'Dunajska borza', 'WBAG', 'P', 'A'), "
        "(3, 'Trg skladov', 'SKL', 'S', 'S'), (4, 'Tretji trg', 'TT', '3', 'S');\n"
        "INSERT INTO SFVP (SfVP, SfOsbIzd, Krt, Nzv, NetPrikaz) VALUES "
        "(1, 1, 'KRKG', 'Krka delnica', 'D'), (2, 2, 'ONEL', 'O''Neil delnica', 'D'), "
        "(3, 3, 'SKL1', 'Sklad ena', 'D'), (4, 3, 'SKL2', 'Sklad dva', 'D'), "
        "(5, 1, 'TRI3', 'Samo tretji trg', 'D');\n"
        "INSERT INTO KTC (SfKtc, SfVp, SfTrg, Dan) VALUES (1, 1, 1, '2020-01-01'), "
        "(2, 2, 2, '2020-01-01'), (3, 3, 3, '2020-01-01'), (4, 4, 3, '2020-01-01'), "
        "(5, 5, 4, '2020-01-01');\n"
        "INSERT INTO TCN (IdTcn, SfTrg, SfVp, Dan, Tcj) VALUES (1, 3, 3, '2026-06-14', 10);\n");
  }

  // Client 300 (a natural person with a general category, two contract accounts of the
  // current kind and one of another, contract 10), client 301 (no category, contract 11
  // without accounts), their bank, the code lists and the sector list.
  void AddClients() {
    // Accounts 21 and 23 are of kind 'T', which INISET names under SfRcv_TRR. Account 22 ('V') is
    // therefore left out of GetAccounts. Client 301 has no KATOSB row, so SaveOsbDetail adds no
    // category for him. Test assertions later check POG 10's address "Stara ulica 1" and 300's
    // profession "Učiteljica" as the unchanged values.
    db_->Run(
        "INSERT INTO DRZ (SfDrz, NZV) VALUES ('S', 'Slovenija');\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, SfSos, SfDrz, SfKdl, SfBon, Poklic, Akt) VALUES "
        "(300, 'Zupan', 'Maja', 'F', 'S', 'A', 'A', 'Učiteljica', 'D'), "
        "(301, 'Kralj', 'Peter', 'F', 'S', NULL, NULL, NULL, 'D'), "
        "(50, 'Nova banka', 'd.d.', 'B', 'S', NULL, NULL, NULL, 'D');\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV, AKT) VALUES "
        "('SOS', 'F', 'FO', 'Fizična oseba', 'D'), ('SOS', 'P', 'PO', 'Pravna oseba', 'D'), "
        "('KDL', 'A', 'A', 'Zaposlen', 'D'), ('BON', 'A', 'A', 'Odlična bonitete', 'D'), "
        "('PRO', 'K', 'K', 'Konzervativen', 'D'), ('PRO', 'D', 'D', 'Dinamičen', 'D'), "
        "('PRI', 'A', 'A', 'Neprofesionalna stranka', 'D'), "
        "('PRI', 'B', 'B', 'Profesionalna stranka', 'D');\n"
        "INSERT INTO Sektorizacija (Sektorizacija, NZV) VALUES ('S.14', 'Gospodinjstva'), "
        "('S.11', 'Nefinančne družbe');\n"
        "INSERT INTO KATOSB (KATOSBID, SFOSB, SFPRO, SFPRI, DANOD) VALUES "
        "(900, 300, 'K', 'A', '2026-01-01 00:00:00');\n"
        "INSERT INTO POG (IdPog, SfOsb, Krt, Nzv, SfDjv, TxtNsl) VALUES "
        "(10, 300, 'P-10', 'ZUPAN MAJA', 'N', 'Stara ulica 1'), "
        "(11, 301, 'P-11', 'KRALJ PETER', 'N', NULL);\n"
        "INSERT INTO RCV (SfRcv, Krt, Nzv) VALUES ('T', 'TRR', 'Transakcijski račun'), "
        "('V', 'VAR', 'Varčevalni račun');\n"
        "INSERT INTO INISET (KLJUC, Vrednost) VALUES ('SfRcv_TRR', 'T');\n"
        "INSERT INTO RCN (SfRcn, IdPog, SfOsb, SfOsbBnk, Rcn, SfRcv) VALUES "
        "(21, 10, 300, 50, '0201-0001', 'T'), (22, 10, 300, 50, '0201-0002', 'V'), "
        "(23, 10, 300, 50, '0201-0003', 'T');\n"
        // The package's accounts: untransferred (no mark and "N") and transferred ("D").
        "INSERT INTO NETRCN (IdNetRcn, IdNetPaket, SfRcv, Rcn, IBAN, SfOsbBnk, Prenos, SfRcn) "
        "VALUES (31, 1, 'T', '0201-0004', 'SI56', 50, NULL, NULL), "
        "(32, 1, 'T', '0201-0005', 'SI56', 50, 'N', NULL), "
        "(33, 1, 'T', '0201-0001', 'SI56', 50, 'D', 21);\n");
  }

  // Sends the named parameters as given, with ana's session.
  TSoapReply Call(const std::string& op, const Fields& params) {
    return Branch(op, params, cookie_);
  }
  // Calls an operation that takes AXMLDPREQUEST (and has the response AXMLMPDPRESPONSE).
  TSoapReply CallWith(const std::string& op, const std::string& request,
                      const std::string& cookie) {
    // The request packet always goes in AXMLDPREQUEST.
    Fields params = {{"AXMLDPREQUEST", request}};
    // rfind with position 0 tests for the prefix "Save". "GetOsbSif" therefore also gets an empty
    // AXMLMPDPRESPONSE parameter, while "SaveOsbSif" gets the request alone.
    if (op.rfind("Save", 0) != 0) params.emplace_back("AXMLMPDPRESPONSE", "");
    // The caller chooses the cookie, so an empty one reaches the server with no session.
    return Branch(op, params, cookie);
  }
  // This overload uses the fixture's session.
  TSoapReply CallWith(const std::string& op, const std::string& request) {
    return CallWith(op, request, cookie_);
  }
  // GetClients with every parameter: empty ones unless `given` names them; APages "7"
  // unless given.
  TSoapReply SearchRegister(const Fields& given) {
    Fields params;
    // All eight parameters are sent on every search, in this fixed order.
    for (const char* name :
         {"AKrtBnk", "AIme", "ANzv", "APriimek", "AMTS", "ADVS", "APage", "APages"}) {
      // APages defaults to "7". The search hands APages back, so the tests can tell an untouched
      // count from one the server rewrote.
      std::string value = std::string_view(name) == "APages" ? "7" : "";
      // A name given twice takes its last value. Names outside the list are ignored.
      for (const auto& [n, v] : given)
        if (n == name) value = v;
      params.emplace_back(name, value);
    }
    // GetClients uses the fixture's session.
    return Call("GetClients", params);
  }

  // This is ana's session cookie, replaced whenever a test restarts the server.
  std::string cookie_;
};

// Every TEST_P below runs once with SQLite and once with PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Drivers, ClientOperationsTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// The cases show a page of ten rows. The twelve "Nov" rows split into ten and two, and the page
// count comes back as 2. A search with no criterion, or with a key that is no number, returns no
// rows and leaves APages as sent.
TEST_P(ClientOperationsTest, GetClientsPagesTheRegisterAndHandsBackThePageCount) {
  struct TCase {
    std::string label;
    Fields params;          // over all-empty criteria, APages "7"
    Strings keys;           // KRTBNK of the result's rows
    std::string pages_out;  // APages afterwards
  };
  const std::vector<TCase> cases = {
      {"no criterion: nothing, APages unchanged", {}, {}, "7"},
      {"a key that is no number finds nothing", {{"AKrtBnk", "105 OR 1=1"}}, {}, "7"},
      {"by key", {{"AKrtBnk", "105"}}, {"105"}, "1"},
      {"by tax number", {{"ADVS", "10000107"}}, {"107"}, "1"},
      {"by VAT identifier", {{"ADVS", "SI20000200"}}, {"200"}, "1"},
      {"by identity", {{"AMTS", "5123456"}}, {"200"}, "1"},
      {"name prefix, first page",
       {{"ANzv", "Nov"}},
       {"101", "102", "103", "104", "105", "106", "107", "108", "109", "110"},
       "2"},
      {"name prefix, second page", {{"ANzv", "Nov"}, {"APage", "2"}}, {"111", "200"}, "2"},
      {"a page that is no number is the first",
       {{"ANzv", "Novak"}, {"APage", "zadnja"}},
       {"101", "102", "103", "104", "105", "106", "107", "108", "109", "110"},
       "2"},
      {"a page past the last has no rows", {{"ANzv", "Novak"}, {"APage", "3"}}, {}, "2"},
      {"first name and surname",
       {{"ANzv", "Novak"}, {"AIme", "Mar"}},
       {"102", "104", "106", "108", "110"},
       "1"},
      {"APriimek changes nothing",
       {{"ANzv", "Novak"}, {"AIme", "Mar"}, {"APriimek", "Horvat"}},
       {"102", "104", "106", "108", "110"},
       "1"},
      {"nothing matched keeps the count read", {{"ANzv", "Zzz"}}, {}, "7"},
      {"a count that is no number reads as 0", {{"ANzv", "Zzz"}, {"APages", "sedem"}}, {}, "0"},
  };
  // Each case's label is printed with any failure inside the loop.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const TSoapReply r = SearchRegister(c.params);
    ASSERT_FALSE(r.fault) << r.fault_string;
    // Column gives the KRTBNK values in row order, so the expectations also fix the sort by key.
    EXPECT_EQ(Column(r.Result(), "KRTBNK"), c.keys);
    // APages is an output parameter, read from the reply's values rather than from the result.
    EXPECT_EQ(r.values.at("APages"), c.pages_out);
  }
  // The second page, with 111 and the firm 200, is compared whole against the stored expected
  // text.
  ExpectGolden("e2e/golden/client_ops_register_page2.txt",
               SearchRegister({{"ANzv", "Nov"}, {"APage", "2"}}).Result());
}

// "Č" is one letter but two bytes in UTF-8, and it is still refused. The check therefore counts
// letters, and it tests the surname before the first name.
TEST_P(ClientOperationsTest, GetClientsRefusesOneLetterNames) {
  struct TCase {
    Fields params;
    std::string message;
  };
  const std::vector<TCase> cases = {
      {{{"ANzv", "N"}}, "Pri iskanju po Priimku / Nazivu je potrebno vpisati vsaj dve črki."},
      {{{"ANzv", "Č"}, {"AIme", "Janez"}},
       "Pri iskanju po Priimku / Nazivu je potrebno vpisati vsaj dve črki."},
      {{{"ANzv", "Novak"}, {"AIme", "J"}},
       "Pri iskanju po Imenu je potrebno vpisati vsaj dve črki."},
  };
  // Each case must fail with exactly its message.
  for (const TCase& c : cases) {
    const TSoapReply r = SearchRegister(c.params);
    EXPECT_TRUE(r.fault);
    EXPECT_EQ(r.fault_string, c.message);
  }
}

// The register's trace goes to its own log in the home folder, and only with DEBUGLOG "1".
TEST_P(ClientOperationsTest, GetClientsTracesTheRegisterSearchWhenAsked) {
  // The process id makes the folder unique to this run. remove_all clears a log left by an earlier
  // run, which would otherwise make the "D" check see a file.
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("zoras_ops67_home_" + std::to_string(::getpid()));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  const std::filesystem::path log = home / "ZorAS_Log.txt";
  // The third argument, 1, overwrites any ZORAS_HOME already set.
  setenv("ZORAS_HOME", home.c_str(), 1);
  // "D" runs first and must leave no file. Run "1" first and the file would already exist when "D"
  // is checked.
  for (const char* setting : {"D", "1"}) {
    // The settings are built from INI text with a [ZORAS] section, the same shape the server reads
    // at boot.
    SetBootSettings(TBootSettings::Parse(std::string("[ZORAS]\nDEBUGLOG=") + setting + "\n"));
    EXPECT_FALSE(SearchRegister({{"AKrtBnk", "105"}}).fault);
    // The log exists afterwards only for the setting "1".
    EXPECT_EQ(std::filesystem::exists(log), std::string(setting) == "1") << setting;
  }
  // Default settings and the removed variable stop later tests from tracing into this folder.
  SetBootSettings(TBootSettings());
  unsetenv("ZORAS_HOME");

  // Each entry is the time, " : " and the line; a statement's text spans several lines.
  std::ifstream in(log, std::ios::binary);
  // The whole log is read as bytes into one string.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The count statement is logged with two spaces after "Before".
  EXPECT_NE(text.find(" : Before  SELECT COUNT(*) AS RECORDCOUNT FROM KOMITENT K "),
            std::string::npos)
      << text;
  // The key reaches the logged statement as the named parameter :KOMITENT_ID, not as its value.
  EXPECT_NE(text.find("AND K.KOMITENT_ID = :KOMITENT_ID"), std::string::npos) << text;
  // Each search starts one past the last hit, so every marker is counted once.
  size_t befores = 0, afters = 0;
  for (size_t at = text.find(" : Before "); at != std::string::npos;
       at = text.find(" : Before ", at + 1))
    ++befores;
  for (size_t at = text.find(" : After "); at != std::string::npos;
       at = text.find(" : After ", at + 1))
    ++afters;
  // The count and the page, each opened between its two lines.
  EXPECT_EQ(befores, 2u) << text;
  EXPECT_EQ(afters, 2u) << text;
  // The temporary home is removed once the test is done.
  std::filesystem::remove_all(home);
}

// FINDFUNDS gives the priced fund whatever the kind. 'T' gives the exchanges, both domestic and
// foreign, but not the third market. 'S', 's', 'I' and 'X' give every fund. Any other kind,
// including lower-case "x", gives the package's markets: package 1 its domestic ones (KRKG and
// TRI3) and package 4 its foreign one (ONEL).
TEST_P(ClientOperationsTest, GetStocksSearchesTheMarketsTheOrderKindNeeds) {
  struct TCase {
    std::string label;
    std::string package, kind, find_what, code;
    Strings codes;
  };
  const std::vector<TCase> cases = {
      {"funds priced on a fund market", "1", "", "FINDFUNDS", "", {"SKL1"}},
      {"funds whatever the order kind", "1", "T", "FINDFUNDS", "", {"SKL1"}},
      {"bonds and shares: exchanges, domestic and foreign", "1", "T", "", "", {"KRKG", "ONEL"}},
      {"fund subscription", "1", "S", "", "", {"SKL1", "SKL2"}},
      {"fund redemption", "1", "s", "", "", {"SKL1", "SKL2"}},
      {"fund switch in", "1", "I", "", "", {"SKL1", "SKL2"}},
      {"fund switch", "1", "X", "", "", {"SKL1", "SKL2"}},
      {"kinds compare exactly", "1", "x", "", "", {"KRKG", "TRI3"}},
      {"other kinds: the package's domestic markets", "1", "N", "", "", {"KRKG", "TRI3"}},
      {"other kinds: the package's foreign markets", "4", "", "", "", {"ONEL"}},
      {"a code prefix", "1", "S", "", "SKL2", {"SKL2"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    // GetStocks is always sent all six parameters, with the unused ones empty.
    const TSoapReply r = Call("GetStocks", {{"AKrt", c.code},
                                            {"ANzv", ""},
                                            {"AIzdNzv", ""},
                                            {"ANetPaket", c.package},
                                            {"ATransaction", c.kind},
                                            {"AFindWhat", c.find_what}});
    ASSERT_FALSE(r.fault) << r.fault_string;
    // The codes come back in the order listed, KRKG before ONEL and SKL1 before SKL2.
    EXPECT_EQ(Column(r.Result(), "Krt"), c.codes);
  }
  // The name part "delnica" and the issuer part "Neil" narrow the search to ONEL. Its row is
  // compared against the stored text.
  const TSoapReply by_issuer = Call("GetStocks", {{"AKrt", ""},
                                                  {"ANzv", "delnica"},
                                                  {"AIzdNzv", "Neil"},
                                                  {"ANetPaket", "1"},
                                                  {"ATransaction", "T"},
                                                  {"AFindWhat", ""}});
  ExpectGolden("e2e/golden/client_ops_stocks.txt", by_issuer.Result());

  // ANetPaket must be an integer, and it must name an existing package.
  struct TRefusal {
    std::string package, message;
  };
  // "1x" and "" fail integer conversion with the value quoted. Package 999 fails as an internal
  // error.
  for (const TRefusal& c : std::vector<TRefusal>{{"1x", "'1x' is not a valid integer value"},
                                                 {"", "'' is not a valid integer value"},
                                                 {"999", "INTERNAL ERROR !"}}) {
    const TSoapReply r = Call("GetStocks", {{"AKrt", ""},
                                            {"ANzv", ""},
                                            {"AIzdNzv", ""},
                                            {"ANetPaket", c.package},
                                            {"ATransaction", "T"},
                                            {"AFindWhat", "FINDFUNDS"}});
    EXPECT_TRUE(r.fault) << c.package;
    EXPECT_EQ(r.fault_string, c.message);
  }
}

// The result is empty and the list travels in AXMLMPDPRESPONSE. The contract's accounts of the
// configured kind, 21 and 23, come first. They are followed by the package accounts not yet
// transferred: 31 with no mark and 32 with "N". Account 22 (kind 'V') and the transferred account
// 33 are left out. The Id column counts the rows 1 to 4, not the accounts' keys.
TEST_P(ClientOperationsTest, GetAccountsNumbersContractThenUntransferredPackageAccounts) {
  const TSoapReply r =
      CallWith("GetAccounts", RequestPacket({{"IdPog", "10"}, {"IdNetPaket", "1"}}));
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(r.Result(), "");
  const std::string response = r.values.at("AXMLMPDPRESPONSE");
  EXPECT_EQ(Sections(response), Strings{"RCN2"});
  const std::string list = TMultiPacket::Parse(response).Packet("RCN2");
  EXPECT_EQ(Column(list, "Id"), (Strings{"1", "2", "3", "4"}));
  EXPECT_EQ(Column(list, "Rcn"), (Strings{"0201-0001", "0201-0003", "0201-0004", "0201-0005"}));
  ExpectGolden("e2e/golden/client_ops_accounts.txt", response);

  // Only the package's accounts, numbered from 1; none at all: an empty response.
  const TSoapReply package_only =
      CallWith("GetAccounts", RequestPacket({{"IdPog", "-1"}, {"IdNetPaket", "1"}}));
  EXPECT_EQ(
      Column(TMultiPacket::Parse(package_only.values.at("AXMLMPDPRESPONSE")).Packet("RCN2"), "Id"),
      (Strings{"1", "2"}));
  // Contract 11 has no accounts and package 4 has none either. The reply is then an empty string,
  // not an empty RCN2 section.
  const TSoapReply none =
      CallWith("GetAccounts", RequestPacket({{"IdPog", "11"}, {"IdNetPaket", "4"}}));
  ASSERT_FALSE(none.fault) << none.fault_string;
  EXPECT_EQ(none.values.at("AXMLMPDPRESPONSE"), "");
}

TEST_P(ClientOperationsTest, RequestsThatCannotBeReadAreRefusedClearly) {
  // This packet has the key columns but no row, which every operation below refuses as an internal
  // error.
  const std::string no_rows = NewTextPacket({"IdPog", "IdNetPaket", "SfOsb"}, "");
  struct TCase {
    std::string op, request, message;
  };
  const std::vector<TCase> cases = {
      {"GetAccounts", "", "INTERNAL ERROR !"},
      {"GetAccounts", no_rows, "INTERNAL ERROR !"},
      {"GetAccounts", RequestPacket({{"IdPog", "deset"}, {"IdNetPaket", "1"}}),
       "'deset' is not a valid integer value"},
      {"GetAccounts", RequestPacket({{"IdPog", "10"}}), "Field 'IdNetPaket' not found"},
      {"GetOsbSif", "", "INTERNAL ERROR !"},
      {"GetOsbSif", no_rows, "INTERNAL ERROR !"},
      {"GetOsbSif", RequestPacket({{"IdNetPaket", "1"}}), "Field 'SfOsb' not found"},
      {"GetOsbSif", RequestPacket({{"SfOsb", "300"}}), "Field 'IdNetPaket' not found"},
      {"GetOsbSif", RequestPacket({{"SfOsb", "300"}, {"IdNetPaket", "999"}}), "INTERNAL ERROR !"},
      {"GetOsbSif", RequestPacket({{"SfOsb", "300"}, {"IdNetPaket", "ena"}}), "INTERNAL ERROR !"},
      {"GetOsbDetail", "", "INTERNAL ERROR !"},
      {"GetOsbDetail", "<DATAPACKET", "INTERNAL ERROR !"},
      {"GetSQL", "", "INTERNAL ERROR !"},
      {"GetSQL", no_rows, "INTERNAL ERROR !"},
      {"GetSQL", RequestPacket({{"Stavek", "SELECT 1 AS A"}}), "Field 'SQL' not found"},
      {"SaveOsbSif", "", "INTERNAL ERROR !"},
      {"SaveOsbSif", no_rows, "INTERNAL ERROR !"},
      {"SaveOsbDetail", "", "INTERNAL ERROR !"},
      {"SavePogDetail", no_rows, "INTERNAL ERROR !"},
  };
  // Every case must fail. CallWith adds the empty response parameter only to the Get operations.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.op + " " + c.request);
    const TSoapReply r = CallWith(c.op, c.request);
    EXPECT_TRUE(r.fault);
    // The broken packet text cannot be compared word for word, because the reader's message names
    // where parsing stopped.
    if (c.request == "<DATAPACKET") {
      // The packet reader names where the text breaks; never a crash or a database text.
      EXPECT_EQ(r.fault_code, "SOAP-ENV:Server");
      // The fault must not carry the incident message "Notranja napaka" that a database failure
      // gives further down.
      EXPECT_EQ(r.fault_string.find("Notranja napaka"), std::string::npos) << r.fault_string;
    } else {
      EXPECT_EQ(r.fault_string, c.message);
    }
  }
}

// The clerk who entered a package edits it while its status is '0' or 'V'. Status 'P', or another
// clerk, gives browse only. Edit mode adds the three code lists after OSB.
TEST_P(ClientOperationsTest, GetOsbSifLetsTheEnteringClerkEditAnOpenPackage) {
  const std::string marko = LogIn("marko", "Marko2026!");
  struct TCase {
    std::string label, package, cookie, mode;
  };
  const std::vector<TCase> cases = {
      {"new package, its clerk", "1", cookie_, "EDIT"},
      {"entered package, its clerk", "2", cookie_, "EDIT"},
      {"sent package, its clerk", "3", cookie_, "BROWSE"},
      {"new package, another clerk", "1", marko, "BROWSE"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    const TSoapReply r = CallWith(
        "GetOsbSif", RequestPacket({{"SfOsb", "300"}, {"IdNetPaket", c.package}}), c.cookie);
    ASSERT_FALSE(r.fault) << r.fault_string;
    EXPECT_EQ(r.Result(), c.mode);
    const Strings sections = Sections(r.values.at("AXMLMPDPRESPONSE"));
    const Strings expected =
        c.mode == "EDIT" ? Strings{"OSB", "SIFSOS", "SIFKDL", "SIFBON"} : Strings{"OSB"};
    EXPECT_EQ(sections, expected);
  }
  const TSoapReply edit =
      CallWith("GetOsbSif", RequestPacket({{"SfOsb", "300"}, {"IdNetPaket", "1"}}));
  ExpectGolden("e2e/golden/client_ops_osbsif_edit.txt", edit.values.at("AXMLMPDPRESPONSE"));

  // Without a client only the code lists; an unknown client gives an empty OSB section.
  const TSoapReply no_client =
      CallWith("GetOsbSif", RequestPacket({{"SfOsb", ""}, {"IdNetPaket", "1"}}));
  EXPECT_EQ(Sections(no_client.values.at("AXMLMPDPRESPONSE")),
            (Strings{"SIFSOS", "SIFKDL", "SIFBON"}));
  const TSoapReply unknown =
      CallWith("GetOsbSif", RequestPacket({{"SfOsb", "999"}, {"IdNetPaket", "3"}}));
  EXPECT_EQ(unknown.values.at("AXMLMPDPRESPONSE"), WrapPacket("OSB", ""));
}

// The five sections must come in this order, and the whole response is also compared with the
// stored text.
TEST_P(ClientOperationsTest, GetOsbDetailSendsItsFiveSectionsInOrder) {
  const TSoapReply r = CallWith("GetOsbDetail", RequestPacket({{"SfOsb", "300"}}));
  ASSERT_FALSE(r.fault) << r.fault_string;
  const std::string response = r.values.at("AXMLMPDPRESPONSE");
  EXPECT_EQ(Sections(response), (Strings{"OSB", "Sektorizacija", "SIFPROF", "SIFPRIM", "KatOsb"}));
  ExpectGolden("e2e/golden/client_ops_osb_detail.txt", response);

  // A client without a general category: an empty KatOsb section, still sent.
  const TSoapReply uncategorised = CallWith("GetOsbDetail", RequestPacket({{"SfOsb", "301"}}));
  // Client 301 has no KATOSB row. The section count is still five, with an empty KatOsb and a
  // filled OSB.
  const TMultiPacket sections = TMultiPacket::Parse(uncategorised.values.at("AXMLMPDPRESPONSE"));
  EXPECT_EQ(sections.Count(), 5u);
  EXPECT_EQ(sections.Packet("KatOsb"), "");
  EXPECT_NE(sections.Packet("OSB"), "");

  struct TRefusal {
    std::string sf_osb, message;
  };
  // An unknown key, a key that is no number and an empty key all give the same not-found refusal.
  for (const TRefusal& c : std::vector<TRefusal>{{"999", "Ne najdem komitenta !"},
                                                 {"tristo", "Ne najdem komitenta !"},
                                                 {"", "Ne najdem komitenta !"}}) {
    const TSoapReply refused = CallWith("GetOsbDetail", RequestPacket({{"SfOsb", c.sf_osb}}));
    EXPECT_EQ(refused.fault_string, c.message) << c.sf_osb;
  }
  // With the sector list emptied, the operation refuses with its own message instead of sending an
  // empty section.
  db_->Run("DELETE FROM Sektorizacija");
  EXPECT_EQ(CallWith("GetOsbDetail", RequestPacket({{"SfOsb", "300"}})).fault_string,
            "Ne najdem Sektorizacijo !");
}

// The classification fields are written to OSB, and one activity row with SfAct '^' records the
// change.
TEST_P(ClientOperationsTest, SaveOsbSifStoresTheClientsClassification) {
  const TSoapReply r =
      CallWith("SaveOsbSif",
               RequestPacket({{"SfOsb", "301"}, {"SfSos", "F"}, {"SfKdl", "A"}, {"SfBon", "A"}}));
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT SfKdl FROM OSB WHERE SfOsb = 301"), "A");
  EXPECT_EQ(Value("SELECT SfBon FROM OSB WHERE SfOsb = 301"), "A");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT WHERE Tbl = 'OSB' AND SfAct = '^'"), "1");

  // An unknown client ends as an internal error.
  const TSoapReply unknown =
      CallWith("SaveOsbSif", RequestPacket({{"SfOsb", "999"}, {"SfKdl", "A"}}));
  EXPECT_EQ(unknown.fault_string, "INTERNAL ERROR !");
  // "AB" is refused without the incident text, and the stored 'A' of client 300 stays as it was.
  const TSoapReply too_long =
      CallWith("SaveOsbSif", RequestPacket({{"SfOsb", "300"}, {"SfKdl", "AB"}}));
  EXPECT_TRUE(too_long.fault);
  EXPECT_EQ(too_long.fault_string.find("Notranja napaka"), std::string::npos)
      << too_long.fault_string;
  EXPECT_EQ(Value("SELECT SfKdl FROM OSB WHERE SfOsb = 300"), "A");
}

// A newer category is added as a second KATOSB row, not written over the first. The later
// GetOsbDetail shows the new SfPro 'D' as the client's KatOsb.
TEST_P(ClientOperationsTest, SaveOsbDetailStoresTheDetailsAndANewerCategory) {
  const std::string request = RequestPacket({{"SfOsb", "300"},
                                             {"IdPog", "0"},
                                             {"Poklic", "Ravnateljica"},
                                             {"Sektorizacija", "S.14"},
                                             {"SfPro", "D"},
                                             {"SfPri", "B"}});
  const TSoapReply r = CallWith("SaveOsbDetail", request);
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT Poklic FROM OSB WHERE SfOsb = 300"), "Ravnateljica");
  EXPECT_EQ(Value("SELECT Sektorizacija FROM OSB WHERE SfOsb = 300"), "S.14");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KATOSB WHERE SFOSB = 300"), "2");
  EXPECT_EQ(Value("SELECT SFPRO FROM KATOSB WHERE SFOSB = 300 AND SFPRI = 'B'"), "D");
  // The screen reads the newer category back.
  const TSoapReply detail = CallWith("GetOsbDetail", RequestPacket({{"SfOsb", "300"}}));
  EXPECT_EQ(
      Column(TMultiPacket::Parse(detail.values.at("AXMLMPDPRESPONSE")).Packet("KatOsb"), "SfPro"),
      Strings{"D"});

  // A client never categorised gets no category from here.
  ASSERT_FALSE(
      CallWith(
          "SaveOsbDetail",
          RequestPacket({{"SfOsb", "301"}, {"Poklic", "Mizar"}, {"SfPro", "K"}, {"SfPri", "A"}}))
          .fault);
  // Client 301 had no category, so only his profession changes. SfPro and SfPri are ignored for
  // him.
  EXPECT_EQ(Value("SELECT Poklic FROM OSB WHERE SfOsb = 301"), "Mizar");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KATOSB WHERE SFOSB = 301"), "0");

  // An unknown client ends as an internal error.
  EXPECT_EQ(
      CallWith("SaveOsbDetail", RequestPacket({{"SfOsb", "999"}, {"Poklic", "x"}})).fault_string,
      "INTERNAL ERROR !");
}

TEST_P(ClientOperationsTest, SaveOsbDetailWhoseCategoryFailsLeavesTheClientUnchanged) {
  // The fault plan is shared with the factory, so the failure can be switched on after the restart
  // and the login.
  auto faults = std::make_shared<TFaultPlan>();
  // Restarting the server invalidates the fixture's session, hence the new login.
  StartServer(10, FaultyFactory(*db_, faults));
  cookie_ = LogIn("ana", "Ana2026!");
  // Only the category insert fails. The OSB update of the same request runs before it.
  faults->FailStatements("INSERT INTO KATOSB");
  ::testing::internal::CaptureStderr();
  const TSoapReply r =
      CallWith("SaveOsbDetail",
               RequestPacket(
                   {{"SfOsb", "300"}, {"Poklic", "Ravnateljica"}, {"SfPro", "D"}, {"SfPri", "B"}}));
  ::testing::internal::GetCapturedStderr();
  // The profession and the KATOSB count stay at the fixture's values, and no activity row is
  // written. The profession update is undone together with the failed insert.
  ASSERT_TRUE(r.fault) << r.body;
  // The plan is cleared before the database is read back.
  faults->Clear();
  EXPECT_EQ(Value("SELECT Poklic FROM OSB WHERE SfOsb = 300"), "Učiteljica");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KATOSB"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT WHERE Tbl IN ('OSB', 'KATOSB')"), "0");
}

// IdPoo, SfRcn and TxtNsl of contract 10 are written from the request.
TEST_P(ClientOperationsTest, SavePogDetailStoresTheContractsParties) {
  const TSoapReply r = CallWith(
      "SavePogDetail",
      RequestPacket({{"IdPog", "10"}, {"SfRcn", "23"}, {"IdPoo", "301"}, {"TxtNsl", "Nova 2"}}));
  ASSERT_FALSE(r.fault) << r.fault_string;
  EXPECT_EQ(Value("SELECT SfRcn FROM POG WHERE IdPog = 10"), "23");
  EXPECT_EQ(Value("SELECT IdPoo FROM POG WHERE IdPog = 10"), "301");
  EXPECT_EQ(Value("SELECT TxtNsl FROM POG WHERE IdPog = 10"), "Nova 2");

  // A field sent empty is cleared, one not sent stays.
  ASSERT_FALSE(CallWith("SavePogDetail", RequestPacket({{"IdPog", "10"}, {"TxtNsl", ""}})).fault);
  // TxtNsl sent empty becomes empty, while SfRcn, left out of the request, keeps 23.
  EXPECT_EQ(Value("SELECT TxtNsl FROM POG WHERE IdPog = 10"), "");
  EXPECT_EQ(Value("SELECT SfRcn FROM POG WHERE IdPog = 10"), "23");

  // An IdPog that is unknown, not a number or empty ends as an internal error.
  for (const std::string id_pog : {"999", "deset", ""}) {
    EXPECT_EQ(
        CallWith("SavePogDetail", RequestPacket({{"IdPog", id_pog}, {"TxtNsl", "x"}})).fault_string,
        "INTERNAL ERROR !")
        << id_pog;
  }
}

// Each save sent with an empty cookie is refused with the re-login message and the session
// exception class. The values read afterwards are still the fixture's.
TEST_P(ClientOperationsTest, SavesWithoutASessionAreRefusedAndWriteNothing) {
  struct TCase {
    std::string op;
    Fields fields;
  };
  const std::vector<TCase> cases = {
      {"SaveOsbSif", {{"SfOsb", "300"}, {"SfKdl", "B"}}},
      {"SaveOsbDetail",
       {{"SfOsb", "300"}, {"Poklic", "Vsiljivec"}, {"SfPro", "D"}, {"SfPri", "B"}}},
      {"SavePogDetail", {{"IdPog", "10"}, {"TxtNsl", "Vsiljivčeva ulica"}}},
  };
  for (const TCase& c : cases) {
    const TSoapReply r = CallWith(c.op, RequestPacket(c.fields), "");
    EXPECT_EQ(r.fault_string, "Potrebna je ponovna prijava !") << c.op;
    EXPECT_EQ(r.detail_class, "ESessionSecurityException") << c.op;
  }
  EXPECT_EQ(Value("SELECT Poklic FROM OSB WHERE SfOsb = 300"), "Učiteljica");
  EXPECT_EQ(Value("SELECT SfKdl FROM OSB WHERE SfOsb = 300"), "A");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM KATOSB"), "1");
  EXPECT_EQ(Value("SELECT TxtNsl FROM POG WHERE IdPog = 10"), "Stara ulica 1");
}

TEST_P(ClientOperationsTest, SavesLogThatTheRequestArrived) {
  // WithoutTimes drops the times, so the lines can be compared whole. USR is empty at START
  // because the session is read only afterwards. GetObvestilo needs no session and logs no
  // "received" line.
  const std::string lines = WithoutTimes(DebugLogOf([&] {
    CallWith("SaveOsbDetail", RequestPacket({{"SfOsb", "301"}, {"Poklic", "Mizar"}}));
    CallWith("SavePogDetail", RequestPacket({{"IdPog", "999"}}));
    Branch("GetObvestilo", {{"ASif", "TVEGANJA"}});
  }));
  // A refused save ends without its END line.
  EXPECT_EQ(lines,
            "USR=: TZORPoslovalnica.SaveOsbDetail: START\r\n"
            "USR=ana: TZORPoslovalnica.SaveOsbDetail: SOAP Request received\r\n"
            "USR=ana: TZORPoslovalnica.SaveOsbDetail: END\r\n"
            "USR=: TZORPoslovalnica.SavePogDetail: START\r\n"
            "USR=ana: TZORPoslovalnica.SavePogDetail: SOAP Request received\r\n"
            "USR=: TZORPoslovalnica.GetObvestilo: START\r\n"
            "USR=: TZORPoslovalnica.GetObvestilo: END\r\n");
}

// The notice is served with no cookie. Unknown keys, the lower-case "tveganja", an empty key and a
// quoted OR text all return an empty result rather than a fault, so the key is matched exactly.
TEST_P(ClientOperationsTest, GetObvestiloServesANoticeWithoutASession) {
  const TSoapReply known = Branch("GetObvestilo", {{"ASif", "TVEGANJA"}});
  ASSERT_FALSE(known.fault) << known.fault_string;
  EXPECT_EQ(known.Result(), "Naložbe v vrednostne papirje so tvegane.");
  for (const std::string key : {"NEZNANO", "tveganja", "", "' OR '1'='1"}) {
    const TSoapReply r = Branch("GetObvestilo", {{"ASif", key}});
    ASSERT_FALSE(r.fault) << r.fault_string;
    EXPECT_EQ(r.Result(), "") << key;
  }
}

// A read runs and its section is compared with the stored text.
TEST_P(ClientOperationsTest, GetSQLReadsRefusesOrAnswersNothing) {
  const TSoapReply rows = CallWith(
      "GetSQL",
      RequestPacket({{"SQL", "SELECT SfOsb, Nzv FROM OSB WHERE SfOsb >= 300 ORDER BY SfOsb"}}));
  ASSERT_FALSE(rows.fault) << rows.fault_string;
  ExpectGolden("e2e/golden/client_ops_sql.txt", rows.values.at("AXMLMPDPRESPONSE"));

  // A text that mentions INSERT or UPDATE in any letter case runs nothing.
  for (const std::string sql : {"SELECT Nzv FROM OSB WHERE Nzv <> 'upDate'",
                                "UPDATE OSB SET Nzv = 'x'", "select 1 as reinserted"}) {
    // A text mentioning INSERT or UPDATE runs nothing, even inside a word such as "reinserted" or
    // inside a string literal. It still answers with an empty SQLRESULT section and no fault.
    const TSoapReply r = CallWith("GetSQL", RequestPacket({{"SQL", sql}}));
    ASSERT_FALSE(r.fault) << sql << ": " << r.fault_string;
    EXPECT_EQ(r.values.at("AXMLMPDPRESPONSE"), WrapPacket("SQLRESULT", "")) << sql;
  }
  // No rows: the section is still sent.
  EXPECT_EQ(CallWith("GetSQL", RequestPacket({{"SQL", "SELECT Nzv FROM OSB WHERE SfOsb = 0"}}))
                .values.at("AXMLMPDPRESPONSE"),
            WrapPacket("SQLRESULT", ""));

  // Anything that writes or alters, or several statements, is refused with a clear fault.
  struct TRefusal {
    std::string sql, message;
  };
  // DELETE and DROP get the read-only refusal, two statements get the one-statement refusal and an
  // empty text gets its own message.
  const std::vector<TRefusal> refusals = {
      {"DELETE FROM OSB", "Poizvedba sme samo brati podatke."},
      {"DROP TABLE OBVESTILA", "Poizvedba sme samo brati podatke."},
      {"SELECT 1 AS A; DELETE FROM OSB", "Poizvedba mora biti en sam stavek."},
      {"", "Poizvedba je prazna."},
  };
  for (const TRefusal& c : refusals) {
    const TSoapReply r = CallWith("GetSQL", RequestPacket({{"SQL", c.sql}}));
    EXPECT_TRUE(r.fault) << c.sql;
    EXPECT_EQ(r.fault_string, c.message) << c.sql;
  }
  // A text the database cannot read is an incident: its number, not the database's text.
  ::testing::internal::CaptureStderr();
  // Stderr is captured, which keeps the incident's report out of the test output.
  const TSoapReply unreadable = CallWith("GetSQL", RequestPacket({{"SQL", "SELECT FROM WHERE"}}));
  ::testing::internal::GetCapturedStderr();
  // The fault starts with the incident message and its number. The counts that follow show that
  // neither the DELETE nor the DROP ran.
  EXPECT_EQ(unreadable.fault_string.rfind("Notranja napaka strežnika. Številka napake: ", 0), 0u)
      << unreadable.fault_string;
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB WHERE SfOsb >= 300"), "2");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OBVESTILA"), "1");
}

// A query that counts until a bound stops it.
constexpr char kEndlessQuery[] =
    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C) SELECT COUNT(*) AS N FROM C";

// GetSQL ran for the general statement bound (30 s), holding a connection all the while.
TEST_P(ClientOperationsTest, RegressionGetSQLStopsAtTheBoundOfItsBootKey) {
  // The boot key SQLTO=1 becomes a one-second query bound, and the server is restarted with it.
  const TBootOptions boot = ReadBootOptions(TBootSettings::Parse("[ZORAS]\nSQLTO=1\n"));
  StartServer(10, nullptr, std::chrono::seconds(boot.query_timeout_seconds));
  cookie_ = LogIn("ana", "Ana2026!");
  const auto start = std::chrono::steady_clock::now();
  // The endless count runs until the bound stops it.
  const TSoapReply r = CallWith("GetSQL", RequestPacket({{"SQL", kEndlessQuery}}));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.fault_string, Msg(msg::ecStatementTimeout)) << r.body;
  // Between 900 ms and 5 s: stopped near the one-second bound, far below the general 30 s.
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

// Five recursive queries of one session held every connection of the pool (MAXCON 5), and
// a headquarters login meanwhile failed with "Strežnik je preobremenjen". Now a user runs
// one query at a time and all users two: a flood of them, from one user's many threads
// and from others, is refused at once past that, while logins and ordinary calls are
// answered as usual.
TEST_P(ClientOperationsTest, RegressionAFloodOfQueriesLeavesLoginsAndOrdinaryCallsAnswered) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  // The statement bound is 2 s for this server. Each running query answers with the timeout
  // message after about that long.
  constexpr milliseconds kBound{2000};
  StartServer(10, nullptr, kBound);
  AddUser("eva", "Eva2026!", "063");
  AddUser("zala", "Zala2026!", "063");
  // Two sessions of ana: the limit is the user's, not the session's.
  const std::vector<std::string> ana = {LogIn("ana", "Ana2026!"), LogIn("ana", "Ana2026!")};
  std::vector<std::string> flooders;
  // i % 2 alternates ana's sessions for the first six. Index 6 and 7 are marko and index 8 and 9
  // are eva.
  for (int i = 0; i < 6; ++i) flooders.push_back(ana[i % 2]);
  for (int i = 0; i < 2; ++i) flooders.push_back(LogIn("marko", "Marko2026!"));
  for (int i = 0; i < 2; ++i) flooders.push_back(LogIn("eva", "Eva2026!"));

  const std::string own_refusal = Msg(msg::ecQueryAlreadyRunning);
  // The all-users refusal names the limit of 2.
  const std::string all_refusal = Msg(msg::ecQueriesAtLimit, {"2"});
  const std::string stopped = Msg(msg::ecStatementTimeout);
  const auto query = [&](const std::string& cookie) {
    return CallWith("GetSQL", RequestPacket({{"SQL", kEndlessQuery}}), cookie);
  };

  // One by one first: a query of ana's runs, her second (from her other session) is
  // refused at once; one of marko's runs beside it, and eva's is refused as the third.
  {
    std::vector<std::thread> running;
    // The thread copies the cookie, because the reference parameter does not outlive this call.
    // The wait polls the pool's lent count for at most 500 × 10 ms = 5 s.
    const auto start_running = [&](const std::string& cookie, int lent) {
      running.emplace_back([&, cookie] { EXPECT_EQ(query(cookie).fault_string, stopped); });
      // Running once its connection is lent (nothing else runs now), and a moment later
      // past its session check.
      for (int i = 0; i < 500 && server_->Pool().Stats().lent < lent; ++i)
        std::this_thread::sleep_for(milliseconds(10));
      std::this_thread::sleep_for(milliseconds(200));
    };
    // A refusal must come within half the bound, 1 s, which shows it did not wait for a running
    // query to end.
    const auto refused_at_once = [&](const std::string& cookie, const std::string& refusal) {
      const auto start = Clock::now();
      EXPECT_EQ(query(cookie).fault_string, refusal);
      EXPECT_LT(Clock::now() - start, kBound / 2);
    };
    // Ana's first query runs and takes the first connection.
    start_running(ana[0], 1);
    // Her other session is refused with the per-user message.
    refused_at_once(ana[1], own_refusal);
    // Marko's query runs beside ana's, which makes two in all.
    start_running(flooders[6], 2);              // marko
    // Eva's is refused as the third query of all users.
    refused_at_once(flooders[8], all_refusal);  // eva
    // With both limits reached, ana's second session now gets the all-users message.
    refused_at_once(ana[1], all_refusal);
    // Each running thread expects its query to end at the bound.
    for (std::thread& t : running) t.join();
  }

  // Then a flood: six threads of ana's and two each of marko's and eva's, each calling
  // again as soon as it is answered.
  std::atomic<bool> stop{false};
  // The counters are atomic because all ten flood threads update them.
  std::atomic<int> ran{0}, own_refused{0}, all_refused{0};
  // This is the longest refusal seen, in milliseconds, which must stay under the bound.
  std::atomic<int64_t> slowest_refusal_ms{0};
  std::mutex others_mutex;
  // Any reply that is neither a timeout nor a refusal is collected here under the mutex.
  std::vector<std::string> others;
  std::vector<std::thread> flood;
  for (const std::string& cookie : flooders) {
    flood.emplace_back([&, cookie] {
      // Each thread checks stop only between calls, so it finishes the call in flight first.
      while (!stop.load()) {
        const auto start = Clock::now();
        const TSoapReply r = query(cookie);
        const int64_t ms = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
        // A timeout means the query ran for the whole bound.
        if (r.fault_string == stopped) {
          ++ran;
          continue;
        }
        if (r.fault_string == own_refusal || r.fault_string == all_refusal) {
          // The refusal is counted under its kind.
          ++(r.fault_string == own_refusal ? own_refused : all_refused);
          // On failure, compare_exchange_weak reloads seen, so the loop ends once the stored
          // maximum is at least ms.
          int64_t seen = slowest_refusal_ms.load();
          while (seen < ms && !slowest_refusal_ms.compare_exchange_weak(seen, ms)) {
          }
          // A client tries again a little later.
          std::this_thread::sleep_for(milliseconds(20));
          continue;
        }
        // Anything else is recorded, the fault text or "an answer".
        const std::lock_guard<std::mutex> lock(others_mutex);
        others.push_back(r.fault ? r.fault_string : "an answer");
      }
    });
  }

  // Meanwhile, and for longer than one query's bound, the others' calls are answered.
  std::this_thread::sleep_for(milliseconds(300));
  // Each call must succeed within 5 s.
  const auto answered = [](const char* what, Clock::time_point start, const TSoapReply& r) {
    EXPECT_FALSE(r.fault) << what << ": " << r.fault_string;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << what;
  };
  // The sleeps alone, 300 ms plus 3 × 700 ms = 2400 ms, outlast the 2000 ms bound, so every call
  // here overlaps running queries.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto start = Clock::now();
    // A headquarters login runs while the branch's queries fill their slots.
    answered("headquarters login", start,
             Hq("Login", {{"AUsername", "centrala"}, {"APassword", "Centrala1"}}));
    start = Clock::now();
    const TSoapReply login = Branch("Login", {{"AUsername", "zala"}, {"APassword", "Zala2026!"}});
    answered("branch login", start, login);
    // Zala's cookie is built from the session id her login returns.
    const std::string zala = testing::Cookie(testing::SidOf(login.Result()), "zala");
    start = Clock::now();
    // GetOrders stands for an ordinary call made with a session.
    answered("GetOrders", start,
             Branch("GetOrders",
                    {{"AXMLDPRequest", RequestPacket({{"STATUSLIST", "'0','V'"}})},
                     {"AXMLMPDPResponse", ""}},
                    zala));
    start = Clock::now();
    // GetObvestilo is answered without a session.
    answered("GetObvestilo", start, Branch("GetObvestilo", {{"ASif", "TVEGANJA"}}));
    std::this_thread::sleep_for(milliseconds(700));
  }
  // Joining waits for each thread's last call, at most about one bound.
  stop = true;
  for (std::thread& t : flood) t.join();

  // Gtest evaluates the streamed message only on failure, so front() is read only when the list is
  // not empty.
  EXPECT_TRUE(others.empty()) << others.front();
  // With two slots and about 2.4 s of flood, at least two queries ran to the bound.
  EXPECT_GE(ran.load(), 2);
  // At least one call was refused, under either message.
  EXPECT_GT(own_refused.load() + all_refused.load(), 0);
  // Refused, not queued: a call queued behind a running query would also run its own.
  EXPECT_LT(slowest_refusal_ms.load(), kBound.count());
}

}  // namespace
}  // namespace zoras
