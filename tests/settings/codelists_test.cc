// The reference-table modules: code lists, banks, brokers, currencies and executions.
#include "settings/codelists.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db/dm_test_util.h"
#include "packet/packet_reader.h"
#include "settings/euro.h"
#include "support/schema_db.h"

namespace zoras {
namespace {

TDateTime Day(int year, int month, int day) { return TDateTime::Encode(year, month, day); }

// The values of `column` in the packet's rows, in order; a null as "(null)".
std::vector<std::string> Column(const std::string& packet, const std::string& column) {
  // An empty packet text stands for no rows, so it gives an empty vector without being parsed. The
  // tests compare that vector with an empty expectation and then check the text itself.
  std::vector<std::string> values;
  if (packet.empty()) return values;
  // Each row is read in packet order. A null becomes "(null)" so that an expected vector can tell
  // a null apart from an empty string.
  TMemTable table = LoadPacket(packet);
  for (table.First(); !table.Eof(); table.Next()) {
    const TFieldView field = table.FieldByName(column);
    values.push_back(field.IsNull() ? "(null)" : field.AsString());
  }
  return values;
}

using Strings = std::vector<std::string>;

// The packet's field list as written: "name type[ width]" per field, joined by ", ".
std::string Fields(const std::string& packet) {
  // Built once because it is static. Each FIELD element must carry attrname, then fieldtype, then
  // an optional WIDTH, in that order; any other layout is not matched. For example, attrname="Nzv"
  // fieldtype="string" WIDTH="80" gives "Nzv string 80", and attrname="SfBnt" fieldtype="i2" gives
  // "SfBnt i2".
  static const std::regex field(
      R"re(<FIELD attrname="([^"]*)" fieldtype="([^"]*)"(?: WIDTH="([0-9]+)")?/>)re");
  std::string out;
  for (std::sregex_iterator it(packet.begin(), packet.end(), field), end; it != end; ++it) {
    if (!out.empty()) out += ", ";
    out += (*it)[1].str() + " " + (*it)[2].str();
    if ((*it)[3].matched) out += " " + (*it)[3].str();
  }
  return out;
}

// The database is seeded so that each test hits an edge case. Code B exists in both DEL and OSD.
// NRCPGJ has 'm' and 'M', which differ only in case. Some banks and currencies are inactive. One
// broker's kind X is missing from DEL and another has no kind. Executions include a tie on day and
// time, an unknown broker, a null broker and key 0.
class CodeListsTest : public TSchemaDatabaseTest {
 protected:
  void SetUp() override {
    TSchemaDatabaseTest::SetUp();
    // When the base set-up has marked the test skipped, nothing is seeded.
    if (IsSkipped()) return;
    Run("INSERT INTO SIF (SSF, SIF, KRT, NZV, AKT) VALUES "
        "('SGS', 'N', 'Ne', 'Ne soglaša', 'D'), ('SGS', 'P', 'Pog', 'Pogojno', 'D'), "
        "('SGS', 'U', 'Umik', 'Umaknil soglasje', 'N'), ('SGS', 'D', 'Da', 'Soglaša', 'D'), "
        "('NRCPGJ', 'm', 'min', 'Minimalna količina', 'D'), "
        "('NRCPGJ', 'M', 'MAX', 'Vse ali nič', 'D'), ('NRCPGJ', 'A', 'AON', 'Vse', 'D'), "
        "('DEL', 'B', 'Brz', 'Borzni posrednik', 'D'), ('DEL', 'D', 'Dil', 'Dealer', 'D'), "
        "('OSD', 'B', 'Osebna', 'Osebna izkaznica', 'D')");
    Run("INSERT INTO BNT (SfBnt, Krt, Nzv, SfPmt, SfPvz, Akt) VALUES "
        "(7, 'NLB', 'Nova banka', 'P', 'V', 'D'), (3, 'ABK', 'Alpska banka', 'P', 'V', 'N'), "
        "(12, 'ZBK', 'Zahodna banka', NULL, NULL, 'D')");
    Run("INSERT INTO BRK (SfBrk, SfOsb, SfOsbPsr, SfOrg, Krt, Nzv, KrtBis, SfDel) VALUES "
        "(1, 100, 101, 1, 'BP1', 'Borzna hiša Sever', 'SEVER', 'B'), "
        "(2, 200, NULL, 1, 'DL2', 'Dealer Jug', 'JUG', 'D'), "
        "(3, 300, NULL, 2, 'XX3', 'Posrednik brez vrste', 'XX', 'X'), "
        "(4, 400, NULL, 2, 'NN4', 'Posrednik brez oznake', 'NN', NULL)");
    Run("INSERT INTO VLT (SFVLT, SFBIS, SFKDD, KRT, NZV, STV, ST, AKT, IDBNK, KNVORDER, DEC) "
        "VALUES ('E', '978', 'EUR', 'EUR', 'Evro', 1, '978', 'D', 'EUR', 1, 2), "
        "('S', '705', 'SIT', 'SIT', 'Slovenski tolar', 1, '705', 'N', 'SIT', 9, 2), "
        "('U', '840', 'USD', 'USD', 'Ameriški dolar', 1, '840', 'D', 'USD', 2, 2), "
        "('J', '392', 'JPY', 'JPY', 'Japonski jen', 100, '392', 'D', 'JPY', 3, 0)");
    // For IdNrc 500, rows 11 and 13 share day and time, row 12 names broker 99, which has no BRK
    // row, and row 13 has no broker. Row 15 uses the key 0.
    Run("INSERT INTO PSL (IdPsl, IdNrc, Dan, Cas, Lot, GlvTcj, SfBrk) VALUES "
        "(11, 500, '2024-03-05', '10:15:00', 100, 12.5, 1), "
        "(10, 500, '2024-03-04', '15:30:00', 40, 12.25, 2), "
        "(12, 500, '2024-03-05', '09:00:00', 60, 12.4, 99), "
        "(13, 500, '2024-03-05', '10:15:00', 5, 12.5, NULL), "
        "(14, 501, '2024-03-05', '11:00:00', 1, 1, 1), "
        "(15, 0, '2024-03-05', '11:00:00', 1, 1, 1)");
  }

  // Runs on the fixture's own connection, the same one the modules are created on.
  void Run(const std::string& sql) { dm_->dbZor().Execute(sql); }

  template <class T>
  std::unique_ptr<T> Module() {
    // Each call gives a new module on the fixture's connection, so tests can mix modules and raw
    // SQL on one connection.
    return TBODM::CreateOnConnection<T>(*dm_);
  }
};

// Every test runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Drivers, CodeListsTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

TEST_P(CodeListsTest, FindCodeFindsTheCodeOfItsListOnly) {
  auto codes = Module<TSIFBODM>();
  ASSERT_TRUE(codes->FindCode("SGS", "P"));
  EXPECT_EQ(codes->Nzv(), "Pogojno");
  EXPECT_EQ(codes->Krt(), "Pog");
  ASSERT_TRUE(codes->FindCode("DEL", "B"));
  EXPECT_EQ(codes->Nzv(), "Borzni posrednik") << "the code B of DEL, not of OSD";
  // Each pair must miss. The cases cover an unknown code, an unknown list, empty parts, a
  // letter-case change in either part, a two-letter code and a quote.
  const struct {
    const char* list;
    const char* code;
  } missing[] = {{"SGS", "X"}, {"XXX", "P"},  {"SGS", ""},  {"SGS", "p"},
                 {"", ""},     {"SGS", "PN"}, {"SGS", "'"}, {"sgs", "P"}};
  for (const auto& c : missing)
    EXPECT_FALSE(codes->FindCode(c.list, c.code)) << c.list << "/" << c.code;
}

// The codes text is read as a set of one-letter codes. Order and repeats do not matter, so "PN"
// and "NP" both give N then P, and 5000 N's give one row. An empty text means the whole list. The
// order text ignores letter case and spaces around names. For example, "AKT DESC, SIF" puts
// inactive U first, then D, N, P.
TEST_P(CodeListsTest, CodeListPacketGivesTheAskedCodesInOrder) {
  const struct {
    const char* list;
    std::string codes;
    const char* order;
    Strings expected;
  } cases[] = {
      {"SGS", "", "", {"D", "N", "P", "U"}},
      {"SGS", "NP", "", {"N", "P"}},
      {"SGS", "PN", "", {"N", "P"}},
      {"SGS", "NNX", "", {"N"}},
      {"SGS", std::string(5000, 'N'), "", {"N"}},
      {"SGS", "'", "", {}},
      {"SGS", "') OR ('1'='1", "", {}},
      {"SGS", "Š", "", {}},
      {"SGS", "", "NZV", {"N", "P", "D", "U"}},
      {"SGS", "", "nzv desc", {"U", "D", "P", "N"}},
      {"SGS", "", "AKT DESC, SIF", {"U", "D", "N", "P"}},
      {"SGS", "DU", " akt ,  krt  DESC ", {"D", "U"}},
      {"NRCPGJ", "mAP", "", {"A", "m"}},
      {"NRCPGJ", "", "", {"A", "m", "M"}},  // the lower-case letter first
      {"XXX", "", "", {}},
  };
  auto codes = Module<TSIFBODM>();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " [" + c.codes + "] " + c.order);
    const std::string packet = codes->CodeListPacket(c.list, c.codes, c.order);
    EXPECT_EQ(Column(packet, "SIF"), c.expected);
    // No rows gives the empty text, not a packet without rows.
    if (c.expected.empty()) {
      EXPECT_EQ(packet, "") << "no rows give the empty text";
    }
  }
  // Called without an order, so it uses the default order shown above.
  const std::string packet = codes->CodeListPacket("SGS", "N");
  EXPECT_EQ(Column(packet, "SSF"), Strings{"SGS"});
  EXPECT_EQ(Column(packet, "NZV"), Strings{"Ne soglaša"});
  EXPECT_EQ(Column(packet, "KRT"), Strings{"Ne"});
  EXPECT_EQ(Column(packet, "AKT"), Strings{"D"});
}

// The whole list is given, not a page of it.
TEST_P(CodeListsTest, CodeListPacketHasNoRowLimit) {
  // The 60 codes run from '?' through 'z', all distinct one-character codes that include no quote.
  // A result of 60 rows shows the list is not cut to a page.
  for (int i = 0; i < 60; ++i)
    Run("INSERT INTO SIF (SSF, SIF, NZV) VALUES ('BIG', '" + std::string(1, char(0x3F + i)) +
        "', 'x')");
  EXPECT_EQ(Column(Module<TSIFBODM>()->CodeListPacket("BIG"), "SIF").size(), 60u);
}

// An order that is not a list of the table's columns is refused before anything runs.
TEST_P(CodeListsTest, AnOrderOutsideTheColumnsIsRefused) {
  // The cases cover a stacked statement, two directions, empty items, a position number, a
  // subquery, a collation, a column of another table, comments and a NULLS clause. Each one must
  // give the same message on both modules.
  const char* orders[] = {"NZV; DELETE FROM SIF",
                          "NZV DESC ASC",
                          ",",
                          "NZV,",
                          ",NZV",
                          "1",
                          "(SELECT NZV FROM SIF)",
                          "NZV COLLATE \"C\"",
                          "SfOsb",
                          "NZV -- x",
                          "NZV/**/",
                          "NZV DESC NULLS FIRST"};
  auto codes = Module<TSIFBODM>();
  auto currencies = Module<TVLTBODM>();
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    EXPECT_EQ(ErrorOf([&] { codes->CodeListPacket("SGS", "", order); }),
              std::string("Neveljaven vrstni red: ") + order);
    EXPECT_EQ(ErrorOf([&] { currencies->CurrencyListPacket(order, false); }),
              std::string("Neveljaven vrstni red: ") + order);
  }
  // Columns are checked against the table in question, so the currency column STV is rejected for
  // code lists.
  EXPECT_EQ(ErrorOf([&] { codes->CodeListPacket("SGS", "", "STV"); }),
            "Neveljaven vrstni red: STV")
      << "a currency column is no code-list column";
  // All four SGS rows remain, so no refused order reached the database.
  EXPECT_EQ(Column(codes->CodeListPacket("SGS"), "SIF").size(), 4u) << "nothing was run";
}

// Both lists are ordered by Nzv: Alpska 3, Nova 7, Zahodna 12. The active-only list drops 3. Its
// null SfPmt comes through as a null field.
TEST_P(CodeListsTest, BanksAreFoundAndListedByName) {
  auto banks = Module<TBNTBODM>();
  ASSERT_TRUE(banks->FindBank(7));
  EXPECT_EQ(banks->BankField("Nzv").AsString(), "Nova banka");
  EXPECT_EQ(banks->BankField("Krt").AsString(), "NLB");
  EXPECT_FALSE(banks->FindBank(8));
  EXPECT_FALSE(banks->FindBank(0));
  EXPECT_EQ(Column(banks->BankListPacket(false), "SfBnt"), (Strings{"3", "7", "12"}));
  EXPECT_EQ(Column(banks->BankListPacket(true), "SfBnt"), (Strings{"7", "12"}));
  EXPECT_EQ(Column(banks->BankListPacket(true), "SfPmt"), (Strings{"P", "(null)"}));
  Run("DELETE FROM BNT WHERE Akt = 'D'");
  // With no active bank left, the active-only list is the empty text while the full list still
  // holds 3.
  EXPECT_EQ(banks->BankListPacket(true), "");
  EXPECT_EQ(Column(banks->BankListPacket(false), "SfBnt"), Strings{"3"});
  Run("DELETE FROM BNT");
  EXPECT_EQ(banks->BankListPacket(false), "");
}

// Banks of the same name come in the order of their codes on every database.
TEST_P(CodeListsTest, BanksOfTheSameNameKeepOneOrder) {
  // With three banks named "Nova banka", ties are broken by SfBnt ascending, giving 1, 7, 9 and
  // then 12 from "Zahodna banka".
  Run("INSERT INTO BNT (SfBnt, Nzv, Akt) VALUES (9, 'Nova banka', 'D'), (1, 'Nova banka', 'D')");
  EXPECT_EQ(Column(Module<TBNTBODM>()->BankListPacket(true), "SfBnt"),
            (Strings{"1", "7", "9", "12"}));
}

// SFDELLKP is the NZV of SfDel looked up in list DEL only. A kind missing from DEL, or no kind at
// all, gives a null.
TEST_P(CodeListsTest, BrokerPacketLooksUpTheKindInTheListDEL) {
  auto brokers = Module<TBRKBODM>();
  ASSERT_TRUE(brokers->FindBroker(2));
  EXPECT_EQ(brokers->BrokerField("Nzv").AsString(), "Dealer Jug");
  EXPECT_EQ(brokers->BrokerField("SfOsb").AsInteger(), 200);
  EXPECT_FALSE(brokers->FindBroker(5));
  const struct {
    int broker;
    const char* kind_name;
  } cases[] = {
      {1, "Borzni posrednik"},  // B of DEL, not "Osebna izkaznica" of OSD
      {2, "Dealer"},
      {3, "(null)"},  // X is not in DEL
      {4, "(null)"},  // no kind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broker);
    const std::string packet = brokers->BrokerPacket(c.broker);
    EXPECT_EQ(Column(packet, "SfBrk"), Strings{std::to_string(c.broker)});
    EXPECT_EQ(Column(packet, "SFDELLKP"), Strings{c.kind_name});
  }
  EXPECT_EQ(Column(brokers->BrokerPacket(1), "KrtBis"), Strings{"SEVER"});
  // The new name contains &, quotes and angle brackets. It must come back intact from the packet,
  // which shows the looked-up field is escaped.
  Run("UPDATE SIF SET NZV = 'Dealer & \"Jug\" <d.o.o.>' WHERE SSF = 'DEL' AND SIF = 'D'");
  EXPECT_EQ(Column(brokers->BrokerPacket(2), "SFDELLKP"), Strings{"Dealer & \"Jug\" <d.o.o.>"})
      << "a looked-up text is escaped like the others";
  // An unknown broker gives the empty text.
  EXPECT_EQ(brokers->BrokerPacket(5), "");
}

// KNVORDER is E 1, U 2, J 3, S 9. With "DEC, KRT DESC", J (DEC 0) comes first, then the DEC 2 rows
// by KRT descending: USD, SIT, EUR. With "STV DESC", J (100) leads and E comes before U, although
// both have STV 1.
TEST_P(CodeListsTest, CurrenciesAreFoundAndListedInTheAskedOrder) {
  auto currencies = Module<TVLTBODM>();
  ASSERT_TRUE(currencies->FindCurrency("U"));
  EXPECT_EQ(currencies->CurrencyField("KRT").AsString(), "USD");
  EXPECT_EQ(currencies->CurrencyField("DEC").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(currencies->CurrencyField("STV").AsFloat(), 1);
  EXPECT_FALSE(currencies->FindCurrency("X"));
  EXPECT_FALSE(currencies->FindCurrency(""));
  const struct {
    const char* order;
    bool active_only;
    Strings expected;
  } cases[] = {
      {"", false, {"E", "J", "S", "U"}},
      {"", true, {"E", "J", "U"}},
      {"KNVORDER", false, {"E", "U", "J", "S"}},
      {"KNVORDER DESC", true, {"J", "U", "E"}},
      {"DEC, KRT DESC", false, {"J", "U", "S", "E"}},  // DEC is a keyword on some databases
      {"dec desc, sfvlt desc", true, {"U", "E", "J"}},
      {"STV DESC", true, {"J", "E", "U"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    EXPECT_EQ(Column(currencies->CurrencyListPacket(c.order, c.active_only), "SFVLT"), c.expected);
  }
  // An active-only list with no active currency is the empty text, and so is any list of an empty
  // table, whatever its order.
  Run("UPDATE VLT SET AKT = 'N'");
  EXPECT_EQ(currencies->CurrencyListPacket("", true), "");
  Run("DELETE FROM VLT");
  EXPECT_EQ(currencies->CurrencyListPacket("NZV", false), "");
}

// With the changeover on 2007-01-01 from E, any moment before that day, even its last millisecond,
// has home currency S (SIT). From midnight of that day on it is E (EUR).
TEST_P(CodeListsTest, HomeCurrencyFollowsTheChangeoverDay) {
  Run("DELETE FROM EUROOBD");
  dm_->dbZor().Execute(
      "INSERT INTO EUROOBD (OZNAKA, DANOD, SFVLTFROM, TCJVLTFAKTOR) VALUES ('ES', :D, 'E', -1)",
      {{"D", TValue::DateTime(Day(2007, 1, 1))}});
  TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
  const struct {
    TDateTime date;
    const char* code;
    const char* label;
  } cases[] = {
      {Day(2006, 12, 31), "S", "SIT"},
      {Day(2006, 12, 31).AddMs(TDateTime::kMsPerDay - 1), "S", "SIT"},
      {Day(2007, 1, 1), "E", "EUR"},
      {Day(2007, 1, 1).AddMs(1), "E", "EUR"},
      {Day(1995, 6, 1), "S", "SIT"},
  };
  auto currencies = Module<TVLTBODM>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(currencies->HomeCurrencyCode(c.date), c.code);
    EXPECT_EQ(currencies->HomeCurrencyLabel(c.date), c.label);
    // The home code is also a VLT key whose KRT matches the label.
    ASSERT_TRUE(currencies->FindCurrency(currencies->HomeCurrencyCode(c.date)));
    EXPECT_EQ(currencies->CurrencyField("KRT").AsString(), c.label);
  }
  // Reloads the emptied table so the loaded changeover does not carry over into later tests.
  Run("DELETE FROM EUROOBD");
  TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
}

TEST_P(CodeListsTest, ExecutionsComeByDayAndTimeWithTheBrokersName) {
  auto executions = Module<TPSLBODM>();
  const std::string packet = executions->ExecutionsPacket(500);
  // Rows are ordered by Dan and then Cas: 10 (03-04), then 12 (09:00). Rows 11 and 13 tie at 10:15
  // and are expected as 11 then 13.
  EXPECT_EQ(Column(packet, "IdPsl"), (Strings{"10", "12", "11", "13"}));
  EXPECT_EQ(Column(packet, "SfBrkLKP"),
            (Strings{"Dealer Jug", "(null)", "Borzna hiša Sever", "(null)"}))
      << "an unknown broker (99) and no broker leave the name empty";
  EXPECT_EQ(Column(packet, "Lot"), (Strings{"40", "60", "100", "5"}));
  EXPECT_EQ(Column(executions->ExecutionsPacket(501), "IdPsl"), Strings{"14"});
  // Row 15 has IdNrc 0, yet key 0 gives nothing, and neither does a negative key or a key with no
  // rows.
  EXPECT_EQ(executions->ExecutionsPacket(0), "") << "key 0 gives nothing, though rows have it";
  EXPECT_EQ(executions->ExecutionsPacket(502), "");
  EXPECT_EQ(executions->ExecutionsPacket(-500), "");
}

// Field names, types, widths and the looked-up fields do not depend on the database.
TEST_P(CodeListsTest, PacketsHaveTheSameFieldsOnEveryDatabase) {
  // The widths and types fixed here must come out alike on SQLite and PostgreSQL, including the
  // lookup fields SFDELLKP and SfBrkLKP, both string 80.
  const struct {
    const char* name;
    std::string packet;
    const char* fields;
  } cases[] = {
      {"SIF", Module<TSIFBODM>()->CodeListPacket("SGS"),
       "SSF string 10, SIF string 1, KRT string 10, NZV string 80, AKT string 1, "
       "IDBNK string 20"},
      {"BNT", Module<TBNTBODM>()->BankListPacket(false),
       "SfBnt i2, Krt string 3, Nzv string 80, SfPmt string 1, SfPvz string 1, "
       "Akt string 1"},
      {"BRK", Module<TBRKBODM>()->BrokerPacket(1),
       "SfBrk i2, SfOsb i4, SfOsbPsr i4, SfOrg i2, Krt string 3, Nzv string 80, "
       "KrtBis string 10, SfDel string 1, SFDELLKP string 80"},
      {"VLT", Module<TVLTBODM>()->CurrencyListPacket("", false),
       "SFVLT string 1, SFBIS string 3, SFKDD string 3, KRT string 3, NZV string 80, "
       "STV r8, ST string 5, AKT string 1, IDBNK string 20, KNVORDER r8, DEC i4"},
      {"PSL", Module<TPSLBODM>()->ExecutionsPacket(500),
       "IdPsl i4, IdNrc i4, Dan date, Cas time, Lot r8, GlvTcj r8, SfBrk i2, "
       "SfBrkLKP string 80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fields(c.packet), c.fields);
  }
}

}  // namespace
}  // namespace zoras
