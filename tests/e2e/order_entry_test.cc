// A branch clerk's order entry over SOAP on both drivers: saving orders into a package,
// discarding them, revising sent orders by a new package, saving and sending the package,
// deleting it with its orders, and reading what the back office did with an order; each
// refusal with its message, and a failure late in an operation leaving nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "db/fault_injection.h"
#include "e2e/debug_log_capture.h"
#include "e2e/order_entry_fixture.h"
#include "e2e/service_fixture.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/text_packet.h"
#include "support/golden.h"
#include "support/request_packet.h"

namespace zoras {
namespace {

using testing::TSoapReply;
using TFields = std::vector<std::pair<std::string, std::string>>;

// A sent buy order (132) and a sell order taken by the broker (133) of package 60; a new
// buy order (101) of the entered package 50 of a natural person; package 51 of a firm;
// package 53 opening a contract. Ids stay clear of what the key generators hand out.
class OrderEntryTest : public TServiceTest {
 protected:
  // Each step depends on the one before it. The base SetUp runs first, and a skipped driver
  // returns before any row is written. Reference rows come next, then the packages and orders
  // described above the class. The login comes last, and every Call sends the cookie it returns.
  void SetUp() override {
    TServiceTest::SetUp();
    if (IsSkipped()) return;
    // INI points SfVlnF to list '3' and SfVlnP to list '4'. The VLN rows give list '3' Tcj 2 and
    // list '4' Tcj 1 for the euro. ValueOrderTakesTheRateListOfItsClientsKind depends on that
    // difference.
    db_->Run(
        "UPDATE INI SET SfVlnF = '3', SfVlnP = '4' WHERE IDINI = 1;\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, Akt, SfSos) VALUES "
        "(200, 'Novak', 'Janez', 'D', 'F'), (201, 'Trgovina d.o.o.', NULL, 'D', 'P');\n"
        "INSERT INTO POG (IdPog, SfOsb, SfDjv, Krt, KrtKDD, Nzv) VALUES "
        "(3, 200, 'N', '1001', 'K-1001', 'Novak Janez'), "
        "(4, 201, 'N', '1002', 'K-1002', 'Trgovina');\n"
        "INSERT INTO SFVP (SfVP, Krt, Nzv, SfGlvEnt, SfVltNmn) VALUES "
        "(12, 'KRKG', 'Krka', 'E', 'E'), (20, 'TSGROW', 'Sklad Rast', 'E', 'E');\n"
        "INSERT INTO VLT (SFVLT, KRT, NZV, DEC) VALUES ('E', 'EUR', 'Evro', 2);\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES "
        "('NRCTCJ', 'L', 'L', 'Limitirano'), ('NRCTCJ', 'T', 'T', 'Tržno'), "
        "('NRCTRM', 'O', 'O', 'Odprto'), ('NRCPGJ', 'V', 'V', 'Vrednostno'), "
        "('ENT', 'E', 'EUR', 'Evro');\n"
        "INSERT INTO POS (IdPos, IdPog, SfPos, Krt, SfVp) VALUES "
        "(1, 3, 'S', 'TSGROW-1', 20), (2, 4, 'S', 'TSGROW-2', 20);\n"
        "INSERT INTO VLN (SfVlt, SfVln, Dan, Tcj, Stv) VALUES "
        "('E', '3', '2026-06-01', 2, 1), ('E', '4', '2026-06-01', 1, 1);\n");
    // Packages 50 and 51 are entered ('V') for clients 200 and 201 on their contracts 3 and 4.
    AddPaket(50, "SfOsb, IdPog, Status", "200, 3, 'V'");
    AddPaket(51, "SfOsb, IdPog, Status", "201, 4, 'V'");
    // Package 53 differs from the others: it has IdPog -1, SfDjv 'N', PogDMC 'D' and Status '0'.
    // The account opening tests use it.
    AddPaket(53, "SfOsb, IdPog, SfDjv, PogDMC, Status", "200, -1, 'N', 'D', '0'");
    // Package 60 is the sent one ('P'), with an Spr date. StornoTransaction revises orders from it
    // into new packages.
    AddPaket(60, "SfOsb, IdPog, Status, Spr", "200, 3, 'P', '2026-06-14'");
    AddOrder(101, 50, "N", "0");
    AddOrder(132, 60, "N", "P", "SfVP, Lot, SfNrcTcj, SfNrcTrm, StNrcInt, IdNrc",
             "12, 5, 'T', 'O', 'LJ-2026/7', 900");
    // Order 133 has no StNrcInt. Its IdNrc 901 is the one the realization test gives a trade of
    // its own.
    AddOrder(133, 60, "P", "B", "SfVP, Lot, SfNrcTcj, SfNrcTrm, IdNrc", "12, 3, 'T', 'O', 901");
    cookie_ = LogIn("ana", "Ana2026!");
  }

  // A package of user ana's unit entered this morning, with the columns given.
  void AddPaket(int id, const std::string& columns, const std::string& values) {
    // Columns and values are spliced into the SQL as they are given. A text value must therefore
    // bring its own quotes, as the callers do with 'V', and both lists must name the same number
    // of columns.
    db_->Run("INSERT INTO NETPAKET (IdNetPaket, Usr, SfOrg, Vneseno, " + columns + ") VALUES (" +
             std::to_string(id) + ", 'ana', 1, '2026-06-15 09:00:00', " + values + ")");
  }
  // An order of package `paket` entered this morning, not revised, with the columns given.
  void AddOrder(int id, int paket, const std::string& kind, const std::string& status,
                const std::string& columns = "", const std::string& values = "") {
    // SfSnr is always 'O'. `kind` goes to Transakcija and `status` to Status, both quoted here.
    // The optional columns and values are added only when non-empty, so callers pass both or
    // neither.
    db_->Run("INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfSnr" +
             (columns.empty() ? "" : ", " + columns) + ") VALUES (" + std::to_string(id) + ", " +
             std::to_string(paket) + ", '2026-06-15 09:30:00', '" + kind + "', '" + status +
             "', 'O'" + (values.empty() ? "" : ", " + values) + ")");
  }

  // A request packet of one row whose text fields are `fields`, in order.
  static std::string Request(const TFields& fields) { return RequestPacket(fields); }

  TSoapReply Call(const std::string& op, const TFields& params) {
    // Every operation in this fixture goes through the branch endpoint with cookie_. After
    // OrderEntryRollbackTest restarts the server, that cookie comes from its own login.
    return Branch(op, params, cookie_);
  }
  TSoapReply Save(const TFields& fields) {
    // Only the request packet is sent. SaveTransaction's reply is read through Result() and
    // fault_string, not through a multi-packet.
    return Call("SaveTransaction", {{"AXMLDPREQUEST", Request(fields)}});
  }
  TSoapReply Storno(const std::string& mode, int64_t order) {
    // An empty AXMLMPDPRESPONSE is sent alongside the request. The reply returns the multi-packet
    // under that name, and PacketOf looks it up there.
    return Call("StornoTransaction",
                {{"AXMLDPREQUEST", Request({{"SF", mode}, {"IDNETNRC", std::to_string(order)}})},
                 {"AXMLMPDPRESPONSE", ""}});
  }
  TSoapReply ChangeStatus(const std::string& status, const TFields& fields) {
    // AStatus selects the action: SAVE, SAVE_PRIIZJ, SAVE_PRINT_ORDER, SEND or SAVEADDRESS. The
    // request packet carries the package id and any fields to store.
    return Call("ChangeOrderStatus", {{"AStatus", status}, {"AXMLDPREQUEST", Request(fields)}});
  }

  // Columns of a row, "/"-joined ("" for null).
  std::string Row(const std::string& table, const std::string& key, int64_t id,
                  const std::vector<std::string>& columns) {
    // Each column runs as its own query, so a column may be an expression such as COUNT(*).
    std::string out;
    for (const std::string& c : columns) {
      // The "/" joins make a string to compare, not one to split. StNrcInt "LJ-2026/1" holds a
      // slash itself, so "V/10/25/LJ-2026/1" reads as Status V, Lot 10, GlvTcj 25 and StNrcInt
      // LJ-2026/1.
      if (!out.empty()) out += "/";
      out += Value("SELECT " + c + " FROM " + table + " WHERE " + key + " = " + std::to_string(id));
    }
    return out;
  }
  std::string Order(int64_t id, const std::vector<std::string>& columns) {
    return Row("NETNRC", "IdNetNrc", id, columns);
  }
  std::string Paket(int64_t id, const std::vector<std::string>& columns) {
    return Row("NETPAKET", "IdNetPaket", id, columns);
  }

  // Everything the order entry writes, as text: what a failed call must leave unchanged.
  std::string Snapshot() {
    std::string out;
    // Every field of every row is appended with a trailing "|", and every row ends in a newline.
    // Any changed value, any added or removed row, and any change in the ACT or GENID counts
    // alters the string.
    auto rows = [&](const std::string& sql) {
      TMemTable t = db_->Open()->Query(sql);
      for (t.First(); !t.Eof(); t.Next()) {
        for (size_t i = 0; i < t.FieldCount(); ++i) out += t.Field(i).AsString() + "|";
        out += "\n";
      }
    };
    // The ORDER BY keys keep the row order the same between calls and between drivers, so an
    // unchanged database gives an equal string.
    rows(
        "SELECT IdNetNrc, IdNetPaket, Transakcija, Status, SfSnr, Lot, IdNetNrcGen, StNrcInt, "
        "TxtNsl FROM NETNRC ORDER BY IdNetNrc");
    rows(
        "SELECT IdNetPaket, Status, Spr, SumNrc, Opis, TxtNsl, Krt FROM NETPAKET "
        "ORDER BY IdNetPaket");
    // OSB's SfSgs is included because the send case in the rollback test passes SfSgs 'U' for the
    // client.
    rows("SELECT SfOsb, SfSgs FROM OSB ORDER BY SfOsb");
    rows("SELECT COUNT(*) FROM ACT");
    rows("SELECT COUNT(*) FROM GENID");
    return out;
  }

  // The named packet of a multi-packet response.
  static std::string PacketOf(const TSoapReply& r, const std::string& name) {
    auto it = r.values.find("AXMLMPDPRESPONSE");
    // A reply without the multi-packet, as after a fault, gives an empty string rather than an
    // error.
    if (it == r.values.end()) return {};
    return TMultiPacket::Parse(it->second).Packet(name);
  }
  // A field of a packet's first row.
  static std::string FieldOf(const std::string& packet, const std::string& field) {
    TMemTable t = LoadPacket(packet);
    // Only the first row is read. The RESPONSE packets used here carry the new package on that
    // row.
    t.First();
    return t.FieldByName(field).AsString();
  }

  // This holds the session of user ana from the latest login. The rollback fixture reassigns it.
  std::string cookie_;
};

// This saves order 101 of package 50 as a limit ('L') buy of 10 lots of paper 12 at price 25, open
// ('O'), with mode SAVE. Tests derive variants from it with With.
const TFields kBuy = {{"IdNetNrc", "101"}, {"TRANSAKCIJA", "N"}, {"SF", "SAVE"},
                      {"SfVp", "12"},      {"Lot", "10"},        {"SfNrcTcj", "L"},
                      {"GlvTcj", "25"},    {"SfNrcTrm", "O"}};

// The copy keeps the field order. The first field whose name matches exactly, case included, takes
// the value; if none matches, the field is appended at the end. For example, With(kBuy, "SF",
// "SAVEONE") changes the third field in place.
TFields With(TFields fields, const std::string& name, const std::string& value) {
  for (auto& [n, v] : fields) {
    if (n == name) {
      v = value;
      return fields;
    }
  }
  fields.emplace_back(name, value);
  return fields;
}

// ---- SaveTransaction

TEST_P(OrderEntryTest, SaveEntersTheOrderAndSummarisesItsPackage) {
  // The save gives order 101 status 'V' and the number StNrcInt "LJ-2026/1". Package 50's summary
  // then reads SumNrc 1, Opis "Nakup VP" and SumRefNrc 0.
  const TSoapReply r = Save(kBuy);
  ASSERT_FALSE(r.fault) << r.body;
  EXPECT_EQ(r.Result(), "OK");
  EXPECT_EQ(Order(101, {"Status", "Lot", "GlvTcj", "StNrcInt"}), "V/10/25/LJ-2026/1");
  EXPECT_EQ(Paket(50, {"SumNrc", "Opis", "SumRefNrc"}), "1/Nakup VP/0");
}

TEST_P(OrderEntryTest, SavingThePackageAgainLeavesSavedOrdersAndAnotherModeSavesAgain) {
  ASSERT_FALSE(Save(kBuy).fault);
  // Once the order is saved, saving again with SF SAVE answers without fault but keeps Lot 10.
  // SAVEONE then writes Lot 30 and keeps the number drawn the first time.
  EXPECT_FALSE(Save(With(kBuy, "Lot", "20")).fault);
  EXPECT_EQ(Order(101, {"Lot", "StNrcInt"}), "10/LJ-2026/1");
  EXPECT_FALSE(Save(With(With(kBuy, "Lot", "30"), "SF", "SAVEONE")).fault);
  EXPECT_EQ(Order(101, {"Status", "Lot", "StNrcInt"}), "V/30/LJ-2026/1");
}

TEST_P(OrderEntryTest, SaveOfNoOrderAnswersOkAndChangesNothing) {
  const std::string before = Snapshot();
  // Ids 0, -4 and the empty string all count as no order. Each answers OK and writes nothing. Id
  // 999, by contrast, is refused in SaveRefusals.
  for (const std::string id : {"0", "-4", ""}) {
    const TSoapReply r = Save(With(kBuy, "IdNetNrc", id));
    EXPECT_FALSE(r.fault) << id << r.body;
    EXPECT_EQ(r.Result(), "OK") << id;
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_P(OrderEntryTest, SaveRefusals) {
  struct Case {
    const char* name;
    std::string request;
    std::string message;
  };
  // The cases name a missing order, a packet without SF, a request that is no packet at all, a lot
  // count of 0, and a limit order with price 0. Every one must fault with its message.
  const Case cases[] = {
      {"missing order", Request(With(kBuy, "IdNetNrc", "999")), "INTERNAL ERROR !"},
      {"no save mode", Request({{"IdNetNrc", "101"}, {"TRANSAKCIJA", "N"}}),
       "Field 'SF' not found"},
      {"not a packet", "", "INTERNAL ERROR !"},
      {"no lots", Request(With(kBuy, "Lot", "0")), Msg(msg::ecWarningStevLot0)},
      {"limit without price", Request(With(kBuy, "GlvTcj", "0")), Msg(msg::ecWarningCena0)},
  };
  // One snapshot covers all the cases. It shows that no refusal wrote anything, not even before
  // its check.
  const std::string before = Snapshot();
  for (const Case& c : cases) {
    const TSoapReply r = Call("SaveTransaction", {{"AXMLDPREQUEST", c.request}});
    EXPECT_TRUE(r.fault) << c.name;
    EXPECT_EQ(r.fault_string, c.message) << c.name;
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_P(OrderEntryTest, ValueOrderTakesTheRateListOfItsClientsKind) {
  // List 3 (natural persons) rates the euro 2, list 4 (the others) 1: the commission of 19,61
  // is converted by the list of the package's client, whatever list the request names.
  AddOrder(111, 50, "S", "0");
  // Order 111 belongs to client 200 and order 112 to client 201. Both requests name list '4'.
  AddOrder(112, 51, "S", "0");
  const TFields fund = {{"TRANSAKCIJA", "S"}, {"SF", "SAVE"},  {"SfVp", "20"},
                        {"VrdNrc", "1000"},   {"PvzPrj", "2"}, {"SfVln", "4"}};
  ASSERT_FALSE(Save(With(fund, "IdNetNrc", "111")).fault);
  ASSERT_FALSE(Save(With(fund, "IdNetNrc", "112")).fault);
  // The expected numbers fit 1000 = 980,39 + 19,61, where 19,61 is 2 percent of 980,39. Client
  // 201's list (Tcj 1) keeps 19,61, and client 200's list (Tcj 2) doubles it to 39,22. InvVrdNrc
  // is the same for both.
  EXPECT_EQ(Order(111, {"Status", "InvVrdNrc", "PvzPrjVrd"}), "V/980,39/39,22");
  EXPECT_EQ(Order(112, {"Status", "InvVrdNrc", "PvzPrjVrd"}), "V/980,39/19,61");

  // A package without its client cannot price the order.
  AddPaket(54, "SfOsb, IdPog, Status", "999, 3, 'V'");
  // Package 54 names client 999, which has no OSB row. The save faults, and the order keeps status
  // '0'.
  AddOrder(113, 54, "S", "0");
  EXPECT_EQ(Save(With(fund, "IdNetNrc", "113")).fault_string, "INTERNAL ERROR !");
  EXPECT_EQ(Order(113, {"Status"}), "0");
}

TEST_P(OrderEntryTest, AccountOpeningGivesThePackageItsAddress) {
  AddOrder(121, 53, "O", "0");
  // This is an account opening (Transakcija 'O') in package 53. The address carries a CRLF, which
  // must reach the package unchanged.
  const TSoapReply r = Save({{"IdNetNrc", "121"},
                             {"TRANSAKCIJA", "O"},
                             {"SF", "SAVE"},
                             {"SfVp", "12"},
                             {"Lot", "1"},
                             {"TxtNsl", "Cesta 5\r\n1000 Ljubljana"}});
  ASSERT_FALSE(r.fault) << r.body;
  EXPECT_EQ(Paket(53, {"TxtNsl", "SumNrc"}), "Cesta 5\r\n1000 Ljubljana/1");
  // The package gets the number form that StNrcInt takes for a buy order in
  // SaveEntersTheOrderAndSummarisesItsPackage.
  EXPECT_EQ(Paket(53, {"Krt"}), "LJ-2026/1");
}

// ---- DeleteTransaction

TEST_P(OrderEntryTest, DeleteTransactionRemovesOnlyWhatItMay) {
  // Order 102 is saved ('V') beside order 101, which has status '0', in the same package.
  AddOrder(102, 50, "N", "V", "SfVP, Lot", "12, 1");
  struct Case {
    std::string id;
    bool only_new;
    int64_t order;  // the order named, 0 for none
    bool removed;
  };
  // The cases run in order against shared rows. With OnlyByStat_0 true, 102 is kept and 101
  // removed; with false, 102 goes too. Ids 999 and "abc" fault no more than the others do, and
  // they name no row to check.
  const Case cases[] = {
      {"102", true, 102, false},  // entered: kept when only new orders may go
      {"101", true, 101, true},  {"102", false, 102, true},
      {"999", true, 0, false},   {"abc", false, 0, false},
  };
  for (const Case& c : cases) {
    const TSoapReply r =
        Call("DeleteTransaction",
             {{"AIdNetNrc", c.id}, {"OnlyByStat_0", c.only_new ? "true" : "false"}});
    EXPECT_FALSE(r.fault) << c.id << r.body;
    if (c.order != 0) {
      EXPECT_EQ(Order(c.order, {"COUNT(*)"}), c.removed ? "0" : "1") << c.id;
    }
  }
  // The package's summary follows its orders.
  EXPECT_EQ(Paket(50, {"SumNrc", "Opis"}), "0/");
  // The two orders left are 132 and 133 of package 60.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC"), "2");
}

// ---- StornoTransaction

TEST_P(OrderEntryTest, ChangeOpensANewPackageWithTheChangedOrder) {
  // 132 is the sent buy order ('P'). The reply's RESPONSE packet names the new package and its
  // client, and the whole multi-packet is compared with the golden file.
  const TSoapReply r = Storno("STORNOCHANGE", 132);
  ASSERT_FALSE(r.fault) << r.body;
  const std::string response = PacketOf(r, "RESPONSE");
  ExpectGolden("e2e/golden/order_entry_storno_response.txt", r.values.at("AXMLMPDPRESPONSE"));
  const int64_t paket = std::stoll(FieldOf(response, "IDNETPAKET"));
  EXPECT_EQ(FieldOf(response, "SFOSB"), "200");

  // The sent package stays as it was; the new one is entered, copied from it.
  EXPECT_EQ(Paket(60, {"Status", "SumNrc"}), "P/");
  EXPECT_EQ(Paket(paket, {"Status", "IdNetPaketGen", "SfOsb", "IdPog", "SumNrc", "Opis", "Usr"}),
            "V/60/200/3/1/Nakup VP/ana");
  // The original keeps status P but gets SfSnr 'C' and its Opomba. Its copy is found through
  // IdNetNrcGen = 132 and holds the same paper and lots, entered ('V') with SfSnr 'O'.
  EXPECT_EQ(Order(132, {"Status", "SfSnr", "Opomba"}), "P/C/Sprememba naročila.");
  EXPECT_EQ(Row("NETNRC", "IdNetNrcGen", 132,
                {"IdNetPaket", "Transakcija", "Status", "Lot", "SfVP", "SfSnr", "Opomba"}),
            std::to_string(paket) + "/N/V/5/12/O/Novo naročilo - sprememba.");
}

TEST_P(OrderEntryTest, CancellationOpensANewPackageWithACancellationEntry) {
  const TSoapReply r = Storno("STORNO", 133);
  ASSERT_FALSE(r.fault) << r.body;
  const int64_t paket = std::stoll(FieldOf(PacketOf(r, "RESPONSE"), "IDNETPAKET"));
  // As with a change, the new package is entered, points back to 60 through IdNetPaketGen, and
  // holds one order.
  EXPECT_EQ(Paket(paket, {"Status", "IdNetPaketGen", "SumNrc"}), "V/60/1");
  // The cancellation entry has a null Transakcija, status 'V', SfSnr 'S', and the broker's IdNrc
  // 901.
  EXPECT_EQ(Row("NETNRC", "IdNetNrcGen", 133,
                {"IdNetPaket", "Transakcija", "Status", "SfSnr", "IdNrc", "Opomba"}),
            std::to_string(paket) + "//V/S/901/Preklic naročila.");
  // Unlike a change, a cancellation leaves the original order's status and SfSnr as they were.
  EXPECT_EQ(Order(133, {"Status", "SfSnr"}), "B/O");
}

TEST_P(OrderEntryTest, AnOrderIsRevisedOnceOnly) {
  // A second change or cancellation of the same order would make two live orders of it.
  ASSERT_FALSE(Storno("STORNOCHANGE", 132).fault);
  ASSERT_FALSE(Storno("STORNO", 133).fault);
  const std::string before = Snapshot();
  // Order 133 still reads SfSnr 'O' after its cancellation, yet it is refused here just like 132,
  // which reads 'C'. The refusal sends no multi-packet back.
  for (const auto& [mode, order] : std::vector<std::pair<std::string, int64_t>>{
           {"STORNOCHANGE", 132}, {"STORNO", 132}, {"STORNOCHANGE", 133}, {"STORNO", 133}}) {
    const TSoapReply r = Storno(mode, order);
    EXPECT_EQ(r.fault_string, Msg(msg::ecWarningNiStornirljivo)) << mode << order;
    EXPECT_EQ(r.values.count("AXMLMPDPRESPONSE"), 0u) << mode << order;
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_P(OrderEntryTest, StornoRefusals) {
  // The orders added here are an account opening that was sent ('P'), an order with status 'Z' and
  // an OpombaC, and an order with status 'S'. Each is refused, as is the unsent order 101.
  AddOrder(141, 60, "O", "P", "SfVP, Lot", "12, 1");
  AddOrder(142, 60, "N", "Z", "SfVP, Lot, OpombaC", "12, 1, 'Ni kritja'");
  AddOrder(143, 60, "N", "S", "SfVP, Lot", "12, 1");
  struct Case {
    std::string request;
    std::string message;
  };
  // Malformed requests give "INTERNAL ERROR !": an unknown id, a non-numeric id, and a request
  // that is no packet. A request without SF gives the message naming the missing field.
  const Case cases[] = {
      {Request({{"SF", "STORNO"}, {"IDNETNRC", "999"}}), "INTERNAL ERROR !"},
      {Request({{"SF", "STORNO"}, {"IDNETNRC", "x"}}), "INTERNAL ERROR !"},
      {Request({{"IDNETNRC", "132"}}), "Field 'SF' not found"},
      {"", "INTERNAL ERROR !"},
      {Request({{"SF", "STORNO"}, {"IDNETNRC", "101"}}), Msg(msg::ecWarningNiStornirljivo)},
      {Request({{"SF", "STORNO"}, {"IDNETNRC", "141"}}), Msg(msg::ecWarningNiStornirljivo)},
      {Request({{"SF", "STORNOCHANGE"}, {"IDNETNRC", "142"}}), Msg(msg::ecWarningNiStornirljivo)},
      {Request({{"SF", "STORNO"}, {"IDNETNRC", "143"}}), Msg(msg::ecWarningNiStornirljivo)},
  };
  const std::string before = Snapshot();
  for (const Case& c : cases) {
    const TSoapReply r =
        Call("StornoTransaction", {{"AXMLDPREQUEST", c.request}, {"AXMLMPDPRESPONSE", ""}});
    EXPECT_EQ(r.fault_string, c.message) << c.request;
  }
  EXPECT_EQ(Snapshot(), before);
}

// ---- ChangeOrderStatus

TEST_P(OrderEntryTest, SaveVariantsEnterANewPackageAndKeepTheStatusOfAnother) {
  for (const std::string status : {"SAVE", "SAVE_PRIIZJ", "SAVE_PRINT_ORDER"}) {
    // The status is reset to '0' before each variant, so each one starts from a package that is
    // not yet entered.
    db_->Run("UPDATE NETPAKET SET Status = '0' WHERE IdNetPaket = 50");
    const TSoapReply r = ChangeStatus(status, {{"IdNetPaket", "50"}, {"POOBLASCENEC", "N"}});
    ASSERT_FALSE(r.fault) << status << r.body;
    // "V/N/" means status V, POOBLASCENEC N as sent, and a null Spr, since saving does not date
    // the package.
    EXPECT_EQ(Paket(50, {"Status", "POOBLASCENEC", "Spr"}), "V/N/") << status;
  }
  // A package past entry keeps what the caller sent: here no status at all.
  ASSERT_FALSE(ChangeStatus("SAVE", {{"IdNetPaket", "60"}, {"POOBLASCENEC", "D"}}).fault);
  EXPECT_EQ(Paket(60, {"Status", "POOBLASCENEC"}), "P/D");
}

TEST_P(OrderEntryTest, SendPassesThePackageOnAndDatesItOnce) {
  ASSERT_FALSE(Save(kBuy).fault);
  // Sending writes status P and fills Spr. Spr is read back as "15.06.2026".
  const TSoapReply r = ChangeStatus("SEND", {{"IdNetPaket", "50"}, {"Status", "V"}});
  ASSERT_FALSE(r.fault) << r.body;
  EXPECT_EQ(Paket(50, {"Status", "Spr"}), "P/15.06.2026");

  // Headquarters took it; sending again stores "P" again and keeps the first day.
  db_->Run("UPDATE NETPAKET SET Status = 'O', Spr = '2026-06-10' WHERE IdNetPaket = 50");
  ASSERT_FALSE(ChangeStatus("SEND", {{"IdNetPaket", "50"}}).fault);
  EXPECT_EQ(Paket(50, {"Status", "Spr"}), "P/10.06.2026");

  // A package without orders may be sent too.
  AddPaket(55, "SfOsb, IdPog, Status", "200, 3, 'V'");
  ASSERT_FALSE(ChangeStatus("SEND", {{"IdNetPaket", "55"}}).fault);
  EXPECT_EQ(Paket(55, {"Status"}), "P");
}

TEST_P(OrderEntryTest, SendRefusesAFirstPrivatisationSaleWithoutItsTransfer) {
  // This sale has Ptz 'D' for paper 12, whose SFVP Krt KRKG appears in the refusal message.
  AddOrder(102, 50, "P", "V", "SfVP, Lot, Ptz", "12, 4, 'D'");
  const std::string before = Snapshot();
  EXPECT_EQ(ChangeStatus("SEND", {{"IdNetPaket", "50"}}).fault_string,
            "Za papir KRKG ni vnešen prenos iz reg. računa !");
  EXPECT_EQ(Snapshot(), before);
  // A '+' order for the same paper and lots in the package lets the same send pass.
  AddOrder(103, 50, "+", "V", "SfVP, Lot", "12, 4");
  EXPECT_FALSE(ChangeStatus("SEND", {{"IdNetPaket", "50"}}).fault);
  EXPECT_EQ(Paket(50, {"Status"}), "P");
}

TEST_P(OrderEntryTest, SaveAddressMovesTheAccountOpeningToo) {
  AddOrder(121, 53, "O", "V", "SfVP, Lot, TxtNsl", "12, 1, 'Stara 1'");
  // SAVEADDRESS writes the new TxtNsl both to package 53 and to its account opening order 121,
  // which held 'Stara 1'.
  const TSoapReply r = ChangeStatus("SAVEADDRESS", {{"IdNetPaket", "53"}, {"TxtNsl", "Nova 2"}});
  ASSERT_FALSE(r.fault) << r.body;
  EXPECT_EQ(Paket(53, {"Status", "TxtNsl"}), "V/Nova 2");
  EXPECT_EQ(Order(121, {"Status", "TxtNsl"}), "V/Nova 2");
}

TEST_P(OrderEntryTest, ChangeOrderStatusRefusals) {
  struct Case {
    std::string status;
    std::string request;
    std::string message;
  };
  // The cases are: an unknown action; a lowercase "send", which is refused like an unknown one; an
  // empty request; a truncated packet; an unknown package id; a non-numeric package id;
  // SAVEADDRESS without TxtNsl; and SAVE with an empty SfDjv.
  const Case cases[] = {
      {"DELETE", Request({{"IdNetPaket", "50"}}), "INTERNAL ERROR !"},
      {"send", Request({{"IdNetPaket", "50"}}), "INTERNAL ERROR !"},
      {"SEND", "", "INTERNAL ERROR !"},
      {"SEND", "<DATAPACKET", "INTERNAL ERROR !"},
      {"SAVE", Request({{"IdNetPaket", "999"}}), "INTERNAL ERROR !"},
      {"SAVE", Request({{"IdNetPaket", "x"}}), "INTERNAL ERROR !"},
      {"SAVEADDRESS", Request({{"IdNetPaket", "53"}}), "Field 'TxtNsl' not found"},
      {"SAVE", Request({{"IdNetPaket", "53"}, {"SfDjv", ""}}), "Dejavnost ni izbrana !"},
  };
  const std::string before = Snapshot();
  for (const Case& c : cases) {
    const TSoapReply r =
        Call("ChangeOrderStatus", {{"AStatus", c.status}, {"AXMLDPREQUEST", c.request}});
    EXPECT_TRUE(r.fault) << c.status << " " << c.request;
    // For the truncated packet only the fault itself is checked, not its message.
    if (c.request != "<DATAPACKET") {
      EXPECT_EQ(r.fault_string, c.message) << c.status << c.request;
    }
  }
  EXPECT_EQ(Snapshot(), before);
}

// ---- DeleteOrder

TEST_P(OrderEntryTest, DeleteOrderTakesThePackageWithEveryOrderOfIt) {
  AddPaket(70, "SfOsb, IdPog, Status", "200, 3, 'V'");
  int id = 170;
  // Orders 170 to 174 cover the statuses 0, V, C, Z and S. The package and every one of them must
  // go.
  for (const std::string status : {"0", "V", "C", "Z", "S"}) AddOrder(id++, 70, "N", status);
  EXPECT_FALSE(Call("DeleteOrder", {{"AIdNetPaket", "70"}}).fault);
  EXPECT_EQ(Paket(70, {"COUNT(*)"}), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC WHERE IdNetPaket = 70"), "0");
  // Other packages keep theirs; an id that names nothing deletes nothing.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC"), "3");
  const std::string before = Snapshot();
  // Ids that name nothing, that are not numbers, or that are empty still answer without fault and
  // leave the snapshot equal.
  for (const std::string id_text : {"999", "abc", ""}) {
    EXPECT_FALSE(Call("DeleteOrder", {{"AIdNetPaket", id_text}}).fault) << id_text;
  }
  EXPECT_EQ(Snapshot(), before);
}

// ---- GetTransactionRealization

TEST_P(OrderEntryTest, RealizationListsTheTradesOfATradedOrder) {
  // Trades 1 and 2 carry IdNrc 900, which is order 132's, and are inserted with the later time
  // first. Trade 3 carries 901, which is order 133's. The golden file fixes which trades the
  // response lists and in what order.
  db_->Run(
      "INSERT INTO BRK (SfBrk, Krt, Nzv) VALUES (1, 'ILI', 'Ilirika');\n"
      "INSERT INTO PSL (IdPsl, IdNrc, Dan, Cas, Lot, GlvTcj, SfBrk) VALUES "
      "(1, 900, '2026-06-15', '10:15:00', 2, 24.5, 1), "
      "(2, 900, '2026-06-15', '09:05:00', 3, 24.75, 1), "
      "(3, 901, '2026-06-15', '11:00:00', 3, 30, 1);\n");
  const TSoapReply r =
      Call("GetTransactionRealization",
           {{"AXMLDPREQUEST", Request({{"IDNETNRC", "132"}})}, {"AXMLMPDPRESPONSE", ""}});
  ASSERT_FALSE(r.fault) << r.body;
  // This operation returns its data in the multi-packet and leaves Result() empty.
  EXPECT_EQ(r.Result(), "");
  ExpectGolden("e2e/golden/order_entry_realization.txt", r.values.at("AXMLMPDPRESPONSE"));

  // An account opening is not traded: the order alone.
  AddOrder(141, 60, "O", "R", "SfVP, Lot, IdNrc", "12, 1, 900");
  // Order 141 carries IdNrc 900, the same as 132's trades, but it is an account opening ('O'). The
  // reply therefore holds a single NETNRC packet and no trades.
  const TSoapReply opening =
      Call("GetTransactionRealization",
           {{"AXMLDPREQUEST", Request({{"IDNETNRC", "141"}})}, {"AXMLMPDPRESPONSE", ""}});
  ASSERT_FALSE(opening.fault) << opening.body;
  const TMultiPacket packets = TMultiPacket::Parse(opening.values.at("AXMLMPDPRESPONSE"));
  ASSERT_EQ(packets.Count(), 1u);
  EXPECT_EQ(packets.Entries()[0].name, "NETNRC");

  // An unknown order and an empty request both fault with the internal error.
  for (const std::string& request : {Request({{"IDNETNRC", "999"}}), std::string()}) {
    EXPECT_EQ(
        Call("GetTransactionRealization", {{"AXMLDPREQUEST", request}, {"AXMLMPDPRESPONSE", ""}})
            .fault_string,
        "INTERNAL ERROR !");
  }
}

// ---- A clerk's whole order entry, with the entry screen

// Package 5 of client 7 (contract 3) as the entry screen's fixture has it: the clerk
// enters a buy order, abandons a sell order, saves and sends the package, then changes the
// buy order by a new package and sends that one too.
class OrderEntryFlowTest : public TOrderEntryTest {};

TEST_P(OrderEntryFlowTest, EnterSaveDiscardSendAndChange) {
  // The flow runs on TOrderEntryTest's fixture. It uses that fixture's session, and Screen's
  // replies supply the ids that this fixture hard-codes elsewhere.
  const std::string ana = Ana();
  // Every step is expected to succeed. The lambda returns the reply so that later steps can read
  // ids from it.
  auto call = [&](const std::string& op, const TRequestFields& params) {
    const TSoapReply r = Branch(op, params, ana);
    EXPECT_FALSE(r.fault) << op << ": " << r.fault_string;
    return r;
  };
  // Opening the entry screen in INSERT mode creates the buy order whose id the rest of the flow
  // uses.
  const TOrderScreenReply buy = Screen(ana, {{"IdNetPaket", "5"}, {"Transakcija", "N"}});
  ASSERT_FALSE(buy.reply.fault) << buy.reply.fault_string;
  EXPECT_EQ(buy.mode, "INSERT");
  const std::string order = buy.Response("IdNetNrc");
  call("SaveTransaction", {{"AXMLDPREQUEST", Request({{"IdNetNrc", order},
                                                      {"TRANSAKCIJA", "N"},
                                                      {"SF", "SAVE"},
                                                      {"SfVp", "12"},
                                                      {"Lot", "4"},
                                                      {"SfNrcTcj", "L"},
                                                      {"GlvTcj", "26"},
                                                      {"SfNrcTrm", "O"}})}});
  EXPECT_EQ(Value("SELECT Status FROM NETNRC WHERE IdNetNrc = " + order), "V");

  // The clerk opens a sell order and leaves the screen without saving it.
  const TOrderScreenReply sell = Screen(ana, {{"IdNetPaket", "5"}, {"Transakcija", "P"}});
  ASSERT_FALSE(sell.reply.fault) << sell.reply.fault_string;
  const std::string abandoned = sell.Response("IdNetNrc");
  // The abandoned sell order is removed even with OnlyByStat_0 true. In
  // DeleteTransactionRemovesOnlyWhatItMay that happens to the status '0' order but not to the
  // entered one.
  call("DeleteTransaction", {{"AIdNetNrc", abandoned}, {"OnlyByStat_0", "true"}});
  EXPECT_EQ(Value("SELECT COUNT(*) FROM NETNRC WHERE IdNetNrc = " + abandoned), "0");

  call("ChangeOrderStatus",
       {{"AStatus", "SAVE"}, {"AXMLDPREQUEST", Request({{"IdNetPaket", "5"}})}});
  call("ChangeOrderStatus",
       {{"AStatus", "SEND"}, {"AXMLDPREQUEST", Request({{"IdNetPaket", "5"}})}});
  EXPECT_EQ(Value("SELECT Status FROM NETPAKET WHERE IdNetPaket = 5"), "P");
  EXPECT_EQ(Value("SELECT SumNrc FROM NETPAKET WHERE IdNetPaket = 5"), "4");

  // Headquarters confirmed the order; the clerk changes it by a new package.
  db_->Run("UPDATE NETNRC SET Status = 'P' WHERE IdNetNrc = " + order);
  const TSoapReply storno =
      call("StornoTransaction",
           {{"AXMLDPREQUEST", Request({{"SF", "STORNOCHANGE"}, {"IDNETNRC", order}})},
            {"AXMLMPDPRESPONSE", ""}});
  TMemTable response =
      LoadPacket(TMultiPacket::Parse(storno.values.at("AXMLMPDPRESPONSE")).Packet("RESPONSE"));
  response.First();
  const std::string paket = response.FieldByName("IDNETPAKET").AsString();
  EXPECT_EQ(response.FieldByName("SFOSB").AsString(), "7");
  // The changed order is the one copied from `order` (IdNetNrcGen) into the new package. The
  // assertion stops the flow if the change made no such row.
  const std::string changed = Value("SELECT IdNetNrc FROM NETNRC WHERE IdNetNrcGen = " + order +
                                    " AND IdNetPaket = " + paket);
  ASSERT_NE(changed, "");

  // The new package opens for editing; the changed order is saved with new lots and sent.
  const TOrderScreenReply edit =
      Screen(ana, {{"IdNetPaket", paket}, {"IdNetNrc", changed}, {"Transakcija", "N"}});
  ASSERT_FALSE(edit.reply.fault) << edit.reply.fault_string;
  EXPECT_EQ(edit.mode, "EDIT");
  call("SaveTransaction", {{"AXMLDPREQUEST", Request({{"IdNetNrc", changed},
                                                      {"TRANSAKCIJA", "N"},
                                                      {"SF", "SAVE"},
                                                      {"SfVp", "12"},
                                                      {"Lot", "6"},
                                                      {"SfNrcTcj", "L"},
                                                      {"GlvTcj", "26"},
                                                      {"SfNrcTrm", "O"}})}});
  call("ChangeOrderStatus",
       {{"AStatus", "SEND"}, {"AXMLDPREQUEST", Request({{"IdNetPaket", paket}})}});
  EXPECT_EQ(Value("SELECT Status FROM NETPAKET WHERE IdNetPaket = " + paket), "P");
  EXPECT_EQ(Value("SELECT Lot FROM NETNRC WHERE IdNetNrc = " + changed), "6");
  // After the change, the original order carries SfSnr 'C', as in
  // ChangeOpensANewPackageWithTheChangedOrder.
  EXPECT_EQ(Value("SELECT SfSnr FROM NETNRC WHERE IdNetNrc = " + order), "C");
}

// ---- Debug log

TEST_P(OrderEntryTest, TheRealizationLogsNoRequestLineAndTheSaveDoes) {
  // WithoutTimes strips the timestamps so the lines compare exactly. The START lines carry an
  // empty USR, and only the save writes the "SOAP Request received" line.
  const std::string lines = WithoutTimes(DebugLogOf([&] {
    Save(kBuy);
    Call("GetTransactionRealization",
         {{"AXMLDPREQUEST", Request({{"IDNETNRC", "101"}})}, {"AXMLMPDPRESPONSE", ""}});
  }));
  EXPECT_EQ(lines,
            "USR=: TZORPoslovalnica.SaveTransaction: START\r\n"
            "USR=ana: TZORPoslovalnica.SaveTransaction: SOAP Request received\r\n"
            "USR=ana: TZORPoslovalnica.SaveTransaction: END\r\n"
            "USR=: TZORPoslovalnica.GetTransactionRealization: START\r\n"
            "USR=ana: TZORPoslovalnica.GetTransactionRealization: END\r\n");
}

// ---- A failure late in an operation

class OrderEntryRollbackTest : public OrderEntryTest {
 protected:
  // The fixture first runs the full seeding and login of OrderEntryTest.
  void SetUp() override {
    OrderEntryTest::SetUp();
    if (IsSkipped()) return;
    // The server is restarted on a factory built from the same database and faults_. The login
    // that follows gives a cookie for this server.
    StartServer(10, FaultyFactory(*db_, faults_));
    cookie_ = LogIn("ana", "Ana2026!");
  }
  // The pointer is shared, so FailStatements and Clear from the test body reach the factory's
  // connections.
  std::shared_ptr<TFaultPlan> faults_ = std::make_shared<TFaultPlan>();
};

// Package 70 and its entered order 170 give DeleteOrder a package whose deletion must fail at its
// orders.
TEST_P(OrderEntryRollbackTest, AFailedStepLeavesNoRowChanged) {
  AddPaket(70, "SfOsb, IdPog, Status", "200, 3, 'V'");
  AddOrder(170, 70, "N", "V");
  struct Case {
    const char* name;
    std::string op;
    TFields params;
    const char* failing;  // the statement that fails, after others have written
  };
  // Each case names a statement that runs after the operation has already written. Examples are
  // the package summary after an order is saved, and the orders after their package is deleted.
  const Case cases[] = {
      {"save: the package summary",
       "SaveTransaction",
       {{"AXMLDPREQUEST", Request(kBuy)}},
       "UPDATE NETPAKET"},
      {"send: the package after the client's consent",
       "ChangeOrderStatus",
       {{"AStatus", "SEND"}, {"AXMLDPREQUEST", Request({{"IdNetPaket", "60"}, {"SfSgs", "U"}})}},
       "UPDATE NETPAKET"},
      {"change: the new package's summary",
       "StornoTransaction",
       {{"AXMLDPREQUEST", Request({{"SF", "STORNOCHANGE"}, {"IDNETNRC", "132"}})},
        {"AXMLMPDPRESPONSE", ""}},
       "UPDATE NETPAKET"},
      {"delete: the orders after the package",
       "DeleteOrder",
       {{"AIdNetPaket", "70"}},
       "DELETE FROM NETNRC"},
      {"discard: the package summary",
       "DeleteTransaction",
       {{"AIdNetNrc", "101"}, {"OnlyByStat_0", "true"}},
       "UPDATE NETPAKET"},
  };
  for (const Case& c : cases) {
    // The snapshot is taken per case, so each case is checked against the state it found.
    const std::string before = Snapshot();
    // The failure is armed just for this call. Stderr is captured around the call to keep the
    // failing operation's output out of the test log.
    faults_->FailStatements(c.failing);
    ::testing::internal::CaptureStderr();
    const TSoapReply r = Call(c.op, c.params);
    ::testing::internal::GetCapturedStderr();
    // The plan is cleared before the checks, so Snapshot and the next case run without injected
    // failures.
    faults_->Clear();
    // The database's failure, reported under an incident number, not a refusal.
    EXPECT_NE(r.fault_string.find("Številka napake"), std::string::npos)
        << c.name << ": " << r.fault_string;
    // Even though other statements of the operation ran before the failing one, the snapshot must
    // match.
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
}

// Each suite runs once on SQLite and once on PostgreSQL, and DriverTestName names each instance by
// its driver.
INSTANTIATE_TEST_SUITE_P(Drivers, OrderEntryTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);
INSTANTIATE_TEST_SUITE_P(Drivers, OrderEntryFlowTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);
INSTANTIATE_TEST_SUITE_P(Drivers, OrderEntryRollbackTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
