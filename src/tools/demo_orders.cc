/*
 * Gives each package that has a contract two or three orders in NETNRC, then rewrites the
 * package's summary and finally stores the last keys and order numbers used in GENID. Securities
 * are read first, up to three, and orders take them in turn. The package's place n in the list
 * sets the lots, prices, whether a transfer is added and which security is used, while the NETNRC
 * key and the per-unit numbers run on across all packages. An order's status follows its package's
 * status.
 */
#include "tools/demo_orders.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"

namespace zoras {
namespace {

// Only packages with a contract get orders; the outer join keeps packages without an org, whose
// Krt is then null, and their orders get no number.
constexpr std::string_view kPackagesSql =
    "SELECT N.IdNetPaket, N.Vneseno, N.Status, N.IdPog, O.Krt FROM NETPAKET N\n"
    "LEFT OUTER JOIN ORG O ON O.SfOrg = N.SfOrg\n"
    "WHERE N.IdPog IS NOT NULL AND N.IdPog > 0 ORDER BY N.IdNetPaket";
// Key order makes the first three securities the same on every run.
constexpr std::string_view kSecuritiesSql = "SELECT SfVP FROM SFVP ORDER BY SfVP";
constexpr std::string_view kInsertOrderSql =
    "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, Opomba, SfVP, Lot, "
    "GlvTcj, Dan, SfNrcTcj, SfNrcTrm, SfNrcPgj, OpombaC, StNrcInt, SfSnr)\n"
    "VALUES (:IdNetNrc, :IdNetPaket, :Vneseno, :Transakcija, :Status, :Opomba, :SfVP, :Lot, "
    ":GlvTcj, :Dan, :SfNrcTcj, :SfNrcTrm, :SfNrcPgj, :OpombaC, :StNrcInt, :SfSnr)";
// Opis lists the groups of the counted orders, SumNrc counts them and SumRefNrc counts the refused
// ones among them.
constexpr std::string_view kSummarySql =
    "UPDATE NETPAKET SET Opis = :Opis, SumNrc = :SumNrc, SumRefNrc = :SumRefNrc\n"
    "WHERE IdNetPaket = :IdNetPaket";
constexpr std::string_view kSetGeneratorSql = "INSERT INTO GENID (GENNAME, ID) VALUES (:N, :ID)";
// Stored as the client note (OpombaC) of refused orders only.
constexpr std::string_view kRefusalNote = "Ni kritja na računu.";

// The status of an order of a package in `package_status`; `refused` for the closed
// packages' second order.
std::string_view OrderStatus(std::string_view package_status, bool refused) {
  // Status 0 keeps orders at 0, V or P gives V, O gives P, and any other status gives R, or Z for
  // the second order.
  if (package_status == "0") return "0";
  if (package_status == "V" || package_status == "P") return "V";
  if (package_status == "O") return "P";
  return refused ? "Z" : "R";
}

// Empty text becomes null, so a missing price type, term, note or number stays null rather than an
// empty string.
TValue Text(std::string_view text) {
  return text.empty() ? TValue() : TValue::Text(std::string(text));
}

}  // namespace

void InsertDemoOrders(TDbConnection& db, TDateTime today) {
  std::vector<TValue> securities;
  TMemTable sfvp = db.Query(kSecuritiesSql, {});
  for (sfvp.First(); !sfvp.Eof() && securities.size() < 3; sfvp.Next()) {
    securities.push_back(sfvp.FieldByName("SfVP").Value());
  }
  // With no security no order can name one, so nothing is written, not even the summaries.
  if (securities.empty()) return;
  TMemTable packages = db.Query(kPackagesSql, {});
  const std::string year = std::to_string(today.Decode().year);
  int64_t id = 0;
  int64_t n = 0;
  std::map<std::string, int64_t> numbers;  // generator name -> last number
  // n counts every package, including those whose orders get no number.
  for (packages.First(); !packages.Eof(); packages.Next(), ++n) {
    const TValue paket = packages.FieldByName("IdNetPaket").Value();
    const TValue entered = packages.FieldByName("Vneseno").Value();
    const std::string package_status = packages.FieldByName("Status").AsString();
    const std::string unit =
        packages.FieldByName("Krt").IsNull() ? "" : packages.FieldByName("Krt").AsString();
    struct TOrder {
      std::string_view kind;
      const TMessage& group;
      double lot;
      double price;
    };
    // Package n, counted from 0, buys 10+n lots at 25.5+n and sells 5+n at 31+n; package 2 buys 12
    // at 27.5 and sells 7 at 33.0.
    std::vector<TOrder> orders = {{"N", msg::ecTextGrpNakupVP, 10.0 + n, 25.5 + n},
                                  {"P", msg::ecTextGrpProdajaVP, 5.0 + n, 31.0 + n}};
    // Packages with an even index also get a transfer of 100+n lots with price 0, which leaves
    // GlvTcj, price type and term null.
    if (n % 2 == 0) orders.push_back({"+", msg::ecTextGrpPrenosVP, 100.0 + n, 0});
    std::string description;
    int64_t count = 0;
    int64_t refused = 0;
    for (size_t i = 0; i < orders.size(); ++i) {
      const TOrder& o = orders[i];
      // Only the sell order, at index 1, can be refused.
      const std::string_view status = OrderStatus(package_status, i == 1);
      std::string number;
      // New orders, transfers and packages without a unit get no number; buys and sells count
      // separately per unit, so unit U's second numbered buy uses OEN-U.StNrcInt and gets
      // U-<year>/2.
      if (status != "0" && o.kind != "+" && !unit.empty()) {
        const std::string generator = (o.kind == "N" ? "OEN-" : "OEP-") + unit + ".StNrcInt";
        number = unit + "-" + year + "/" + std::to_string(++numbers[generator]);
      }
      const bool priced = o.price > 0;
      db.Execute(
          kInsertOrderSql,
          {{"IdNetNrc", TValue::Integer(++id)},
           {"IdNetPaket", paket},
           {"Vneseno", entered},
           {"Transakcija", Text(o.kind)},
           {"Status", Text(status)},
           {"Opomba", TValue()},
           {"SfVP", securities[(n + i) % securities.size()]},
           {"Lot", TValue::Float(o.lot)},
           {"GlvTcj", priced ? TValue::Float(o.price) : TValue()},
           {"Dan", entered.IsNull() ? TValue() : TValue::Date(entered.AsDateTime().DatePart())},
           {"SfNrcTcj", Text(o.kind == "+" ? ""
                             : priced      ? "L"
                                           : "T")},
           {"SfNrcTrm", Text(o.kind == "+" ? "" : "O")},
           {"SfNrcPgj", TValue()},
           {"OpombaC", Text(status == "Z" ? kRefusalNote : "")},
           {"StNrcInt", Text(number)},
           {"SfSnr", Text("O")}});
      // The summary counts what headquarters see: every status but new.
      if (status == "0") continue;
      // Orders of a new package are skipped above, so such a package ends with a null Opis and
      // both counts at 0.
      if (count > 0) description += ",";
      description += Msg(o.group);
      ++count;
      if (status == "Z") ++refused;
    }
    db.Execute(kSummarySql, {{"Opis", Text(description)},
                             {"SumNrc", TValue::Integer(count)},
                             {"SumRefNrc", TValue::Integer(refused)},
                             {"IdNetPaket", paket}});
  }
  // id is the last NETNRC key used, and its generator is written only when an order went in.
  if (id > 0) {
    db.Execute(kSetGeneratorSql, {{"N", Text("NETNRC.IDNETNRC")}, {"ID", TValue::Integer(id)}});
  }
  // Each generator's last value equals the count of numbers it issued here.
  for (const auto& [generator, last] : numbers) {
    db.Execute(kSetGeneratorSql, {{"N", Text(generator)}, {"ID", TValue::Integer(last)}});
  }
}

}  // namespace zoras
