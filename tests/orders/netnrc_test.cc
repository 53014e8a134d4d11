/*
 * Drives the order module through its typed calls against each database driver: saving every kind
 * of order, reading orders back as packets, numbering, revising, counting open sell lots and
 * listing a package's or contract's rows. Most tests seed rows with AddOrder or Run, call one
 * method of the fixture's nrc_, then read columns back with Columns, Value or PacketColumn.
 * Several tests build a second connection and module on it, so their work commits or fails apart
 * from nrc_'s. Expected numbers take the fixture's unit code LJ and a today that date columns show
 * as 16.03.2026.
 */
#include "orders/netnrc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/regional.h"
#include "db/transaction.h"
#include "orders/netnrc_fixture.h"
#include "orders/netpaket.h"
#include "settings/euro.h"
#include "support/golden.h"

namespace zoras {
namespace {

// Every TEST_P below runs once per listed driver, so each expected text and number has to hold on
// both SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Drivers, NetNrcTest,
                         testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

// A valid save of each kind.
struct TKindCase {
  // The kind code passed to NewOrder, e.g. "N", "P", "S" or "-".
  std::string kind;
  // Fields of the save request without IdNetNrc, which Save puts in front.
  TFields fields;
};
// One valid save per kind; the golden files hold what GetOrder returns for each, in this order, so
// a new entry also changes those files.
const std::vector<TKindCase> kValidOrders = {
    {"O", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"TxtNsl", "Cesta 5"}, {"SfBnt", "1"}}},
    {"N",
     {{"Status", "V"},
      {"SfVp", "12"},
      {"Lot", "1200"},
      {"SfNrcTcj", "L"},
      {"GlvTcj", "25"},
      {"SfNrcTrm", "T"},
      {"Rok", "15.04.2026"},
      {"SfNrcPgj", "P"},
      {"LotMin", "5"},
      {"Avans", "100"},
      {"SfVlt", "E"},
      {"SFVLTAVANS", "E"},
      {"BestExec", "D"},
      {"SfRcn", ""},
      {"IdPogPsr", "4"},
      {"SfPri", "A"},
      {"SfPro", "K"}}},
    {"P",
     {{"Status", "V"},
      {"SfVp", "13"},
      {"Lot", "21"},
      {"SfNrcTcj", "T"},
      {"SfNrcTrm", "O"},
      {"Ptz", "D"}}},
    {"+", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "5"}}},
    {"b", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "5"}, {"SfOsb2", "8"}, {"IdPog2", "4"}}},
    {"-",
     {{"Status", "V"},
      {"SfVp", "12"},
      {"Lot", "5"},
      {"Stranka2", "Janez Novak"},
      {"Naslov2", "Ulica 1"},
      {"KrtKDD", "X-77"},
      {"IdClan", "4"},
      {"Lastni", "D"},
      {"Dvs", "12345678"}}},
    {"y",
     {{"Status", "V"},
      {"SfVp", "12"},
      {"Lot", "5"},
      {"Stranka", "Upnik d.o.o."},
      {"Naslov", "Trg 2"},
      {"Mts", "Celje"},
      {"Obr", "3"},
      {"Glv", "1000"},
      {"DanDos", "01.01.2027"},
      {"SfOsbDns", "U"},
      {"PDos", "D"},
      {"SfVlt", "E"},
      {"TIPINX", "EURIBOR"},
      {"Stranka2", "Dolžnik"}}},
    {"Y", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "5"}, {"PDos", "N"}, {"SfOsbDns", "I"}}},
    {"T", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "5"}, {"GlvTcj", "30"}}},
    {"S",
     {{"Status", "V"},
      {"SfVp", "20"},
      {"VrdNrc", "1000"},
      {"PvzPrj", "2"},
      {"SFVLN", "0"},
      {"SfVlt", "E"}}},
    {"s", {{"Status", "V"}, {"SfVp", "20"}, {"Lot", "12.3456789"}}},
    {"I", {{"Status", "V"}, {"SfVp", "21"}, {"TxtNsl", ""}}},
    {"X", {{"Status", "V"}, {"SfVp", "20"}, {"SfVP2", "21"}, {"Lot", "3"}}},
    {"Q", {{"Status", "V"}}},
    {"C", {{"Status", "V"}}},
};

// ---- Save and read back

TEST_P(NetNrcTest, EachKindSavedAndReadBackWithItsDisplayFields) {
  // The "S" entry names currency E and SFVLN 0, so its value computation gets a rate row for that
  // pair.
  Run("INSERT INTO VLN (SfVlt, SfVln, Dan, Tcj, Stv) VALUES ('E', '0', '2026-03-16', 1, 1)");
  std::string packets;
  // Saves land in package 5 one after another, so the ids and the listing's order follow this
  // vector.
  for (const TKindCase& c : kValidOrders) {
    SCOPED_TRACE(c.kind);
    const int64_t id = Save(c.kind, c.fields);
    ASSERT_GT(id, 0);
    packets += nrc_->GetOrder(id) + "\n";
  }
  // Any change in a packet's fields, lookups or formatting shows up as a difference against these
  // files.
  ExpectGolden("orders/golden/netnrc_kinds.txt", packets);
  ExpectGolden("orders/golden/netnrc_listing.txt",
               nrc_->ListPackageOrders(5, "'V','Z','P','B','D','S','N','R'", ""));
}

// In a fresh database the first id is 1, and the new row is written and trailed before any save.
TEST_P(NetNrcTest, NewOrderStartsEnteredNowNotRevisedAndTrailed) {
  const int64_t id = nrc_->NewOrder(5, "N");
  EXPECT_EQ(id, 1);
  // A new order takes its package and kind, starts in Status 0 (not yet entered) and SfSnr O.
  EXPECT_EQ(Columns(id, {"IdNetPaket", "Transakcija", "Status", "SfSnr"}), "5/N/0/O");
  EXPECT_EQ(Trail(), std::vector<std::string>{"+ NETNRC 1"});
  // An unknown id gives an empty packet, and an empty request saves nothing and returns 0.
  EXPECT_EQ(nrc_->GetOrder(99), "");
  EXPECT_EQ(nrc_->SaveOrder(""), 0);
  // An id that is not a number is refused with the generic internal error, not a field message.
  EXPECT_EQ(Refusal([&] { nrc_->SaveOrder(Request({{"IdNetNrc", "x"}})); }), "INTERNAL ERROR !");
}

TEST_P(NetNrcTest, AccountOpeningIsSavedWithoutSecurityOrLots) {
  // Kind O needs neither security nor lots: both columns stay null while the address is kept.
  const int64_t id = Save("O", {{"Status", "V"}, {"TxtNsl", "Slovenska 1"}});
  EXPECT_EQ(Columns(id, {"Transakcija", "Status", "SfVP", "Lot", "TxtNsl"}),
            "O/V/<null>/<null>/Slovenska 1");
}

TEST_P(NetNrcTest, FindOrderOfKindReadsThePackagesOrdersOfThatKind) {
  AddOrder(1, 5, "N", "V");
  AddOrder(2, 5, "P", "V");
  AddOrder(3, 6, "N", "V");
  // A successful find also makes that row CurrentOrder, which the next line reads.
  EXPECT_TRUE(nrc_->FindOrderOfKind(5, "P"));
  EXPECT_EQ(Text(nrc_->CurrentOrder(), "IdNetNrc"), "2");
  // Package 6 has only a buy order, so searching it for a sell fails.
  EXPECT_FALSE(nrc_->FindOrderOfKind(6, "P"));
  EXPECT_TRUE(nrc_->FindOrder(3));
  EXPECT_EQ(Text(nrc_->CurrentOrder(), "IdNetPaket"), "6");
}

TEST_P(NetNrcTest, RemoveOrderDeletesTheRowAndIgnoresAMissingOne) {
  AddOrder(1, 5, "N", "V");
  // The second call names an id with no row; it must neither throw nor leave a trail entry.
  nrc_->RemoveOrder(1);
  nrc_->RemoveOrder(2);
  EXPECT_EQ(nrc_->CountPackageOrders(5), 0);
  EXPECT_EQ(Trail(), std::vector<std::string>{"- NETNRC 1"});
}

// ---- Copy rules

TEST_P(NetNrcTest, MarketPriceClearsTheLimitPriceAndOnlySellsKeepPtz) {
  // SfNrcTcj T with a GlvTcj: the saved limit price is dropped because the price type is not a
  // limit.
  const int64_t buy = Save("N", {{"Status", "V"},
                                 {"SfVp", "12"},
                                 {"Lot", "1"},
                                 {"SfNrcTcj", "T"},
                                 {"GlvTcj", "25"},
                                 {"Ptz", "D"}});
  // Ptz is dropped too, because only a sell order keeps it.
  EXPECT_EQ(Columns(buy, {"GlvTcj", "Ptz"}), "<null>/<null>");
  const int64_t sell =
      Save("P", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcTcj", "T"}, {"Ptz", "D"}});
  EXPECT_EQ(Columns(sell, {"Ptz"}), "D");
}

TEST_P(NetNrcTest, AFieldTheRequestLacksKeepsItsColumnAndAnEmptyOneClearsIt) {
  const int64_t id = Save("N", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "7"}, {"Opomba", "Prva"}});
  // A request without Opomba or SfVp leaves those columns as they are; only Lot changes.
  nrc_->SaveOrder(Request({{"IdNetNrc", std::to_string(id)}, {"Lot", "8"}}));
  EXPECT_EQ(Columns(id, {"Lot", "Opomba", "SfVP"}), "8/Prva/12");
  // A field sent as an empty string is stored as null rather than kept.
  nrc_->SaveOrder(Request({{"IdNetNrc", std::to_string(id)}, {"Opomba", ""}}));
  EXPECT_EQ(Columns(id, {"Opomba"}), "<null>");
}

TEST_P(NetNrcTest, BuyOrderAndFundPurchaseKeepTheirCurrency) {
  // The same request, VrdNrc and SfVlt included, is saved as five kinds; only the sell drops the
  // currency.
  for (const std::string kind : {"N", "S", "y", "Y", "P"}) {
    SCOPED_TRACE(kind);
    const int64_t id = Save(kind, {{"Status", "V"},
                                   {"SfVp", kind == "S" ? "20" : "12"},
                                   {"Lot", "1"},
                                   {"VrdNrc", "100"},
                                   {"SfVlt", "E"}});
    EXPECT_EQ(Columns(id, {"SfVlt"}), kind == "P" ? "<null>" : "E");
  }
}

TEST_P(NetNrcTest, PortalSaveDatesTheOrderToday) {
  // The row starts with an earlier Dan, so a Dan of today can only come from the save.
  AddOrder(1, 5, "+", "0", "Dan", "'2026-01-02'");
  // With SfApp X in the call context the save writes today's date over the row's Dan.
  dm_->CallContext().SfApp = "X";
  nrc_->SaveOrder(Request({{"IdNetNrc", "1"}, {"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}}));
  ASSERT_TRUE(nrc_->FindOrder(1));
  EXPECT_EQ(regional::FormatDate(nrc_->CurrentOrder().FieldByName("Dan").AsDateTime()),
            "16.03.2026");
}

// ---- Checks

struct TRuleCase {
  std::string rule;
  std::string kind;
  TFields fields;
  std::string message;
};

// Each case starts from a fresh order and sends one request that breaks exactly one rule.
TEST_P(NetNrcTest, EveryCheckRefusesWithItsMessageAndWritesNothing) {
  // Order 90 already holds an accession to fund 21 in package 5, which the "accession twice" case
  // hits.
  AddOrder(90, 5, "I", "V", "SfVP", "21");
  const std::vector<TRuleCase> cases = {
      {"refusal needs a note",
       "N",
       {{"Status", "Z"}, {"OpombaC", "   "}},
       "Napaka! Vpisati je potrebno opombo."},
      {"security", "N", {{"Status", "V"}, {"Lot", "1"}}, "VP ni izbran !"},
      {"lots",
       "P",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "0"}},
       "Število lotov mora biti večje od 0 !"},
      {"value order",
       "S",
       {{"Status", "V"}, {"SfVp", "20"}, {"VrdNrc", "0"}},
       "Vrednostno naročilo mora biti večje od 0 !"},
      {"commission",
       "S",
       {{"Status", "V"}, {"SfVp", "20"}, {"VrdNrc", "10"}, {"PvzPrj", "-1"}},
       "Provizija mora biti večja ali enaka 0 !"},
      {"security of a value order exists",
       "S",
       {{"Status", "V"}, {"SfVp", "30"}, {"VrdNrc", "10"}, {"SFVLN", "0"}},
       "Ne najdem VP !"},
      {"accession security", "I", {{"Status", "V"}}, "VP ni izbran !"},
      {"accession twice",
       "I",
       {{"Status", "V"}, {"SfVp", "21"}},
       "Pristopna izjava je že vnešena."},
      {"accession held",
       "I",
       {{"Status", "V"}, {"SfVp", "20"}},
       "Pristopna izjava že obstaja TSGROW-1!"},
      {"fund sale without accession",
       "s",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}},
       "Pristopna izjava ne obstaja."},
      {"switch target",
       "X",
       {{"Status", "V"}, {"SfVp", "20"}, {"Lot", "1"}},
       "VP za nakup ni izbran !"},
      {"switch to itself",
       "X",
       {{"Status", "V"}, {"SfVp", "20"}, {"SfVP2", "20"}, {"Lot", "1"}},
       "VP za nakup je enak VP za prodajo !"},
      {"limit price",
       "N",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcTcj", "L"}, {"GlvTcj", "0"}},
       "Cena mora biti večja od 0 !"},
      {"term without date",
       "N",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcTrm", "T"}},
       "Rok veljavnosti ni pravilen !"},
      {"term yesterday",
       "N",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcTrm", "T"}, {"Rok", "15.03.2026"}},
       "Rok veljavnosti ni pravilen !"},
      {"term beyond 180 days",
       "N",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcTrm", "T"}, {"Rok", "13.09.2026"}},
       "Rok veljavnosti ni pravilen !"},
      {"minimum lots",
       "N",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcPgj", "P"}, {"LotMin", "0"}},
       "Min. št. lotov mora biti večje od 0 !"},
      {"minimum above lots",
       "P",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcPgj", "m"}, {"LotMin", "2"}},
       "Min. št. lotov presega št. lotov !"},
      {"advance",
       "N",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"Avans", "-1"}},
       "Avans mora biti večji ali enak 0 !"},
      {"client of a transfer",
       "b",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}},
       "Napaka! Izbrati je potrebno komitenta."},
      {"account of a transfer",
       "b",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfOsb2", "8"}},
       "Napaka! Izbrati je potrebno trgovalni račun."},
      {"receiver's name",
       "-",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}},
       "Napaka! Ime in Priimek je obvezen."},
      {"receiver's address",
       "-",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"Stranka2", "A"}},
       "Napaka! Naslov je obvezen."},
      {"receiver's account",
       "-",
       {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"Stranka2", "A"}, {"Naslov2", "B"}},
       "Napaka! Trgovalni račun je obvezen."},
      {"receiving member",
       "-",
       {{"Status", "V"},
        {"SfVp", "12"},
        {"Lot", "1"},
        {"Stranka2", "A"},
        {"Naslov2", "B"},
        {"KrtKDD", "C"}},
       "Napaka! Izbira člana je obvezna."},
  };
  // Rules are checked in a fixed order, so each case fills the fields of every earlier check and
  // leaves out only the one under test.
  for (const TRuleCase& c : cases) {
    SCOPED_TRACE(c.rule);
    const int64_t id = nrc_->NewOrder(5, c.kind);
    TFields fields = c.fields;
    fields.insert(fields.begin(), {"IdNetNrc", std::to_string(id)});
    EXPECT_EQ(Refusal([&] { nrc_->SaveOrder(Request(fields)); }), c.message);
    // A refused save leaves the new row as NewOrder wrote it: Status 0, no security, no number.
    EXPECT_EQ(Columns(id, {"Status", "SfVP", "StNrcInt"}), "0/<null>/<null>");
  }
  // No OE counter was created either, so numbers are drawn only after every check has passed.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM GENID WHERE GENNAME LIKE 'OE%'"), "0");
}

// With today as the test's day, a Rok 180 days ahead is accepted; one day later (181 days) is
// refused by "term beyond 180 days" above.
TEST_P(NetNrcTest, TermOrderMayRunExactlyHalfAYear) {
  const int64_t id = Save(
      "N",
      {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcTrm", "T"}, {"Rok", "12.09.2026"}});
  EXPECT_EQ(Columns(id, {"SfNrcTrm"}), "T");
}

TEST_P(NetNrcTest, TermOrderEnteredBeforeTheEuroMayNotRunPastIt) {
  // The changeover is loaded from EUROOBD into process state, so it counts only after
  // LoadEuroChangeover runs.
  Run("INSERT INTO EUROOBD (OZNAKA, DANOD, SFVLTFROM, TCJVLTFAKTOR) VALUES "
      "('ES', '2026-04-01 00:00:00', 'E', 1)");
  TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
  const TFields term = {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}, {"SfNrcTrm", "T"}};
  TFields last_day = term;
  last_day.emplace_back("Rok", "31.03.2026");
  TFields first_euro_day = term;
  first_euro_day.emplace_back("Rok", "01.04.2026");
  // A term order ending the day before the changeover is saved; one ending on its first day is
  // refused.
  const int64_t id = Save("N", last_day);
  const std::string packet = nrc_->GetOrder(id);
  // The refusal is caught here, so the reset below runs even when the save is refused.
  const std::string refusal = Refusal([&] { Save("N", first_euro_day); });
  // The process's changeover goes back to what it was for the other tests.
  Run("DELETE FROM EUROOBD");
  TBODM::CreateOnConnection<TEUROOBDBODM>(*dm_)->LoadEuroChangeover();
  EXPECT_EQ(Columns(id, {"Status", "SfNrcTrm"}), "V/T");
  // The packet of an order entered before the changeover carries the domestic currency code S,
  // shown as SIT.
  EXPECT_EQ(PacketColumn(packet, "DMCVLT") + "/" + PacketColumn(packet, "DMCVLTLKP"), "S/SIT");
  EXPECT_EQ(refusal, "Terminska naročila na domačem trgu presegajo mejni datum prehoda na Euro.");
}

TEST_P(NetNrcTest, RefusalWithANoteNeedsNothingElse) {
  // Status Z with a note needs no security or lots, and gets no number.
  const int64_t id = Save("N", {{"Status", "Z"}, {"OpombaC", "Ni kritja"}});
  EXPECT_EQ(Columns(id, {"Status", "OpombaC", "SfVP", "StNrcInt"}), "Z/Ni kritja/<null>/<null>");
}

TEST_P(NetNrcTest, ValueOrderComputesTheInvestedValueAndCommission) {
  // A rate row dated before the save, with rate 2 and unit 1, for currency E and SFVLN 0.
  Run("INSERT INTO VLN (SfVlt, SfVln, Dan, Tcj, Stv) VALUES ('E', '0', '2026-03-10', 2, 1)");
  const int64_t id = Save(
      "S", {{"Status", "V"}, {"SfVp", "20"}, {"VrdNrc", "1000"}, {"PvzPrj", "2"}, {"SFVLN", "0"}});
  // 980,39 is 1000 / 1.02 rounded to two decimals; the price type, term and fill fields get V, T
  // and O without being sent.
  EXPECT_EQ(Columns(id, {"InvVrdNrc", "PvzPrjVrd", "SfNrcPgj", "SfNrcTcj", "SfNrcTrm"}),
            "980,39/39,22/V/T/O");
  // Fund purchases are not numbered, as the numbering test also shows.
  EXPECT_EQ(Columns(id, {"StNrcInt"}), "<null>");
}

TEST_P(NetNrcTest, FundSaleKeepsThreeDecimalsOfItsLots) {
  // 12,3456789 becomes 12,345: the extra decimals are cut off, since rounding would give 12,346.
  const int64_t id = Save("s", {{"Status", "V"}, {"SfVp", "20"}, {"Lot", "12,3456789"}});
  EXPECT_EQ(Columns(id, {"Lot"}), "12,345");
}

TEST_P(NetNrcTest, ConfirmedOrderTakesTheClientAccountOfItsPackageAccount) {
  // Package account 4 of package 5 points at client account 77.
  Run("INSERT INTO NETRCN (IdNetRcn, Rcn, IdNetPaket, SfRcn) VALUES (4, '1234', 5, 77)");
  const int64_t id = Save(
      "N", {{"Status", "P"}, {"SfVp", "12"}, {"Lot", "1"}, {"IdNetRcn", "4"}, {"BestExec", "D"}});
  // A confirmed order (Status P) gets SfRcn from that package account, and BestExec D links clause
  // 2 rather than clause 1, the other clause of type B.
  EXPECT_EQ(Columns(id, {"SfRcn", "BEKLAVZULAID"}), "77/2");
}

// ---- Numbering

TEST_P(NetNrcTest, BuyAndSellOrdersAreNumberedByTheirUnitsCounters) {
  // Buy and sell orders count apart within one unit: two buys get 1 and 2, the first sell 1 again.
  const int64_t buy = Save("N", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}});
  const int64_t buy2 = Save("N", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}});
  const int64_t sell = Save("P", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}});
  // A fund purchase gets no number, so it does not move either counter.
  const int64_t fund = Save("S", {{"Status", "V"}, {"SfVp", "20"}, {"VrdNrc", "5"}});
  EXPECT_EQ(Columns(buy, {"StNrcInt"}), "LJ-2026/1");
  EXPECT_EQ(Columns(buy2, {"StNrcInt"}), "LJ-2026/2");
  EXPECT_EQ(Columns(sell, {"StNrcInt"}), "LJ-2026/1");
  EXPECT_EQ(Columns(fund, {"StNrcInt"}), "<null>");
  // A number once given stays through later saves.
  nrc_->SaveOrder(Request({{"IdNetNrc", std::to_string(buy)}, {"Lot", "3"}}));
  EXPECT_EQ(Columns(buy, {"StNrcInt"}), "LJ-2026/1");
  // A unit without a code numbers nothing.
  dm_->CallContext().SfOrg = 2;
  const int64_t other = Save("N", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "1"}});
  EXPECT_EQ(Columns(other, {"StNrcInt"}), "<null>");
}

TEST_P(NetNrcTest, ConcurrentSavesOfOneUnitGetDistinctGapFreeNumbers) {
  // Each thread saves one prepared order on a connection of its own, in a transaction of its own,
  // all against one unit's buy counter.
  constexpr int kThreads = 16;
  std::vector<int64_t> ids;
  for (int i = 0; i < kThreads; ++i) {
    // The rows are made first, on the shared connection, so the threads only save.
    ids.push_back(nrc_->NewOrder(5, "N"));
  }
  std::vector<std::thread> threads;
  std::vector<std::string> errors(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      try {
        auto connection = NewConnection();
        // Copying the call context gives each thread the same user, application and unit, and so
        // the same counter.
        connection->CallContext() = dm_->CallContext();
        auto nrc = TBODM::CreateOnConnection<TNETNRCBODM>(*connection);
        RunInTransaction(connection->dbZor(), [&] {
          nrc->SaveOrder(Request({{"IdNetNrc", std::to_string(ids[i])},
                                  {"Status", "V"},
                                  {"SfVp", "12"},
                                  {"Lot", "1"}}));
        });
      } catch (const std::exception& e) {
        // Errors are stored per thread and checked after the joins, because a gtest assertion must
        // not fail inside a worker thread.
        errors[i] = e.what();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& e : errors) EXPECT_EQ(e, "");
  std::set<std::string> numbers;
  for (int64_t id : ids) numbers.insert(Columns(id, {"StNrcInt"}));
  std::set<std::string> expected;
  for (int i = 1; i <= kThreads; ++i) expected.insert("LJ-2026/" + std::to_string(i));
  // Sixteen saves must yield exactly LJ-2026/1 to /16: no duplicate, no gap.
  EXPECT_EQ(numbers, expected);
}

TEST_P(NetNrcTest, SaveFailingLateLeavesNeitherRowNorNumber) {
  AddOrder(1, 5, "N", "0");
  // This connection fails at the first INSERT INTO ACT, a statement that comes late in the save,
  // after the row and the number have been written.
  auto connection = LateFaultConnection("INSERT INTO ACT", 1);
  auto nrc = TBODM::CreateOnConnection<TNETNRCBODM>(*connection);
  const std::string save =
      Request({{"IdNetNrc", "1"}, {"Status", "V"}, {"SfVp", "12"}, {"Lot", "4"}});
  EXPECT_THROW(RunInTransaction(connection->dbZor(), [&] { nrc->SaveOrder(save); }),
               EDatabaseError);
  // The rollback undoes the row's update, the drawn number (GENID is empty) and the trail.
  EXPECT_EQ(Columns(1, {"Status", "Lot", "StNrcInt"}), "0/<null>/<null>");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM GENID"), "0");
  EXPECT_TRUE(Trail().empty());
  // A retry on the same connection is expected to succeed, and it still gets number 1 because the
  // failed draw was rolled back.
  RunInTransaction(connection->dbZor(), [&] { nrc->SaveOrder(save); });
  EXPECT_EQ(Columns(1, {"Status", "Lot", "StNrcInt"}), "V/4/LJ-2026/1");
}

// ---- Revisions

TEST_P(NetNrcTest, ChangeSupersedesTheOrderByANumberedCopy) {
  const int64_t id = Save("P", {{"Status", "V"}, {"SfVp", "12"}, {"Lot", "9"}, {"OpombaC", "x"}});
  // Kind S is a change: the original stays in place, marked C with its note, and a copy goes to
  // package 6.
  const TRevision r = nrc_->ReviseOrder(id, 6, nullptr, "S");
  EXPECT_EQ(r.revised_order, id);
  ASSERT_GT(r.new_order, id);
  EXPECT_EQ(Columns(id, {"SfSnr", "Opomba", "Status"}), "C/Sprememba naročila./V");
  // The copy keeps the sell's kind, lots and security, takes the next sell number (/2 after the
  // save's /1), links back through IdNetNrcGen and drops OpombaC.
  EXPECT_EQ(Columns(r.new_order, {"IdNetPaket", "Transakcija", "Status", "Lot", "SfVP", "SfSnr",
                                  "Opomba", "StNrcInt", "IdNetNrcGen", "OpombaC"}),
            "6/P/V/9/12/O/Novo naročilo - sprememba./LJ-2026/2/" + std::to_string(id) + "/<null>");
}

TEST_P(NetNrcTest, CancellationEntryIsANewRowWithoutKindOrSecurity) {
  // A confirmed order that has an NRC id, a number and a note, passed to a cancellation (kind C).
  AddOrder(59, 5, "N", "P", "IdNrc, StNrc, OpombaC, SfVP", "44, 4400, 'opomba', 12");
  const TRevision r = nrc_->ReviseOrder(59, 6, nullptr, "C");
  // A cancellation makes no new order: new_order is -1 and revised_order is the new cancellation
  // row.
  EXPECT_EQ(r.new_order, -1);
  ASSERT_NE(r.revised_order, 59);
  // The row has no kind or security, carries over IdNrc, StNrc and OpombaC, is numbered 0 and
  // links back to order 59.
  EXPECT_EQ(
      Columns(r.revised_order, {"IdNetPaket", "Transakcija", "SfVP", "Status", "SfSnr", "IdNrc",
                                "StNrc", "OpombaC", "Opomba", "StNrcInt", "IdNetNrcGen"}),
      "6/<null>/<null>/V/S/44/4400/opomba/Preklic naročila./0/59");
  // The cancelled order itself is left untouched until the cancellation is decided.
  EXPECT_EQ(Columns(59, {"Status", "SfSnr"}), "P/<null>");
}

TEST_P(NetNrcTest, CancelInPlaceClosesTheOrderAndSummarisesItsPackage) {
  AddOrder(1, 5, "N", "V", "SfSnr", "'O'");
  AddOrder(2, 5, "P", "V", "SfSnr", "'O'");
  auto packages = TBODM::CreateOnConnection<TNETPaketBODM>(*dm_);
  // Kind Q changes the order in place; passing the package module also updates the package's
  // totals.
  const TRevision r = nrc_->ReviseOrder(1, 6, packages.get(), "Q");
  EXPECT_EQ(r.new_order, -1);
  EXPECT_EQ(r.revised_order, 1);
  EXPECT_EQ(Columns(1, {"Status", "SfSnr"}), "S/S");
  // After that both package rows count, and one of them, the cancelled order, is counted as
  // refused.
  EXPECT_EQ(Value("SELECT SumNrc FROM NETPAKET WHERE IdNetPaket = 5"), "2");
  EXPECT_EQ(Value("SELECT SumRefNrc FROM NETPAKET WHERE IdNetPaket = 5"), "1");
  // Another kind stores nothing; a missing order is an internal error.
  EXPECT_EQ(nrc_->ReviseOrder(2, 6, nullptr, "Z").new_order, -1);
  EXPECT_EQ(Columns(2, {"Status", "SfSnr"}), "V/O");
  EXPECT_EQ(Refusal([&] { nrc_->ReviseOrder(99, 6, nullptr, "Q"); }), "INTERNAL ERROR !");
}

TEST_P(NetNrcTest, OnlyALiveUnrevisedBuyOrSellOrderIsStornable) {
  struct Case {
    // Order kind; only N (buy) and P (sell) can be stornable.
    const char* kind;
    const char* status;
    const char* revised;  // SfSnr, SQL literal
    // Expected IsStornable result for this kind, status and SfSnr.
    bool stornable;
  };
  // Statuses V, P and B pass while 0, Z, S and R do not; SfSnr O or null passes while C or S does
  // not; kinds S and O never pass.
  const Case cases[] = {
      {"N", "V", "'O'", true},  {"P", "P", "NULL", true}, {"N", "B", "'O'", true},
      {"N", "0", "'O'", false}, {"P", "Z", "'O'", false}, {"N", "S", "'S'", false},
      {"P", "R", "'O'", false}, {"N", "V", "'C'", false}, {"S", "V", "'O'", false},
      {"O", "V", "'O'", false},
  };
  int id = 1;
  for (const Case& c : cases) {
    // Each case gets the next id in package 5, so earlier rows stay beside it without affecting
    // it.
    AddOrder(id, 5, c.kind, c.status, "SfSnr", c.revised);
    EXPECT_EQ(nrc_->IsStornable(id), c.stornable) << c.kind << c.status << c.revised;
    // The packet's flag says the same.
    EXPECT_EQ(PacketColumn(nrc_->GetOrder(id), "IsStornable"), c.stornable ? "True" : "False")
        << c.kind << c.status << c.revised;
    ++id;
  }
  // A missing order is not stornable, and no error is raised.
  EXPECT_FALSE(nrc_->IsStornable(99));
}

TEST_P(NetNrcTest, OrderWithAStandingRevisionIsNotStornableAgain) {
  AddOrder(59, 5, "N", "P", "SfSnr", "'O'");
  // While the cancellation entry is still open (Status V), the order it names cannot be revised
  // again.
  const TRevision cancel = nrc_->ReviseOrder(59, 6, nullptr, "C");
  EXPECT_FALSE(nrc_->IsStornable(59));
  // Once headquarters refuses the cancellation entry the order can be revised again.
  Run("UPDATE NETNRC SET Status = 'Z' WHERE IdNetNrc = " + std::to_string(cancel.revised_order));
  EXPECT_TRUE(nrc_->IsStornable(59));
  // A change supersedes the order; the new order is the live one.
  const TRevision change = nrc_->ReviseOrder(59, 6, nullptr, "S");
  // After a change the original is superseded (SfSnr C), so only the new order is stornable.
  EXPECT_FALSE(nrc_->IsStornable(59));
  EXPECT_TRUE(nrc_->IsStornable(change.new_order));
}

// ---- Open sell lots

TEST_P(NetNrcTest, OpenSellLotsCountOnlyOrdersStillOpen) {
  // Each status gets a distinct power of two as its lots, so the expected sum shows exactly which
  // rows were counted.
  const std::vector<std::pair<std::string, double>> statuses = {
      {"0", 1},  {"V", 2},  {"P", 4},   {"B", 8},   {"D", 16},
      {"Z", 32}, {"S", 64}, {"N", 128}, {"R", 256}, {"C", 512}};
  int id = 1;
  for (const auto& [status, lots] : statuses) {
    AddOrder(id++, 5, "P", status, "SfVP, Lot, Dan, SfSnr",
             "12, " + std::to_string(static_cast<int>(lots)) + ", '2026-03-10', 'O'");
  }
  // Passed on, revised, another security, a buy, a later day, an expired term: not counted.
  AddOrder(id++, 5, "P", "V", "SfVP, Lot, Dan, SfSnr, IdNrc", "12, 1000, '2026-03-10', 'O', 5");
  AddOrder(id++, 5, "P", "V", "SfVP, Lot, Dan, SfSnr", "12, 1000, '2026-03-10', 'C'");
  AddOrder(id++, 5, "P", "V", "SfVP, Lot, Dan, SfSnr", "13, 1000, '2026-03-10', 'O'");
  AddOrder(id++, 5, "N", "V", "SfVP, Lot, Dan, SfSnr", "12, 1000, '2026-03-10', 'O'");
  AddOrder(id++, 5, "P", "V", "SfVP, Lot, Dan, SfSnr", "12, 1000, '2026-03-17', 'O'");
  // Its Rok lies the day before the checked day, so it has expired by then.
  AddOrder(id++, 5, "P", "V", "SfVP, Lot, Dan, SfSnr, Rok",
           "12, 1000, '2026-03-10', 'O', '2026-03-15'");
  // An IdNrc of -1 does not count as passed on: its 2048 lots are counted.
  AddOrder(id++, 5, "P", "V", "SfVP, Lot, Dan, SfSnr, IdNrc", "12, 2048, '2026-03-10', 'O', -1");
  // NRC rows count too: row 1 (4096) counts; row 2 is revised, row 3 a buy and row 4 another
  // contract.
  Run("INSERT INTO NRC (IdNrc, SFNRC, SFSNR, IDPOG, SFVP, ROK, DAN, LOT) VALUES "
      "(1, 'P', 'O', 3, 12, NULL, '2026-03-01', 4096), (2, 'P', 'S', 3, 12, NULL, '2026-03-01', 1),"
      " (3, 'N', 'O', 3, 12, NULL, '2026-03-01', 1), (4, 'P', 'O', 4, 12, NULL, '2026-03-01', 1)");
  // The sum is 1+2+4+8+16 for statuses 0, V, P, B and D, plus 2048 and 4096, which is 6175.
  EXPECT_EQ(nrc_->GetOpenSellLots(3, 12, TDateTime::Encode(2026, 3, 16)),
            1 + 2 + 4 + 8 + 16 + 2048 + 4096);
  // Contract 4 holds no sell orders of security 13.
  EXPECT_EQ(nrc_->GetOpenSellLots(4, 13, TDateTime::Encode(2026, 3, 16)), 0);
}

TEST_P(NetNrcTest, RefusedSellOrderNoLongerBlocksLots) {
  // A refused sell (Status Z) is left out, so its 10 lots are free again.
  AddOrder(1, 5, "P", "Z", "SfVP, Lot, Dan, SfSnr", "12, 10, '2026-03-10', 'O'");
  EXPECT_EQ(nrc_->GetOpenSellLots(3, 12, TDateTime::Encode(2026, 3, 16)), 0);
}

// ---- Summary, count and listings

TEST_P(NetNrcTest, SummaryNamesGroupsAndCountsRefusedAndCancelled) {
  AddOrder(1, 5, "N", "V");
  AddOrder(2, 5, "P", "Z");
  AddOrder(3, 5, "Q", "S");
  AddOrder(4, 5, "N", "0");
  AddOrder(5, 5, "P", "C");
  // Package 5 holds buys and sells in two statuses each, and one cancel-in-place.
  const TOrderSummary s = nrc_->GetOrderSummary(5);
  // Each kind is named once even though N and P occur twice.
  EXPECT_EQ(s.description, "Nakup VP,Prodaja VP,Preklic naročila");
  EXPECT_EQ(s.count, 3);
  // Of the five rows, three are counted and two are counted as refused.
  EXPECT_EQ(s.refused, 2);
  // The plain count takes every row of the package, whatever its status.
  EXPECT_EQ(nrc_->CountPackageOrders(5), 5);
  EXPECT_EQ(nrc_->GetOrderSummary(6).description, "");
}

TEST_P(NetNrcTest, PackageListingsFilterByBoundStatusesAndKinds) {
  AddOrder(1, 5, "N", "V", "Lot", "3");
  AddOrder(2, 5, "P", "P", "Lot", "1");
  AddOrder(3, 5, "T", "V", "Lot", "2");
  AddOrder(4, 6, "N", "V");
  // The statuses come as a list of quoted literals; order 4 is in package 6 and is left out.
  EXPECT_EQ(PacketColumn(nrc_->ListPackageOrders(5, "'V','P'", ""), "IdNetNrc"), "1,2,3");
  EXPECT_EQ(PacketColumn(nrc_->ListPackageOrders(5, "'V'", "Lot DESC"), "IdNetNrc"), "1,3");
  // An empty status list, package 0 or no match gives an empty packet rather than an error.
  EXPECT_EQ(nrc_->ListPackageOrders(5, "", ""), "");
  EXPECT_EQ(nrc_->ListPackageOrders(0, "'V'", ""), "");
  EXPECT_EQ(nrc_->ListPackageOrders(5, "'R'", ""), "");
  // A status list that is not only quoted literals is refused before it reaches any SQL.
  EXPECT_EQ(Refusal([&] { nrc_->ListPackageOrders(5, "'V') OR (1=1", ""); }), "INTERNAL ERROR !");
  // An order clause is checked against allowed forms, and both a second statement and a qualified
  // name are refused with the text they gave.
  EXPECT_EQ(Refusal([&] { nrc_->ListPackageOrders(5, "'V'", "Lot; DROP TABLE NETNRC"); }),
            "Neveljaven vrstni red: Lot; DROP TABLE NETNRC");
  EXPECT_EQ(Refusal([&] { nrc_->ListPackageOrders(5, "'V'", "X.Lot"); }),
            "Neveljaven vrstni red: X.Lot");
  // Here the list names kinds: N and T give orders 1 and 3, and an empty list gives the same rows.
  EXPECT_EQ(PacketColumn(nrc_->ListEnteredOrders(5, "'N','T'", ""), "IdNetNrc"), "1,3");
  EXPECT_EQ(PacketColumn(nrc_->ListEnteredOrders(5, "", ""), "IdNetNrc"), "1,3");
  // Order 2 is of kind P but its status is P, not V, so naming kind P still gives nothing.
  EXPECT_EQ(nrc_->ListEnteredOrders(5, "'P'", ""), "");
}

TEST_P(NetNrcTest, ContractOrderStatusIsBoundNotPasted) {
  AddOrder(1, 5, "N", "V", "SfVP, Lot, Dan", "12, 3, '2026-03-10'");
  AddOrder(2, 5, "P", "Z", "SfVP, Lot, Dan", "13, 1, '2026-03-12'");
  AddOrder(3, 5, "T", "V", "SfVP, Lot, Dan", "12, 1, '2026-03-12'");
  AddOrder(4, 6, "N", "V", "SfVP, Lot, Dan", "12, 1, '2026-03-12'");
  const TDateTime from = TDateTime::Encode(2026, 3, 1);
  // Contract 3 is that of package 5; with no kind given the transfer (kind T) is left out.
  EXPECT_EQ(PacketColumn(nrc_->ListContractOrders(3, "", "", 0, from, {}), "IdNetNrc"), "1,2");
  EXPECT_EQ(PacketColumn(nrc_->ListContractOrders(3, "T", "", 0, from, {}), "IdNetNrc"), "3");
  // A status filter of Z finds only the sell of security 13, shown by its code.
  EXPECT_EQ(PacketColumn(nrc_->ListContractOrders(3, "", "Z", 0, from, {}), "Krt"), "PETG");
  // Security 12 and an end day between the two order days leave only order 1.
  EXPECT_EQ(
      PacketColumn(nrc_->ListContractOrders(3, "", "", 12, from, TDateTime::Encode(2026, 3, 11)),
                   "IdNetNrc"),
      "1");
  // Kind and status are bound as values, so the quoted injection text matches no row and returns
  // an empty result.
  EXPECT_EQ(nrc_->ListContractOrders(3, "", "V' OR '1'='1", 0, from, {}), "");
  EXPECT_EQ(nrc_->ListContractOrders(3, "N' OR '1'='1", "", 0, from, {}), "");
}

// ---- Currency decimals and third rights

TEST_P(NetNrcTest, CurrencyDecimalsOfTheSecurityDefaultToTwo) {
  // Security 21 is in currency U, whose DEC is 3; security 20 is in E with 2.
  EXPECT_EQ(nrc_->GetVltDec(21), 3);
  EXPECT_EQ(nrc_->GetVltDec(20), 2);
  // An unknown security falls back to 2 decimals instead of failing.
  EXPECT_EQ(nrc_->GetVltDec(99), 2);
}

TEST_P(NetNrcTest, CurrencyDecimalsFailureNamesTheStatement) {
  // The connection fails the first statement containing "FROM VLT, SFVP", the query GetVltDec
  // runs.
  auto connection = LateFaultConnection("FROM VLT, SFVP", 1);
  auto nrc = TBODM::CreateOnConnection<TNETNRCBODM>(*connection);
  const std::string message = Refusal([&] { nrc->GetVltDec(20); });
  // The message starts with the class, method and the SQL text, and then gives the driver's error
  // after a CRLF.
  EXPECT_EQ(message.rfind("TNETNRCBODM.GetVltDec:SELECT VLT.DEC AS DEC", 0), 0u) << message;
  EXPECT_NE(message.find("\r\ninjected failure: FROM VLT, SFVP"), std::string::npos) << message;
}

TEST_P(NetNrcTest, ThirdRightListingsReadThePackagesRows) {
  Run("INSERT INTO SFPT (SFPT, NZV) VALUES (1, 'Zastava FI'), (3, 'Užitek')");
  // Rows 1 and 2 belong to package 5 and row 3 to package 6; row 1 is marked IZBRIS D and refused.
  Run("INSERT INTO NETPT (IDNETPT, SFDJV, IDPOG, IDPOGDPT, DAN, DANKNZ, SFPT, NACINOBRACUNASTO, "
      "IZBRIS, IDNETPAKET, STATUS) VALUES "
      "(2, 'N', 3, 4, '2026-03-10', '2026-03-10', 3, 'N', 'N', 5, 'V'), "
      "(1, 'N', 3, NULL, '2026-03-11', '2026-03-11', 1, 'N', 'D', 5, 'Z'), "
      "(3, 'N', 3, NULL, '2026-03-11', '2026-03-11', 1, 'N', 'N', 6, 'V')");
  Run("INSERT INTO NETPTVP (IDNETPT, IDNETPTVP, IDNETPAKET, SFVP, IDPOGDPT, LOT) VALUES "
      "(2, 1, 5, 12, 4, 10), (2, 2, 5, 13, NULL, 5)");
  Run("INSERT INTO NETPTUPR (IDNETPT, IDNETPTUPR, IDNETPAKET, NZV) VALUES (2, 1, 5, 'Upnik')");
  Run("INSERT INTO NETPTUPRDNS (IDNETPT, IDNETPTUPRDNS, IDNETPAKET, NZV, SFUPRDNS) VALUES "
      "(2, 2, 5, 'Zastopnik d.o.o.', 'Z')");
  const std::string entries = nrc_->ListNetPt(5, "");
  EXPECT_EQ(PacketColumn(entries, "IDNETPT"), "1,2");
  // A name gets "-izbris" when its row is marked IZBRIS D.
  EXPECT_EQ(PacketColumn(entries, "NZVLkp"), "Zastava FI-izbris,Užitek");
  EXPECT_EQ(PacketColumn(entries, "STATUSLkp"), "Zavrnjeno,Vneseno");
  // POGNZV is the name of contract IDPOGDPT, and stays null when that is null.
  EXPECT_EQ(PacketColumn(entries, "POGNZV"), "<null>,Ilirika");
  // The first entry is also the later day, so DAN DESC gives 1,2 as well.
  EXPECT_EQ(PacketColumn(nrc_->ListNetPt(5, "DAN DESC"), "IDNETPT"), "1,2");
  // Sorted by LOT the 5-lot row comes before the 10-lot row.
  EXPECT_EQ(PacketColumn(nrc_->ListNetPtVp(5, "LOT"), "IDNETPTVP"), "2,1");
  EXPECT_EQ(PacketColumn(nrc_->ListNetPtUpr(5, ""), "IDNETPTUPR"), "1");
  // SFUPRDNS Z is shown as the name from the UPRDNS code list.
  EXPECT_EQ(PacketColumn(nrc_->ListNetPtUprDns(5, ""), "SFUPRDNSLkp"), "Zastopnik");
  // Package 0, or a package with no rows of that table, gives an empty packet.
  EXPECT_EQ(nrc_->ListNetPt(0, ""), "");
  EXPECT_EQ(nrc_->ListNetPtUpr(6, ""), "");
  // Order clauses of these listings go through the same check as the order listings.
  EXPECT_EQ(Refusal([&] { nrc_->ListNetPt(5, "DAN; DELETE FROM NETPT"); }),
            "Neveljaven vrstni red: DAN; DELETE FROM NETPT");
}

}  // namespace
}  // namespace zoras
