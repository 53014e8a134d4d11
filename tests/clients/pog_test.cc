// Contracts: opening a contract with its positions and trail, all or nothing; the party
// fields; look-ups; the contract packet and its display fields; the lists by client,
// state, kind and market and by client-register key; on both drivers.
#include "clients/pog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/regional.h"
#include "clients/contracts_fixture.h"
#include "db/fault_injection.h"
#include "db/transaction.h"
#include "support/error_of.h"
#include "support/packet_view.h"

namespace zoras {
namespace {

// Fixture for the contract tests: one TPOGBODM per test on the base fixture's connection, run once
// per driver.
class PogTest : public ContractsTest {
 protected:
  // The base set-up must run first so dm_ exists. In skipped runs pog_ stays null.
  void SetUp() override {
    ContractsTest::SetUp();
    if (IsSkipped()) return;
    pog_ = TBODM::CreateOnConnection<TPOGBODM>(*dm_);
  }
  // pog_ was created on *dm_, so it is released before the base tear-down.
  void TearDown() override {
    pog_.reset();
    ContractsTest::TearDown();
  }

  // A trading contract of client 7, with the fields `extra` (named as the contract's
  // request fields) in place of its own.
  static TNewPog TradingRequest(
      const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    // The base request: client 7, a trading kind 'N', register key 4711 and a two-line address
    // with CR LF. Tests override single fields by name.
    TNewPog pog;
    pog.sf_osb = 7;
    pog.krt_kdd = "K-7001";
    pog.krt = "P-7001";
    pog.sf_djv = "N";
    pog.usr = "JNOVAK";
    pog.sf_org = "3";
    pog.krt_bis = "4711";
    pog.txt_nsl = "Ulica 1\r\n1000 Ljubljana";
    pog.opomba = "Prva";
    // Maps request field names to string members. at() throws std::out_of_range on an unknown
    // name, so a misspelt override fails the test instead of being ignored.
    const std::map<std::string, std::string TNewPog::*> members = {
        {"KrtKDD", &TNewPog::krt_kdd}, {"Krt", &TNewPog::krt},        {"SfDjv", &TNewPog::sf_djv},
        {"PogDMC", &TNewPog::pog_dmc}, {"PogTT", &TNewPog::pog_tt},   {"Usr", &TNewPog::usr},
        {"SfOrg", &TNewPog::sf_org},   {"KrtBis", &TNewPog::krt_bis}, {"TxtNsl", &TNewPog::txt_nsl},
        {"Opomba", &TNewPog::opomba}};
    for (const auto& [name, value] : extra) {
      // SfOsb is the only numeric member, so it is converted with stoll; a non-number would throw
      // there.
      if (name == "SfOsb") {
        pog.sf_osb = std::stoll(value);
      } else {
        pog.*members.at(name) = value;
      }
    }
    return pog;
  }
  // The party fields of `fields` (IdPog as a key, 0 when it is no number; the others as
  // the texts a screen sends).
  static TPogParties Parties(const std::vector<std::pair<std::string, std::string>>& fields) {
    // Fields not named are left as TPogParties default-constructs them, which the save treats as
    // not sent, as the cumulative cases below show.
    TPogParties parties;
    for (const auto& [name, value] : fields) {
      if (name == "IdPog") {
        int64_t key = 0;
        // A non-number IdPog becomes 0. For example, "drei" gives key 0, which the save refuses
        // like an unknown contract.
        parties.id_pog = regional::TryParseInt(value, &key) ? key : 0;
      } else if (name == "SfRcn") {
        // Party values stay texts. Converting them, and refusing "12a", is left to SavePogParties.
        parties.sf_rcn = TValue::Text(value);
      } else if (name == "IdPoo") {
        parties.id_poo = TValue::Text(value);
      } else if (name == "TxtNsl") {
        parties.txt_nsl = TValue::Text(value);
      }
    }
    return parties;
  }
  // Every row of POG, POS and ACT counted, as "pog/pos/act".
  std::string Counts() {
    // "0/0/0" is the check that a refused or rolled-back contract wrote no contract, position or
    // trail row.
    return Value("SELECT COUNT(*) FROM POG") + "/" + Value("SELECT COUNT(*) FROM POS") + "/" +
           Value("SELECT COUNT(*) FROM ACT");
  }
  // The IdPog of each row of a packet, joined by ",".
  static std::string Keys(const std::string& packet) { return Fields(packet, "IdPog"); }
  // A contract whose columns are bound (texts with line breaks, dates).
  void AddBound(int id_pog, const std::vector<std::pair<std::string, TValue>>& row) {
    // Each column is bound as a named parameter, so CR LF, quotes and dates reach the row
    // unchanged. For example, AddBound(3, {{"SfOsb", I(7)}}) runs INSERT INTO POG (IdPog, SfOsb)
    // VALUES (:IdPog, :SfOsb).
    std::string columns = "IdPog", values = ":IdPog";
    TSqlParams params;
    params.Set("IdPog", TValue::Integer(id_pog));
    for (const auto& [column, value] : row) {
      columns += ", " + column;
      values += ", :" + column;
      params.Set(column, value);
    }
    // Runs on the connection directly, not through pog_.
    dm_->dbZor().Execute("INSERT INTO POG (" + columns + ") VALUES (" + values + ")", params);
  }

  // The object under test, owned by the fixture.
  std::unique_ptr<TPOGBODM> pog_;
};

// Every TEST_P of PogTest runs on SQLite and on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Drivers, PogTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// Short builders for bound values, so the row tables below stay compact.
TValue T(const char* text) { return TValue::Text(text); }
TValue I(int64_t v) { return TValue::Integer(v); }
TValue D(TDateTime day) { return TValue::Date(day); }

// ---- Opening a contract

TEST_P(PogTest, CreatePogOpensTradingContractWithDefaultsPositionsAndTrail) {
  // With an empty ID table the first key drawn is 1, and the new contract becomes the current row.
  const int64_t id = pog_->CreatePog(TradingRequest({{"PogDMC", "D"}}));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Text(pog_->CurrentPog(), "IdPog"), "1");

  // Besides the request's own fields, the stored row gets fixed defaults: SfOsbPog 2, SfKrs 'P',
  // PtfVp, PtfGot and PorocanjeBPD 'D', and rbBrezAkontacije 'D'. Nzv is the client's name. DanPog
  // is today's date. UsrPog comes from usr, SfOrgPog copies SfOrg and Txt holds opomba.
  const std::map<std::string, std::string> expected = {{"SfOsbPog", "2"},
                                                       {"SfOrg", "3"},
                                                       {"SfOsb", "7"},
                                                       {"SfDjv", "N"},
                                                       {"Krt", "P-7001"},
                                                       {"KrtBIS", "4711"},
                                                       {"KrtKDD", "K-7001"},
                                                       {"Nzv", "KOVAČ ŽIGA"},
                                                       {"DanPog", "16.03.2026"},
                                                       {"SfVltVrd", "<null>"},
                                                       {"DanPrp", "<null>"},
                                                       {"SfKrs", "P"},
                                                       {"PtfVp", "D"},
                                                       {"PtfGot", "D"},
                                                       {"PogDmc", "D"},
                                                       {"PogTT", "N"},
                                                       {"TxtNsl", "Ulica 1\r\n1000 Ljubljana"},
                                                       {"SfPog", "<null>"},
                                                       {"PorocanjeBPD", "D"},
                                                       {"Txt", "Prva"},
                                                       {"rbBrezAkontacije", "D"},
                                                       {"UsrPog", "JNOVAK"},
                                                       {"SfOrgPog", "3"}};
  // Every value is checked twice, in the table and in the current row, so the current row matches
  // what was stored.
  for (const auto& [column, value] : expected) {
    EXPECT_EQ(Value("SELECT " + column + " FROM POG WHERE IdPog = 1"), value) << column;
    EXPECT_EQ(Text(pog_->CurrentPog(), column), value) << column;
  }
  // A trading contract gets two positions, 'N' then 'R', both dated the contract's day.
  EXPECT_EQ(Column("SELECT SfPos FROM POS WHERE IdPog = 1 ORDER BY IdPos"), "N,R");
  EXPECT_EQ(Column("SELECT IdPos FROM POS ORDER BY IdPos"), "1,2");
  EXPECT_EQ(Column("SELECT Dan FROM POS ORDER BY IdPos"), "16.03.2026,16.03.2026");
  // The positions are stored before the contract row, each recorded as it is written.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ POS 1", "+ POS 2", "+ POG 1"}));
  // The ID table keeps the last contract key drawn.
  EXPECT_EQ(Value("SELECT IdPog FROM ID"), "1");

  // The next contract takes the next key and positions of its own.
  EXPECT_EQ(pog_->CreatePog(TradingRequest({{"KrtKDD", "K-7002"}})), 2);
  // Contract 2 adds positions of its own and leaves those of contract 1 alone.
  EXPECT_EQ(Column("SELECT IdPog FROM POS ORDER BY IdPos"), "1,1,2,2");
}

// Kind 'X' gets other defaults: SfPog 'S', SfVltVrd 'E' and PorocanjeBPD 'N'. It gets no
// positions, so the trail has only the contract insert.
TEST_P(PogTest, CreatePogFundContractGetsFundDefaultsAndNoPositions) {
  const int64_t id = pog_->CreatePog(TradingRequest({{"SfDjv", "X"}}));
  EXPECT_EQ(Value("SELECT SfPog FROM POG WHERE IdPog = " + std::to_string(id)), "S");
  EXPECT_EQ(Value("SELECT SfVltVrd FROM POG"), "E");
  EXPECT_EQ(Value("SELECT PorocanjeBPD FROM POG"), "N");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM POS"), "0");
  EXPECT_EQ(Trail(), (std::vector<std::string>{"+ POG 1"}));
}

// A market flag that is absent or empty is stored as 'N'; 'D' is kept.
TEST_P(PogTest, CreatePogMarketFlagsDefaultToN) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    const char* expected;  // PogDmc PogTT
  } cases[] = {{{}, "N N"},
               {{{"PogDMC", ""}, {"PogTT", ""}}, "N N"},
               {{{"PogDMC", "D"}, {"PogTT", "D"}}, "D D"},
               {{{"PogTT", "D"}}, "N D"}};
  // Each case opens a new contract and reads its own key back.
  int64_t id = 0;
  for (const Case& c : cases) {
    id = pog_->CreatePog(TradingRequest(c.fields));
    EXPECT_EQ(Value("SELECT PogDmc FROM POG WHERE IdPog = " + std::to_string(id)) + " " +
                  Value("SELECT PogTT FROM POG WHERE IdPog = " + std::to_string(id)),
              c.expected);
  }
}

// Every refusal throws before any row is written. An unknown client and client 0 give the generic
// message. A non-number unit gives a conversion message. An 11-character KrtKDD against its 10 and
// a 2-character SfDjv against its 1 give the length message.
TEST_P(PogTest, CreatePogRefusalsWriteNothing) {
  struct Case {
    const char* what;
    TNewPog request;
    const char* message;
  } cases[] = {
      {"unknown client", TradingRequest({{"SfOsb", "99"}}), "INTERNAL ERROR !"},
      {"no client", TradingRequest({{"SfOsb", "0"}}), "INTERNAL ERROR !"},
      {"unit not a number", TradingRequest({{"SfOrg", "x3"}}), "'x3' is not a valid integer value"},
      {"account too long", TradingRequest({{"KrtKDD", "K-123456789"}}),
       "Vrednost polja KrtKDD je predolga (največ 10 znakov)."},
      {"kind too long", TradingRequest({{"SfDjv", "NX"}}),
       "Vrednost polja SfDjv je predolga (največ 1 znakov)."},
  };
  // The counts are checked after each case, so a partial write by any one case is caught at once.
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { pog_->CreatePog(c.request); }), c.message) << c.what;
    EXPECT_EQ(Counts(), "0/0/0") << c.what;
  }
  // A refused contract takes no key: the next one is still the first.
  EXPECT_EQ(pog_->CreatePog(TradingRequest()), 1);
}

// The key counter is set so the next contract is 5 and the next position key is 101.
TEST_P(PogTest, CreatePogKeepsPositionsTheContractHasAlready) {
  // The next contract will be 5; a position "N" of it exists already.
  Run("UPDATE ID SET IdPog = 4, IdPos = 100");
  // Contract 5 already has an 'N' position, so only 'R' is added, and it gets key 101.
  Run("INSERT INTO POS (IdPos, IdPog, SfPos) VALUES (50, 5, 'N')");
  EXPECT_EQ(pog_->CreatePog(TradingRequest()), 5);
  EXPECT_EQ(Column("SELECT IdPos || ' ' || SfPos FROM POS WHERE IdPog = 5 ORDER BY IdPos"),
            "50 N,101 R");
}

TEST_P(PogTest, CreatePogIsAllOrNothingWhicheverStatementFails) {
  // Fails each statement of the unit of work in turn: a failure anywhere leaves no
  // contract, no position, no trail row and no key drawn.
  int failures = 0;
  // The loop raises n until the n-th statement is never reached, which is the step where the whole
  // contract went in with no fault.
  for (int n = 1;; ++n) {
    // Each round gets a fresh connection, so the fault counter starts again at its first
    // statement.
    auto inner = std::make_unique<TLateFaultConnection>(db_->Open(), "", n);
    TLateFaultConnection& faulty = *inner;
    TDM connection(std::move(inner), "");
    // The call context carries a user name here, like the fixture's own connection.
    connection.CallContext().Usr = "JNOVAK";
    bool threw = false;
    {
      // The object is scoped to the round and destroyed before the tables are checked.
      auto pog = TBODM::CreateOnConnection<TPOGBODM>(connection);
      try {
        // RunInTransaction wraps the whole contract. A throw out of it is expected to leave no
        // trace of the unit of work.
        RunInTransaction(connection.dbZor(), [&] { pog->CreatePog(TradingRequest()); });
      } catch (const std::exception&) {
        threw = true;
      }
    }
    // No fault fired, so the contract ran clean: one contract, two positions and three trail rows.
    if (!faulty.Failed()) {
      // The n-th statement was never reached: the whole contract went in.
      EXPECT_FALSE(threw);
      EXPECT_EQ(Counts(), "1/2/3");
      break;
    }
    if (threw) {
      ++failures;
      // A thrown round leaves no rows and no key drawn, checked against the ID table as well.
      EXPECT_EQ(Counts(), "0/0/0") << "statement " << n;
      EXPECT_EQ(Value("SELECT COUNT(IdPog) FROM ID"), "0") << "statement " << n;
    } else {
      // A failure the unit of work recovered from (a retried key): all of it is there.
      EXPECT_EQ(Counts(), "1/2/3") << "statement " << n;
      // A recovered round left a complete contract. Clearing the tables and the counters lets the
      // next round start from key 1 again.
      Run("DELETE FROM POG");
      Run("DELETE FROM POS");
      Run("DELETE FROM ACT");
      Run("UPDATE ID SET IdPog = NULL, IdPos = NULL");
    }
    // Stops the loop if the fault never stops firing.
    ASSERT_LT(n, 200);
  }
  // More than five thrown rounds show the faults really hit statements inside the unit of work.
  EXPECT_GT(failures, 5);
}

// Only the contract insert fails. It runs after both positions, so the expected 0/0/0 shows the
// positions were rolled back with it.
TEST_P(PogTest, CreatePogFailureOfTheContractRowRollsBackItsPositions) {
  auto plan = std::make_shared<TFaultPlan>();
  plan->FailStatements("INSERT INTO POG");
  TDM connection(FaultyFactory(*db_, plan)(), "");
  auto pog = TBODM::CreateOnConnection<TPOGBODM>(connection);
  EXPECT_THROW(RunInTransaction(connection.dbZor(), [&] { pog->CreatePog(TradingRequest()); }),
               EDatabaseError);
  EXPECT_EQ(Counts(), "0/0/0");
}

// ---- Party fields

TEST_P(PogTest, SavePogPartiesCopiesThePartyFieldsAndRecordsTheEdit) {
  // The cases run on the same row one after another, so each expected value carries the previous
  // saves. Case 2 keeps SfRcn 12 from case 1 and clears IdPoo with an empty text. Case 3 clears
  // TxtNsl the same way.
  AddPog(3, "SfOsb, SfDjv, SfRcn, IdPoo, TxtNsl, Krt", "7, 'N', 11, 8, 'Stari naslov', 'P-3'");
  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    const char* expected;  // SfRcn/IdPoo/TxtNsl after the save
  } cases[] = {
      {{{"IdPog", "3"}, {"SfRcn", "12"}}, "12/8/Stari naslov"},
      {{{"IdPog", "3"}, {"IdPoo", ""}, {"TxtNsl", "Nova 1"}}, "12/<null>/Nova 1"},
      {{{"IdPog", "3"}, {"SfRcn", "13"}, {"IdPoo", "8"}, {"TxtNsl", ""}}, "13/8/<null>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pog_->SavePogParties(Parties(c.fields)), 3);
    EXPECT_EQ(Value("SELECT SfRcn FROM POG") + "/" + Value("SELECT IdPoo FROM POG") + "/" +
                  Value("SELECT TxtNsl FROM POG"),
              c.expected);
    // The current row is compared on SfRcn/IdPoo only. For example, "12/<null>/Nova 1" cut before
    // its last '/' gives "12/<null>".
    EXPECT_EQ(Text(pog_->CurrentPog(), "SfRcn") + "/" + Text(pog_->CurrentPog(), "IdPoo"),
              std::string(c.expected).substr(0, std::string(c.expected).rfind('/')));
  }
  // A column outside the party fields keeps its value.
  EXPECT_EQ(Value("SELECT Krt FROM POG"), "P-3");
  // Each save records one edit of contract 3.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"^ POG 3", "^ POG 3", "^ POG 3"}));
}

// Refusals: contract 4 does not exist; "drei" and a missing IdPog both give key 0; "12a" is no
// number; and 255 characters exceed the 254 of TxtNsl.
TEST_P(PogTest, SavePogPartiesRefusals) {
  AddPog(3, "SfOsb, SfDjv, SfRcn", "7, 'N', 11");
  struct Case {
    std::vector<std::pair<std::string, std::string>> fields;
    const char* message;
  } cases[] = {
      {{{"IdPog", "4"}, {"SfRcn", "12"}}, "INTERNAL ERROR !"},
      {{{"IdPog", "drei"}, {"SfRcn", "12"}}, "INTERNAL ERROR !"},
      {{{"SfRcn", "12"}}, "INTERNAL ERROR !"},
      {{{"IdPog", "3"}, {"SfRcn", "12a"}}, "'12a' is not a valid integer value"},
      {{{"IdPog", "3"}, {"TxtNsl", std::string(255, 'a')}},
       "Vrednost polja TxtNsl je predolga (največ 254 znakov)."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { pog_->SavePogParties(Parties(c.fields)); }), c.message);
  }
  // SfRcn is unchanged and the trail is empty, so no refused case wrote anything.
  EXPECT_EQ(Value("SELECT SfRcn FROM POG"), "11");
  EXPECT_TRUE(Trail().empty());
  // The refused edit is not posted by the next save.
  EXPECT_EQ(pog_->SavePogParties(Parties({{"IdPog", "3"}, {"IdPoo", "8"}})), 3);
  EXPECT_EQ(Value("SELECT SfRcn FROM POG") + " " + Value("SELECT TxtNsl FROM POG"), "11 <null>");
}

// ---- Look-ups

TEST_P(PogTest, LocatePogAndByDepositoryAccountMakeTheRowCurrent) {
  // Contracts 4 and 5 share KrtKDD 'K-2' to test which one is found.
  AddPog(3, "SfOsb, SfDjv, KrtKDD, Krt", "7, 'N', 'K-1', 'P-3'");
  AddPog(4, "SfOsb, SfDjv, KrtKDD, Krt", "7, 'N', 'K-2', 'P-4'");
  AddPog(5, "SfOsb, SfDjv, KrtKDD, Krt", "7, 'N', 'K-2', 'P-5'");
  // LocatePog finds contract 4 and makes it current. A missing key (6) returns false.
  EXPECT_TRUE(pog_->LocatePog(4));
  EXPECT_EQ(Text(pog_->CurrentPog(), "Krt"), "P-4");
  EXPECT_FALSE(pog_->LocatePog(6));
  // With duplicate accounts, the lowest key (4) is made current.
  EXPECT_TRUE(pog_->LocatePogByKrtKDD("K-2"));
  EXPECT_EQ(Text(pog_->CurrentPog(), "IdPog"), "4");
  // The account match is case-sensitive, and quote-bearing text finds nothing.
  EXPECT_FALSE(pog_->LocatePogByKrtKDD("k-2"));
  EXPECT_FALSE(pog_->LocatePogByKrtKDD("K-2' OR '1'='1"));
  EXPECT_TRUE(pog_->LocatePogByKrtKDD("K-1"));
  EXPECT_EQ(Text(pog_->CurrentPog(), "Krt"), "P-3");
  // GetPog of an unknown key returns an empty string.
  EXPECT_EQ(pog_->GetPog(6), "");
}

// ---- The contract packet

TEST_P(PogTest, ContractPacketFieldsInOrder) {
  // Only three columns are set, so the layout below holds even for a mostly NULL row.
  AddPog(3, "SfOsb, SfDjv, IdPogDepo", "7, 'N', 44");
  const std::string packet = pog_->GetPog(3);
  // The stored columns come first, through PorocanjeBPD. The display fields follow, then the
  // member fields from SkpPog on.
  const std::vector<std::string> expected = {"IdPog",
                                             "SfOsbPog",
                                             "SfOrg",
                                             "SfOsb",
                                             "SfDjv",
                                             "Krt",
                                             "KrtBIS",
                                             "KrtKDD",
                                             "Nzv",
                                             "PogDmc",
                                             "PogTT",
                                             "DanPog",
                                             "PvzObr",
                                             "DltPft",
                                             "SfVltVrd",
                                             "SfInxPrp",
                                             "SfTrg",
                                             "SfBrk",
                                             "Gsl",
                                             "PvzKpn",
                                             "DanZpr",
                                             "DanVrd",
                                             "SfRcn",
                                             "IdPoo",
                                             "StNrc",
                                             "PogPdp",
                                             "DanPrp",
                                             "SfKrs",
                                             "SfUpr",
                                             "PtfVp",
                                             "PtfGot",
                                             "SfKng",
                                             "TxtNsl",
                                             "SfPog",
                                             "PorocanjeBPD",
                                             "PooMtsLKP",
                                             "PooDvsLKP",
                                             "PooNslLKP",
                                             "PooImeLKP",
                                             "PooNzvLKP",
                                             "ClaKdd",
                                             "NzvKrtBIS",
                                             "TxtNslLkp",
                                             "PogDesc",
                                             "PogActive",
                                             "KrtKDDSfDjvKratkoLKP",
                                             "SfDjvKratkoLKP",
                                             "PogDmcLKPOpis",
                                             "PogTTLKPOpis",
                                             "SfTrgLkp",
                                             "SkpPog",
                                             "Limit",
                                             "SfBnt",
                                             "SfBntLkp",
                                             "SfBntPogBon",
                                             "SfBntTT",
                                             "SfBntTTLkp",
                                             "SfBntTTPogBon"};
  EXPECT_EQ(FieldNames(packet), expected);
  // The widths of the display fields, and the types of the computed ones.
  const TMemTable row = Row(packet);
  // Widths of the display fields as declared in the packet metadata; Nzv and TxtNsl are table
  // columns included for comparison.
  const std::map<std::string, int> widths = {{"PooMtsLKP", 15},
                                             {"PooDvsLKP", 10},
                                             {"PooNslLKP", 40},
                                             {"PooImeLKP", 40},
                                             {"PooNzvLKP", 80},
                                             {"ClaKdd", 2},
                                             {"NzvKrtBIS", 48},
                                             {"TxtNslLkp", 254},
                                             {"PogDesc", 50},
                                             {"SfTrgLkp", 80},
                                             {"SfBntLkp", 20},
                                             {"SfBntTTLkp", 20},
                                             {"KrtKDDSfDjvKratkoLKP", 40},
                                             {"SfDjvKratkoLKP", 20},
                                             {"Nzv", 80},
                                             {"TxtNsl", 254}};
  for (const auto& [name, width] : widths) {
    EXPECT_EQ(row.FieldByName(name).Def().width, width) << name;
  }
  // PogActive is a boolean and SfBntPogBon an i4 in the packet, not texts.
  EXPECT_EQ(row.FieldByName("PogActive").Type(), TFieldType::kBoolean);
  EXPECT_EQ(row.FieldByName("SfBntPogBon").Type(), TFieldType::kI4);
}

// The packet's text is the same on every database: one literal for both drivers.
constexpr char kExpectedContractPacket[] =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
    "<FIELDS><FIELD attrname=\"IdPog\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"SfOsbPog\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"SfOrg\" fieldtype=\"i2\"/>"
    "<FIELD attrname=\"SfOsb\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"SfDjv\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"Krt\" fieldtype=\"string\" WIDTH=\"15\"/>"
    "<FIELD attrname=\"KrtBIS\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"KrtKDD\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"Nzv\" fieldtype=\"string\" WIDTH=\"80\"/>"
    "<FIELD attrname=\"PogDmc\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"PogTT\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"DanPog\" fieldtype=\"date\"/>"
    "<FIELD attrname=\"PvzObr\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"DltPft\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"SfVltVrd\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"SfInxPrp\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"SfTrg\" fieldtype=\"i2\"/>"
    "<FIELD attrname=\"SfBrk\" fieldtype=\"i2\"/>"
    "<FIELD attrname=\"Gsl\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"PvzKpn\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"DanZpr\" fieldtype=\"date\"/>"
    "<FIELD attrname=\"DanVrd\" fieldtype=\"date\"/>"
    "<FIELD attrname=\"SfRcn\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"IdPoo\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"StNrc\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"PogPdp\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"DanPrp\" fieldtype=\"date\"/>"
    "<FIELD attrname=\"SfKrs\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"SfUpr\" fieldtype=\"i2\"/>"
    "<FIELD attrname=\"PtfVp\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"PtfGot\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"SfKng\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"TxtNsl\" fieldtype=\"string\" WIDTH=\"254\"/>"
    "<FIELD attrname=\"SfPog\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"PorocanjeBPD\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"PooMtsLKP\" fieldtype=\"string\" WIDTH=\"15\"/>"
    "<FIELD attrname=\"PooDvsLKP\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"PooNslLKP\" fieldtype=\"string\" WIDTH=\"40\"/>"
    "<FIELD attrname=\"PooImeLKP\" fieldtype=\"string\" WIDTH=\"40\"/>"
    "<FIELD attrname=\"PooNzvLKP\" fieldtype=\"string\" WIDTH=\"80\"/>"
    "<FIELD attrname=\"ClaKdd\" fieldtype=\"string\" WIDTH=\"2\"/>"
    "<FIELD attrname=\"NzvKrtBIS\" fieldtype=\"string\" WIDTH=\"48\"/>"
    "<FIELD attrname=\"TxtNslLkp\" fieldtype=\"string\" WIDTH=\"254\"/>"
    "<FIELD attrname=\"PogDesc\" fieldtype=\"string\" WIDTH=\"50\"/>"
    "<FIELD attrname=\"PogActive\" fieldtype=\"boolean\"/>"
    "<FIELD attrname=\"KrtKDDSfDjvKratkoLKP\" fieldtype=\"string\" WIDTH=\"40\"/>"
    "<FIELD attrname=\"SfDjvKratkoLKP\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"PogDmcLKPOpis\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"PogTTLKPOpis\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"SfTrgLkp\" fieldtype=\"string\" WIDTH=\"80\"/>"
    "<FIELD attrname=\"SkpPog\" fieldtype=\"string\" WIDTH=\"1\"/>"
    "<FIELD attrname=\"Limit\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"SfBnt\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"SfBntLkp\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"SfBntPogBon\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"SfBntTT\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"SfBntTTLkp\" fieldtype=\"string\" WIDTH=\"20\"/>"
    "<FIELD attrname=\"SfBntTTPogBon\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
    "<ROWDATA>"
    "<ROW IdPog=\"3\" SfOsb=\"7\" SfDjv=\"N\" Krt=\"P-3\" KrtBIS=\"4711\" KrtKDD=\"K-3\" "
    "Nzv=\"KOVAČ ŽIGA\" PogDmc=\"D\" PogTT=\"N\" DanPog=\"20260302\" PvzObr=\"1.5\" "
    "SfTrg=\"1\" TxtNsl=\"A &amp; B &quot;x&quot;&#013;&#010;&lt;Kranj&gt;\" ClaKdd=\"DA\" "
    "NzvKrtBIS=\"KOVAČ ŽIGA - 4711\" TxtNslLkp=\"A &amp; B &quot;x&quot;, &lt;Kranj&gt;\" "
    "PogDesc=\"TRGOVANJE\" PogActive=\"TRUE\" KrtKDDSfDjvKratkoLKP=\"K-3 TRGOVANJE\" "
    "SfDjvKratkoLKP=\"TRGOVANJE\" PogDmcLKPOpis=\"Domač trg\" SfTrgLkp=\"Ljubljanska borza\" "
    "SfBntLkp=\"\"/>"
    "</ROWDATA></DATAPACKET>";

// The row is bound, so CR LF and the XML-special characters reach the table as they are. The
// literal shows: NULL fields are left out of ROW; the date as yyyymmdd; 1.5 as a float; &, quotes
// and < > escaped; CR LF as &#013;&#010;; and CR LF turned into ", " in TxtNslLkp.
TEST_P(PogTest, ContractPacketTextIsTheSameOnEveryDriver) {
  AddBound(3, {{"SfOsb", I(7)},
               {"SfDjv", T("N")},
               {"Krt", T("P-3")},
               {"KrtKDD", T("K-3")},
               {"KrtBIS", T("4711")},
               {"Nzv", T("KOVAČ ŽIGA")},
               {"DanPog", D(TDateTime::Encode(2026, 3, 2))},
               {"PvzObr", TValue::Float(1.5)},
               {"SfTrg", I(1)},
               {"PogDmc", T("D")},
               {"PogTT", T("N")},
               {"TxtNsl", T("A & B \"x\"\r\n<Kranj>")}});
  EXPECT_EQ(pog_->GetPog(3), kExpectedContractPacket);
}

// One display-field case: a label for failure output, the bound columns of the row and the
// expected text of each display field checked.
struct DerivedCase {
  const char* what;
  std::vector<std::pair<std::string, TValue>> row;
  std::map<std::string, std::string> expected;
};

// Each case adds one contract and checks only the display fields it names.
TEST_P(PogTest, ContractDisplayFields) {
  // 49 characters long, so both cuts of the house's name can be seen.
  const std::string long_name = "DRUŽBA ZA UPRAVLJANJE NALOŽB IN SVETOVANJE D.O.O.";
  // ClaKdd is "DA" with a depository account and "NE" without. The Poo fields come from the person
  // keyed by IdPoo. Without KrtKDD, the combined field uses Krt. The house's own portfolio shows
  // its name cut to 20 characters, and to 35 before " - " in NzvKrtBIS. PogActive is False once
  // the closing day has come, and True for one still ahead. An unknown person gives NULL, while an
  // unknown market gives an empty text.
  const DerivedCase cases[] = {
      {"trading contract with an authorised person, a market and a two-line address",
       {{"SfOsb", I(7)},
        {"SfDjv", T("N")},
        {"Krt", T("P-1")},
        {"KrtKDD", T("K-1")},
        {"KrtBIS", T("4711")},
        {"Nzv", T("KOVAČ ŽIGA")},
        {"IdPoo", I(8)},
        {"PogDmc", T("D")},
        {"PogTT", T("N")},
        {"SfTrg", I(1)},
        {"TxtNsl", T("Ulica 1\r\n1000 Ljubljana")}},
       {{"TxtNslLkp", "Ulica 1, 1000 Ljubljana"},
        {"ClaKdd", "DA"},
        {"PooNzvLKP", "Horvat"},
        {"PooImeLKP", "Maja"},
        {"PooNslLKP", "Cesta 5"},
        {"PooDvsLKP", "87654321"},
        {"PooMtsLKP", "1234567890123"},
        {"NzvKrtBIS", "KOVAČ ŽIGA - 4711"},
        {"SfDjvKratkoLKP", "TRGOVANJE"},
        {"PogDesc", "TRGOVANJE"},
        {"KrtKDDSfDjvKratkoLKP", "K-1 TRGOVANJE"},
        {"PogActive", "True"},
        {"PogDmcLKPOpis", "Domač trg"},
        {"SfBntLkp", ""},
        {"SfBntPogBon", "<null>"},
        {"PogTTLKPOpis", "<null>"},
        {"SfBntTTLkp", "<null>"},
        {"SfTrgLkp", "Ljubljanska borza"}}},
      {"fund contract without a depository account",
       {{"SfOsb", I(7)}, {"SfDjv", T("X")}, {"Krt", T("P-2")}, {"Nzv", T("KOVAČ ŽIGA")}},
       {{"ClaKdd", "NE"},
        {"NzvKrtBIS", "KOVAČ ŽIGA - "},
        {"SfDjvKratkoLKP", "TRŽENJE SKLADOV"},
        {"KrtKDDSfDjvKratkoLKP", "P-2 TRŽENJE SKLADOV"},
        {"TxtNslLkp", ""},
        {"PooNzvLKP", "<null>"},
        {"PogDmcLKPOpis", "<null>"},
        {"SfTrgLkp", "<null>"}}},
      {"own portfolio of the house shows its name",
       {{"SfOsb", I(2)}, {"SfDjv", T("L")}, {"KrtKDD", T("K-L")}, {"Nzv", T(long_name.c_str())}},
       {{"SfDjvKratkoLKP", "DRUŽBA ZA UPRAVLJANJ"},
        {"PogDesc", "DRUŽBA ZA UPRAVLJANJ"},
        {"KrtKDDSfDjvKratkoLKP", "K-L DRUŽBA ZA UPRAVLJANJ"},
        {"NzvKrtBIS", "DRUŽBA ZA UPRAVLJANJE NALOŽB IN SVE - "}}},
      {"own portfolio of a client",
       {{"SfOsb", I(7)}, {"SfDjv", T("L")}, {"KrtKDD", T("K-L")}},
       {{"SfDjvKratkoLKP", "LASTNI PORTFELJ"}, {"NzvKrtBIS", " - "}}},
      {"asset management, closed today",
       {{"SfOsb", I(7)}, {"SfDjv", T("U")}, {"KrtKDD", T("K-U")}, {"DanPrp", D(kToday)}},
       {{"SfDjvKratkoLKP", "GOSPODARJENJE"}, {"PogActive", "False"}}},
      {"unknown kind, person, market; closing tomorrow",
       {{"SfOsb", I(7)},
        {"SfDjv", T("Z")},
        {"KrtKDD", T("K-Z")},
        {"IdPoo", I(999)},
        {"SfTrg", I(99)},
        {"DanPrp", D(kToday.AddDays(1))}},
       {{"SfDjvKratkoLKP", "<null>"},
        {"PogDesc", "<null>"},
        {"KrtKDDSfDjvKratkoLKP", "K-Z "},
        {"PooNzvLKP", "<null>"},
        {"SfTrgLkp", ""},
        {"PogActive", "True"}}},
  };
  // Keys start at 11 so the rows cannot collide with those of other helpers.
  int id = 10;
  for (const DerivedCase& c : cases) {
    AddBound(++id, c.row);
    const TMemTable row = Row(pog_->GetPog(id));
    // The case label goes with each failure.
    for (const auto& [name, value] : c.expected) EXPECT_EQ(Text(row, name), value) << c.what;
  }
}

// POGBON rows of type 'D' fill SfBnt and those of type 'T' fill SfBntTT. A member's name is looked
// up only while the matching market flag is 'D'. The names are cut to 20 characters.
TEST_P(PogTest, ContractMembersComeFromTheCurrentMemberRows) {
  AddPog(3, "SfOsb, SfDjv, PogDmc, PogTT", "7, 'N', 'D', 'D'");
  AddPog(4, "SfOsb, SfDjv, PogDmc, PogTT", "7, 'N', 'N', 'N'");
  AddPog(5, "SfOsb, SfDjv, PogDmc, PogTT", "7, 'N', 'D', 'D'");
  Run("INSERT INTO POGBON (IdPogBon, IdPog, SfType, SfBnt, VeljaOD) VALUES "
      "(1, 3, 'D', 1, '2026-03-16 00:00:00'), (2, 3, 'T', 2, '2026-01-01 00:00:00'), "
      "(3, 4, 'D', 1, '2026-03-16 00:00:00'), (4, 5, 'D', 77, '2026-03-01 00:00:00')");
  const TMemTable both = Row(pog_->GetPog(3));
  EXPECT_EQ(Text(both, "SfBntPogBon"), "1");
  EXPECT_EQ(Text(both, "SfBntLkp"), "Savinjska banka d.d.");
  EXPECT_EQ(Text(both, "SfBntTTPogBon"), "2");
  EXPECT_EQ(Text(both, "SfBntTTLkp"), "Primorska komercialn");
  EXPECT_EQ(Text(both, "PogTTLKPOpis"), "Tuji trgi");
  // Without the market flags the members are read but not named.
  const TMemTable flags_off = Row(pog_->GetPog(4));
  EXPECT_EQ(Text(flags_off, "SfBntPogBon"), "1");
  // Contract 4 has both flags 'N', so the member number is read and its name stays NULL.
  EXPECT_EQ(Text(flags_off, "SfBntLkp"), "<null>");
  // A member that is not in BNT leaves its name empty.
  const TMemTable unknown = Row(pog_->GetPog(5));
  EXPECT_EQ(Text(unknown, "SfBntPogBon"), "77");
  // Member 77 is not in BNT, so its name is an empty text. There is no 'T' row, so that number is
  // NULL, while its name is still an empty text because PogTT is 'D'.
  EXPECT_EQ(Text(unknown, "SfBntLkp"), "");
  EXPECT_EQ(Text(unknown, "SfBntTTPogBon"), "<null>");
  EXPECT_EQ(Text(unknown, "SfBntTTLkp"), "");
}

// ---- Lists and the state filter

class PogListTest : public PogTest {
 protected:
  // Builds the shared contracts for the list tests. A skipped run returns before writing any row.
  void SetUp() override {
    PogTest::SetUp();
    if (IsSkipped()) return;
    // Client 7: active N (two, one without account), closed N (today), active U, L and X,
    // active N closing tomorrow; client 8: an active N.
    AddBound(1, {{"SfOsb", I(7)},
                 {"SfDjv", T("N")},
                 {"KrtKDD", T("K-5")},
                 {"SfTrg", I(1)},
                 {"Nzv", T("B")}});
    // Contract 2 has no depository account, so it sorts last in lists ordered by KrtKDD.
    AddBound(2, {{"SfOsb", I(7)}, {"SfDjv", T("N")}, {"SfTrg", I(1)}, {"Nzv", T("A")}});
    // Contract 3 closes today, so it counts as closed.
    AddBound(3, {{"SfOsb", I(7)},
                 {"SfDjv", T("N")},
                 {"KrtKDD", T("K-1")},
                 {"SfTrg", I(1)},
                 {"DanPrp", D(kToday)},
                 {"Nzv", T("C")}});
    // One contract each of kinds U, L and X, with accounts that sort X before L before U.
    AddBound(4, {{"SfOsb", I(7)}, {"SfDjv", T("U")}, {"KrtKDD", T("K-4")}});
    AddBound(5, {{"SfOsb", I(7)}, {"SfDjv", T("L")}, {"KrtKDD", T("K-3")}});
    AddBound(6, {{"SfOsb", I(7)}, {"SfDjv", T("X")}, {"KrtKDD", T("K-2")}});
    // Contract 7 closes tomorrow, so it is still active.
    AddBound(7, {{"SfOsb", I(7)},
                 {"SfDjv", T("N")},
                 {"KrtKDD", T("K-6")},
                 {"SfTrg", I(1)},
                 {"DanPrp", D(kToday.AddDays(1))},
                 {"Nzv", T("D")}});
    // Another client's contract, which must not appear in client 7's lists.
    AddBound(8, {{"SfOsb", I(8)}, {"SfDjv", T("N")}, {"KrtKDD", T("K-0")}, {"SfTrg", I(1)}});
    // Kind 'Z' is not a known kind.
    AddBound(9, {{"SfOsb", I(7)}, {"SfDjv", T("Z")}, {"KrtKDD", T("K-9")}});
  }
};

// The list tests also run once per driver.
INSTANTIATE_TEST_SUITE_P(Drivers, PogListTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// An empty SfDjvList sets no kind limit; a list of quoted codes keeps only those kinds. "active"
// leaves out contract 3, "closed" keeps only 3, and an empty state keeps both. Contract 9 (kind Z)
// appears in none of these lists.
TEST_P(PogListTest, ClientPogsByStateAndSessionKinds) {
  struct Case {
    const char* kinds;  // the session's SfDjvList
    const char* state;
    bool with_status;
    const char* keys;  // by depository account, those without one last
  } cases[] = {
      {"", "active", false, "6,5,4,1,7,2"},
      {"", "closed", false, "3"},
      {"", "", false, "3,6,5,4,1,7,2"},
      {"'N'", "active", false, "1,7,2"},
      {"'N'", "closed", true, "3"},
      {"'U','X'", "", false, "6,4"},
      {"'Q'", "", false, ""},
  };
  for (const Case& c : cases) {
    dm_->CallContext().SfDjvList = c.kinds;
    // Besides the packet, the list reports its row count and first key, which the two checks below
    // derive from the expected keys.
    const TPogList list = pog_->GetClientPogs(7, c.state, c.with_status);
    EXPECT_EQ(Keys(list.packet), c.keys) << c.kinds << " " << c.state;
    const std::string keys = c.keys;
    // The row count is the number of commas plus one. For example, "1,7,2" gives 3, and an empty
    // list gives 0.
    EXPECT_EQ(list.rows, keys.empty() ? 0 : std::count(keys.begin(), keys.end(), ',') + 1);
    EXPECT_EQ(list.first_id_pog, keys.empty() ? 0 : std::stoll(keys.substr(0, keys.find(','))));
  }
  dm_->CallContext().SfDjvList.clear();
  // Client 0 gives an empty packet.
  EXPECT_EQ(pog_->GetClientPogs(0, "active", false).packet, "");
  // The client's own status column is read but not part of the packet.
  const TPogList with_status = pog_->GetClientPogs(8, "active", true);
  EXPECT_EQ(Keys(with_status.packet), "8");
  EXPECT_EQ(Row(with_status.packet).FindField("SfSos"), -1);
  EXPECT_EQ(with_status.packet, pog_->GetClientPogs(8, "active", false).packet);
}

// Client 55 has no person row. The plain list finds the contract, but the list with status drops
// it.
TEST_P(PogListTest, WithStatusListsOnlyContractsOfExistingClients) {
  AddBound(20, {{"SfOsb", I(55)}, {"SfDjv", T("N")}, {"KrtKDD", T("K-55")}});
  EXPECT_EQ(Keys(pog_->GetClientPogs(55, "", false).packet), "20");
  EXPECT_EQ(pog_->GetClientPogs(55, "", true).packet, "");
}

// Only "active", "closed" and the empty state are accepted, matched exactly: no case folding and
// no trimming.
TEST_P(PogListTest, UnknownStateIsRefusedBeforeAnyStatement) {
  // On a connection whose every statement fails, the refusal is the only possible answer.
  auto plan = std::make_shared<TFaultPlan>();
  plan->FailStatements("SELECT");
  TDM connection(FaultyFactory(*db_, plan)(), "");
  auto pog = TBODM::CreateOnConnection<TPOGBODM>(connection);
  for (const char* state : {"open", "Active", "ACTIVE", " active", "closed ", "aktivne"}) {
    const std::string refusal = "Neznano stanje pogodbe '" + std::string(state) + "'.";
    EXPECT_EQ(ErrorOf([&] { pog->GetClientPogs(7, state, false); }), refusal);
    EXPECT_EQ(ErrorOf([&] { pog->GetClientPogsByKrtBnk("4711", state, "market"); }), refusal);
  }
  // A client 0 or an empty register key does not let an unknown state through either.
  EXPECT_THROW(pog->GetClientPogs(0, "open", false), EZoras);
  EXPECT_THROW(pog->GetClientPogsByKrtBnk("", "open", ""), EZoras);
}

// Kind X counts as active for client 7. Client 8 has no U contract. The session kinds can hide a
// kind. Kind Z, client 0 and quote-bearing text give false.
TEST_P(PogListTest, HasActivePogByKindWithinTheSessionKinds) {
  struct Case {
    const char* kinds;
    int64_t sf_osb;
    const char* sf_djv;
    bool expected;
  } cases[] = {
      {"", 7, "N", true},        {"", 7, "U", true},     {"", 7, "X", true},
      {"", 8, "U", false},       {"'N'", 7, "U", false}, {"'N'", 7, "N", true},
      {"", 0, "N", false},       {"", 7, "Z", false},    {"", 7, "N' OR '1'='1", false},
      {"'U','L'", 7, "L", true},
  };
  for (const Case& c : cases) {
    dm_->CallContext().SfDjvList = c.kinds;
    EXPECT_EQ(pog_->HasActivePog(c.sf_osb, c.sf_djv), c.expected)
        << c.kinds << " " << c.sf_osb << " " << c.sf_djv;
  }
  // Only closed contracts of a kind: none active.
  dm_->CallContext().SfDjvList.clear();
  // After a closing date is set on the only U contract, it no longer counts as active.
  Run("UPDATE POG SET DanPrp = '2026-03-01' WHERE SfDjv = 'U'");
  EXPECT_FALSE(pog_->HasActivePog(7, "U"));
}

// Session kinds that are not a list of quoted codes make the calls throw.
TEST_P(PogListTest, SessionKindsThatAreNoCodeListAreRefused) {
  dm_->CallContext().SfDjvList = "N') OR ('1'='1";
  EXPECT_THROW(pog_->HasActivePog(7, "N"), EZoras);
  EXPECT_THROW(pog_->GetClientPogs(7, "active", false), EZoras);
}

// The session kinds are ignored here. Active N contracts on market 1 are ordered by Nzv, with
// contract 8, which has no name, last. The closed contract 3 is left out.
TEST_P(PogListTest, PogsByDjvTrgAreActiveOnesByNameWhateverTheSessionKinds) {
  dm_->CallContext().SfDjvList = "'U'";
  EXPECT_EQ(Keys(pog_->GetPogsByDjvTrg("N", 1)), "2,1,7,8");
  EXPECT_EQ(pog_->GetPogsByDjvTrg("N", 2), "");
  EXPECT_EQ(pog_->GetPogsByDjvTrg("N' OR '1'='1", 1), "");
}

// 4711 is client 7's register key. "market", "fund" and "manage" keep kinds N, X and U. Any other
// activity, including "Market", lists every kind, contract 9 among them. An empty state and
// activity list contracts 3, 6, 5, 4, 1, 7 and 2, without 9.
TEST_P(PogListTest, ClientPogsByKrtBnkByActivity) {
  dm_->CallContext().SfDjvList = "'U'";  // not applied here
  struct Case {
    const char* state;
    const char* activity;
    const char* keys;
  } cases[] = {
      {"active", "market", "1,7,2"},
      {"closed", "market", "3"},
      {"active", "fund", "6"},
      {"active", "manage", "4"},
      {"", "", "3,6,5,4,1,7,2"},
      {"active", "other", "6,5,4,1,7,9,2"},
      {"active", "Market", "6,5,4,1,7,9,2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Keys(pog_->GetClientPogsByKrtBnk("4711", c.state, c.activity)), c.keys)
        << c.state << " " << c.activity;
  }
  // An empty key, an unknown key and quote-bearing text all give an empty string.
  EXPECT_EQ(pog_->GetClientPogsByKrtBnk("", "active", ""), "");
  EXPECT_EQ(pog_->GetClientPogsByKrtBnk("9999", "active", ""), "");
  EXPECT_EQ(pog_->GetClientPogsByKrtBnk("4711' OR '1'='1", "active", ""), "");
}

}  // namespace
}  // namespace zoras
