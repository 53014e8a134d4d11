/*
 * Reads the reference tables. Each module has one keyed filter for single-row lookups and builds a
 * separate query for its list packet. Every list statement is assembled from fixed SQL fragments.
 * Caller text reaches the statement only as bound parameters or, for ordering, as column names
 * that OrderClause rebuilds from a fixed list. The broker and execution packets add a calculated
 * lookup column, filled row by row by a second module opened on the same connection. OpenPacket
 * opens each query and returns its rows, or "" when there are none.
 */
#include "settings/codelists.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/utf8.h"
#include "db/query.h"
#include "db/sql_text.h"
#include "packet/packet_writer.h"
#include "settings/euro.h"

namespace zoras {
namespace {

constexpr std::string_view kCodeList = "SELECT * FROM SIF\nWHERE SSF = :SSF";
constexpr std::string_view kBankList = "SELECT * FROM BNT ";
constexpr std::string_view kActiveBanks = " WHERE AKT = 'D'";
constexpr std::string_view kBankOrder = "ORDER BY NZV, SfBnt";
constexpr std::string_view kBroker = "SELECT * FROM BRK WHERE SfBrk = :SFBRK";
constexpr std::string_view kCurrencyList = "SELECT * FROM VLT";
constexpr std::string_view kActiveCurrencies = "WHERE AKT = 'D'";
constexpr std::string_view kExecutions =
    "SELECT  PSL.*\nFROM PSL\nWHERE IdNrc = :IDNRC\nORDER BY Dan, Cas, IdPsl";

// The columns a list may be ordered by, spelled as the statements spell them.
constexpr std::string_view kSifColumns[] = {"SSF", "SIF", "KRT", "NZV", "AKT", "IDBNK"};
constexpr std::string_view kVltColumns[] = {"SFVLT", "SFBIS", "SFKDD", "KRT", "NZV",     "STV",
                                            "ST",    "AKT",   "IDBNK", "DEC", "KNVORDER"};

// The code list that names the kinds of broker (BRK.SfDel).
constexpr std::string_view kBrokerKinds = "DEL";

// "ORDER BY" and the caller's order rebuilt from the table's own column names, so that
// no text of the caller reaches the statement; `key` is added last when missing, so rows
// with equal values come in the same order on every database. Throws EZoras "Neveljaven
// vrstni red: <order>" for anything but columns of `columns`, each with an optional ASC or
// DESC.
std::string OrderClause(std::string_view order, std::span<const std::string_view> columns,
                        std::string_view key) {
  // A blank order sorts by the key alone; for example, CodeListPacket with an empty order gives
  // "ORDER BY SIF".
  if (IsBlankText(order)) return "ORDER BY " + std::string(key);
  // Parses the caller's list against the allowed columns, so a bad order throws here, before any
  // query is built.
  std::vector<TOrderItem> items = ParseOrderList(order, columns);
  // The key column is matched ignoring letter case. When it is absent, it is appended last, so an
  // order of "NZV" becomes NZV followed by SIF.
  if (std::none_of(items.begin(), items.end(),
                   [&](const TOrderItem& item) { return EqualsIgnoreCase(item.column, key); }))
    items.push_back({std::string(key), false});
  return "ORDER BY " + OrderListText(items);
}

// Opens `query` and gives its rows as a packet, or "" when it found none.
std::string OpenPacket(TFQuery& query) {
  query.Open();
  return TBODM::PacketOrEmpty(query);
}

}  // namespace

TSIFBODM::TSIFBODM() = default;

bool TSIFBODM::FindCode(std::string_view list, std::string_view code) {
  // The values are given list first, then code, matching the filter's key "SSF;SIF".
  return tblSIF.FindByKey({TValue::Text(std::string(list)), TValue::Text(std::string(code))});
}

std::string TSIFBODM::Nzv() const { return tblSIF.FieldByName("NZV").AsString(); }

std::string TSIFBODM::Krt() const { return tblSIF.FieldByName("KRT").AsString(); }

std::string TSIFBODM::CodeListPacket(std::string_view list, std::string_view codes,
                                     std::string_view order) {
  // Built before the query, so an invalid order throws before any SQL is assembled.
  const std::string order_clause = OrderClause(order, kSifColumns, "SIF");
  TFQuery query(this, "qSIFList");
  query.SQL().Add(kCodeList);
  // Each code is bound once: the same rows as the codes written out as literals.
  std::vector<std::string> code_values;
  // Walks the text one UTF-8 character at a time, so a multi-byte character counts as one code.
  // Repeated codes are bound only once; for example, "AAB" binds A and B.
  for (size_t i = 0; i < codes.size();) {
    std::string code = CutUtf8(codes.substr(i), 1);
    i += code.size();
    if (std::find(code_values.begin(), code_values.end(), code) == code_values.end())
      code_values.push_back(std::move(code));
  }
  if (!code_values.empty()) {
    // Placeholders are numbered from 1, so two codes give "AND SIF IN (:SIF1, :SIF2)". With no
    // codes this filter is left out and every row of the list is returned.
    std::string in = "AND SIF IN (";
    for (size_t i = 0; i < code_values.size(); ++i)
      in += (i > 0 ? ", :SIF" : ":SIF") + std::to_string(i + 1);
    query.SQL().Add(in + ")");
  }
  // Appended after the optional IN filter, so the ORDER BY always comes last in the statement.
  query.SQL().Add(order_clause);
  query.ParamByName("SSF").AsString(list);
  for (size_t i = 0; i < code_values.size(); ++i)
    query.ParamByName("SIF" + std::to_string(i + 1)).AsString(code_values[i]);
  return OpenPacket(query);
}

TBNTBODM::TBNTBODM() = default;

bool TBNTBODM::FindBank(int64_t bank) { return tblBNT.FindByKey({TValue::Integer(bank)}); }

TFieldView TBNTBODM::BankField(std::string_view column) const { return tblBNT.FieldByName(column); }

std::string TBNTBODM::BankListPacket(bool active_only) {
  TFQuery query(this, "qBNTList");
  query.SQL().Add(kBankList);
  // Added before the order clause so the filter stays in the WHERE position.
  if (active_only) query.SQL().Add(kActiveBanks);
  query.SQL().Add(kBankOrder);
  return OpenPacket(query);
}

TBRKBODM::TBRKBODM() = default;

bool TBRKBODM::FindBroker(int64_t broker) { return tblBRK.FindByKey({TValue::Integer(broker)}); }

TFieldView TBRKBODM::BrokerField(std::string_view column) const {
  return tblBRK.FieldByName(column);
}

std::string TBRKBODM::BrokerPacket(int64_t broker) {
  TFQuery query(this, "qBRK");
  query.SQL().SetText(kBroker);
  query.ParamByName("SFBRK").AsInteger(broker);
  // SFDELLKP is not a column of BRK. It is a calculated field that OnCalcFields fills for each row
  // as the query opens.
  query.DeclareField(TFieldDecl::Calculated("SFDELLKP", TFieldType::kString, 80));
  // The code-list module is opened on this module's connection.
  auto codes = CreateOnConnection<TSIFBODM>(RequireConnection());
  // Captures `codes` by reference. This holds because the query is opened and packed before this
  // function returns and `codes` is destroyed.
  query.OnCalcFields = [&codes](TSqlDataSet& row) {
    const TField kind = row.FieldByName("SfDel");
    // A null SfDel, or a code missing from DEL, leaves SFDELLKP unset.
    if (!kind.IsNull() && codes->FindCode(kBrokerKinds, kind.AsString()))
      row.FieldByName("SFDELLKP").SetString(codes->Nzv());
  };
  return OpenPacket(query);
}

TVLTBODM::TVLTBODM() = default;

bool TVLTBODM::FindCurrency(std::string_view code) {
  return tblVLT.FindByKey({TValue::Text(std::string(code))});
}

TFieldView TVLTBODM::CurrencyField(std::string_view column) const {
  return tblVLT.FieldByName(column);
}

std::string TVLTBODM::CurrencyListPacket(std::string_view order, bool active_only) {
  const std::string order_clause = OrderClause(order, kVltColumns, "SFVLT");
  TFQuery query(this, "qVLTList");
  query.SQL().Add(kCurrencyList);
  if (active_only) query.SQL().Add(kActiveCurrencies);
  query.SQL().Add(order_clause);
  return OpenPacket(query);
}

std::string TVLTBODM::HomeCurrencyCode(TDateTime date) { return zoras::HomeCurrencyCode(date); }

std::string TVLTBODM::HomeCurrencyLabel(TDateTime date) { return zoras::HomeCurrencyLabel(date); }

TPSLBODM::TPSLBODM() = default;

std::string TPSLBODM::ExecutionsPacket(int64_t order_key) {
  // A key of 0 returns the empty result at once, without touching the database.
  if (order_key == 0) return {};
  TFQuery query(this, "qPSL");
  query.SQL().SetText(kExecutions);
  query.ParamByName("IDNRC").AsInteger(order_key);
  query.DeclareField(TFieldDecl::Calculated("SfBrkLKP", TFieldType::kString, 80));
  // The broker module is opened on this module's connection. The lambda below captures it by
  // reference, which is valid for the same reason as in BrokerPacket.
  auto brokers = CreateOnConnection<TBRKBODM>(RequireConnection());
  query.OnCalcFields = [&brokers](TSqlDataSet& row) {
    const TField broker = row.FieldByName("SfBrk");
    // A null SfBrk, or a broker that does not exist, leaves SfBrkLKP unset.
    if (!broker.IsNull() && brokers->FindBroker(broker.AsInteger()))
      row.FieldByName("SfBrkLKP").SetString(brokers->BrokerField("Nzv").AsString());
  };
  return OpenPacket(query);
}

}  // namespace zoras
