// The tables that grow with the business, and how a database's plan of a statement shows
// that it reads one of them whole: the plan check of the statements the server runs
// (plan_guard/statement_plan_guard_test.cc).
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "db/database.h"
#include "db/sql_params.h"

namespace zoras {

// The tables that grow with the business (orders, persons, contracts, events, prices, the
// register): a statement must reach their rows through a key or an index, not by reading
// the whole table.
inline constexpr std::string_view kLargeTables[] = {"ACT",
                                                    "DOG",
                                                    "GRPUSR",
                                                    "INX",
                                                    "KATOSB",
                                                    "KOMITENT",
                                                    "KPN",
                                                    "KTC",
                                                    "NETNRC",
                                                    "NETPAKET",
                                                    "NETPOO",
                                                    "NETPT",
                                                    "NETPTUPR",
                                                    "NETPTUPRDNS",
                                                    "NETPTVP",
                                                    "NETRCN",
                                                    "NRC",
                                                    "OBCANI",
                                                    "OSB",
                                                    "OSB_ODGOVORI",
                                                    "OSB_VPRASALNIK",
                                                    "OSB_VPRASALNIK_REZULTAT",
                                                    "OSB_VPRASANJE",
                                                    "PODJETJA",
                                                    "POG",
                                                    "POGBON",
                                                    "POO",
                                                    "POS",
                                                    "PSL",
                                                    "SES",
                                                    "PT",
                                                    "PTUPR",
                                                    "PTUPRDNS",
                                                    "PTVP",
                                                    "RCN",
                                                    "TCN",
                                                    "TRN",
                                                    "VLN",
                                                    "VPKRO",
                                                    "VPSHST"};

inline bool IsLargeTable(std::string_view name) {
  for (std::string_view t : kLargeTables)
    if (EqualsIgnoreCase(t, name)) return true;
  return false;
}

// Statements whose nature is to read a large table whole: their text leaves nothing to
// search that table by. Each is known by a piece of its text that no other statement has,
// with the table it may read whole. None today: the price lists (TTCNBODM::GetPriceList and
// GetPriceListV2), which once read every price of the day's markets, now seek each listed
// security's last price day through the indexes of TCN.
struct TWholeTableStatement {
  std::string_view text;   // a piece of the statement's text
  std::string_view table;  // the large table it may read whole, upper case
};
inline const std::vector<TWholeTableStatement> kWholeTableStatements = {};

// True when `sql` is one of kWholeTableStatements and `table` the one it may read whole.
inline bool MayReadWhole(std::string_view sql, std::string_view table) {
  for (const TWholeTableStatement& w : kWholeTableStatements)
    if (EqualsIgnoreCase(w.table, table) && sql.find(w.text) != std::string_view::npos) return true;
  return false;
}

// A statement that returns rows: a SELECT, perhaps behind parentheses.
inline bool ReturnsRows(std::string_view sql) {
  for (const TSqlToken& t : LexSql(sql)) {
    if (!IsSignificant(t) || t.text == "(") continue;
    return IsWord(t, "SELECT") || IsWord(t, "WITH");
  }
  return false;
}

// A statement whose whole condition is "WHERE 1 = 0": the table component's question for a
// table's columns (db/table.cc), which reads no row. SQLite's plan still lists the scan that
// it never starts.
inline bool FindsNoRow(std::string_view sql) {
  std::vector<std::string_view> tail;
  for (const TSqlToken& t : LexSql(sql))
    if (IsSignificant(t) && t.text != ";") tail.push_back(t.text);
  if (tail.size() < 4) return false;
  const size_t n = tail.size();
  return EqualsIgnoreCase(tail[n - 4], "WHERE") && tail[n - 3] == "1" && tail[n - 2] == "=" &&
         tail[n - 1] == "0";
}

// The large table each name of a statement's FROM lists stands for: "POG P" makes P (and
// POG) stand for POG. Upper-case names.
inline std::map<std::string, std::string> LargeTableNames(std::string_view sql) {
  std::vector<TSqlToken> sig;
  for (const TSqlToken& t : LexSql(sql))
    if (IsSignificant(t)) sig.push_back(t);
  std::map<std::string, std::string> names;
  for (size_t i = 0; i < sig.size(); ++i) {
    if (sig[i].kind != TSqlTokenKind::kWord || !IsLargeTable(sig[i].text)) continue;
    if (i > 0 && sig[i - 1].text == ".") continue;  // a column qualified by a table name
    const std::string table = AsciiUpper(sig[i].text);
    names[table] = table;
    size_t k = i + 1;
    if (k < sig.size() && IsWord(sig[k], "AS")) ++k;
    if (k < sig.size() && sig[k].kind == TSqlTokenKind::kWord) {
      static constexpr std::string_view kNotAlias[] = {
          "WHERE", "JOIN", "LEFT",   "RIGHT", "INNER", "OUTER",  "ON",   "GROUP", "ORDER",
          "UNION", "SET",  "VALUES", "AND",   "OR",    "HAVING", "FULL", "CROSS"};
      bool alias = true;
      for (std::string_view w : kNotAlias) alias = alias && !IsWord(sig[k], w);
      if (alias) names[AsciiUpper(sig[k].text)] = table;
    }
  }
  return names;
}

// One read of a large table whole in a statement's plan.
struct TWholeTableRead {
  std::string table;      // upper case
  std::string plan_line;  // as the database wrote it
};

// SQLite's plan of `sql` on `connection` (a SQLite one): every SCAN of a large table (a
// derived table of the same name, which the plan shows as a CO-ROUTINE or MATERIALIZE, is
// not one; nor is the scan of a statement that FindsNoRow). Throws the database's error when the
// statement does not plan.
inline std::vector<TWholeTableRead> SqliteWholeTableReads(TDbConnection& connection,
                                                          std::string_view sql,
                                                          const TSqlParams& params) {
  if (FindsNoRow(sql)) return {};
  const std::map<std::string, std::string> tables = LargeTableNames(sql);
  TMemTable plan = connection.Query("EXPLAIN QUERY PLAN " + std::string(sql), params);
  std::set<std::string> derived;
  std::vector<TWholeTableRead> reads;
  for (plan.First(); !plan.Eof(); plan.Next()) {
    const std::string detail = plan.FieldByName("detail").AsString();
    for (std::string_view lead : {"CO-ROUTINE ", "MATERIALIZE "})
      if (detail.starts_with(lead)) derived.insert(AsciiUpper(detail.substr(lead.size())));
    if (!detail.starts_with("SCAN ")) continue;
    const std::string name = AsciiUpper(detail.substr(5, detail.find(' ', 5) - 5));
    const auto table = tables.find(name);
    if (table != tables.end() && derived.count(name) == 0) reads.push_back({table->second, detail});
  }
  return reads;
}

// PostgreSQL's plan of `sql` on `connection` (a PostgreSQL one, with enable_seqscan off, so
// that the plan takes an index wherever one serves even on a table of a few rows): every
// Seq Scan of a large table, and every index scan of one without an index condition (the
// whole index read, for its order). Throws the database's error when the statement does
// not plan.
inline std::vector<TWholeTableRead> PostgresWholeTableReads(TDbConnection& connection,
                                                            std::string_view sql,
                                                            const TSqlParams& params) {
  TMemTable plan = connection.Query("EXPLAIN " + std::string(sql), params);
  std::vector<std::string> lines;
  for (plan.First(); !plan.Eof(); plan.Next()) lines.push_back(plan.Field(0).AsString());
  auto trimmed = [](std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    return line;
  };
  // A child node's line starts with an arrow.
  auto is_child = [&](std::string_view line) { return trimmed(line).starts_with("->"); };
  // A node's own text, without the indentation and the arrow of a child node.
  auto node_text = [&](std::string_view line) {
    line = trimmed(line);
    if (line.starts_with("->")) line.remove_prefix(2);
    return trimmed(line);
  };
  // The relation after "<lead>... on ", upper case; empty when the line has none.
  auto relation = [](std::string_view text, std::string_view after) {
    const size_t at = text.find(after);
    if (at == std::string_view::npos) return std::string();
    const std::string_view rest = text.substr(at + after.size());
    return AsciiUpper(rest.substr(0, rest.find(' ')));
  };
  std::vector<TWholeTableRead> reads;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = node_text(lines[i]);
    if (const std::string table = relation(text, "Seq Scan on "); IsLargeTable(table)) {
      reads.push_back({table, lines[i]});
      continue;
    }
    if (!text.starts_with("Index Scan") && !text.starts_with("Index Only Scan")) continue;
    const std::string table = relation(text, " on ");
    if (!IsLargeTable(table)) continue;
    // The node's details follow it up to the next node or sub-plan.
    bool condition = false;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const std::string_view detail = node_text(lines[j]);
      if (is_child(lines[j]) || detail.starts_with("SubPlan") || detail.starts_with("InitPlan"))
        break;
      condition = condition || detail.starts_with("Index Cond:");
    }
    if (!condition) reads.push_back({table, lines[i] + " (no Index Cond)"});
  }
  return reads;
}

}  // namespace zoras
