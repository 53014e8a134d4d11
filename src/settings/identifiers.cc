/*
 * Draws new keys either from database sequences or by incrementing a counter in place and reading
 * it back. Each counter attempt runs in RunInTransaction under a savepoint, which is kept only
 * when the draw succeeded. An EZoras failure is retried, up to kIdUpdateAttempts times, before one
 * final error is thrown. Names that are written into statement text pass CheckPlainSqlName first,
 * while the generator name is bound as a parameter instead.
 */
#include "settings/identifiers.h"

#include <exception>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/errors.h"
#include "base/messages.h"
#include "db/database.h"
#include "db/transaction.h"
#include "packet/value.h"

namespace zoras {
namespace {

void CheckPlainSqlName(std::string_view name) {
  if (!IsPlainSqlName(name)) throw EZoras(Msg(msg::ecInvalidSqlName, {"TIDBODM", name}));
}

// The class name the sequence message reports for a failure.
std::string ErrorClassName(const std::exception& e) {
  // A remotable error reports its own class name. Any other error gets the first matching known
  // type in the order checked here, with "Exception" as the fallback.
  if (const auto* remotable = dynamic_cast<const ERemotableException*>(&e))
    return remotable->ClassName();
  if (dynamic_cast<const EDatabaseError*>(&e) != nullptr) return "EDatabaseError";
  if (dynamic_cast<const EZoras*>(&e) != nullptr) return "EZoras";
  return "Exception";
}

}  // namespace

int64_t TIDBODM::NextId(std::string_view key) {
  // These two names skip the ID table and draw from sequences instead.
  if (EqualsIgnoreCase(key, "IdAct")) return NextSequenceValue("ACT", "IDACT");
  if (EqualsIgnoreCase(key, "KATOSBID")) return NextSequenceValue("KATOSB", "KATOSBID");
  // The key becomes a column name in the statement text, so it is checked before use.
  CheckPlainSqlName(key);
  const std::string k(key);
  TDbConnection& db = RequireConnection().dbZor();
  for (int attempt = 0; attempt < kIdUpdateAttempts; ++attempt) {
    try {
      std::optional<int64_t> drawn;
      RunInTransaction(db, [&] {
        TSavepoint scope(db, "zoras_counter");
        qID.SQL().SetText("UPDATE ID SET " + k + " = COALESCE(" + k + ", 0) + 1 WHERE Id = 1");
        // When no row has Id = 1, the savepoint is not kept and drawn stays empty. The loop then
        // stops without retrying and falls through to the final error.
        if (qID.ExecSQL() != 1) return;  // no counter row
        qID.SQL().SetText("SELECT " + k + " FROM ID WHERE Id = 1");
        qID.Open();
        drawn = qID.DataSet().Field(0).AsInteger();
        qID.Close();
        // Reached only after the read succeeded, so a failure in the read rolls the increment back
        // to the savepoint.
        scope.Keep();
      });
      if (!drawn) break;
      return *drawn;
    } catch (const EZoras&) {
      // A failed attempt is never reported by itself.
    }
  }
  throw EZoras(Msg(msg::ecWarningIDWriteNotSucc, {key}));
}

int64_t TIDBODM::NextSequenceValue(std::string_view table, std::string_view column) {
  std::string base;
  // Joins the non-empty parts; for example, ("ACT", "IDACT") gives ACT_IDACT, and the statement
  // then names ACT_IDACT_SEQ.
  if (table.empty()) {
    base = column;
  } else if (column.empty()) {
    base = table;
  } else {
    base = std::string(table) + "_" + std::string(column);
  }
  CheckPlainSqlName(base);
  try {
    // The sequence name is written into the text, which is why base passes the plain-name check
    // above.
    qSequence.SQL().SetText("SELECT NEXTVAL FOR " + base + "_SEQ AS NewId FROM SYSIBM.SYSDUMMY1");
    qSequence.Open();
    const int64_t value = qSequence.FieldByName("NewId").AsInteger();
    qSequence.Close();
    return value;
  } catch (const EInternalError& e) {
    // The database's text is for the error log; the caller learns which sequence failed.
    throw EInternalError(Msg(msg::ecErrorSequence, {ErrorClassName(e), base, e.what()}),
                         Msg(msg::ecErrorSequence, {ErrorClassName(e), base, "%s"}));
  } catch (const std::exception& e) {
    throw EZoras(Msg(msg::ecErrorSequence, {ErrorClassName(e), base, e.what()}));
  }
}

int64_t TGENIDBODM::NextGenId(std::string_view name) {
  const TValue gen_name = TValue::Text(std::string(name));
  TDbConnection& db = RequireConnection().dbZor();
  for (int attempt = 0; attempt < kIdUpdateAttempts; ++attempt) {
    try {
      // Starts at 1 because the insert path creates the row with ID 1 and returns it as the first
      // value.
      int64_t drawn = 1;
      RunInTransaction(db, [&] {
        TSavepoint scope(db, "zoras_counter");
        qGENID.SQL().SetText("UPDATE GENID SET ID = COALESCE(ID, 0) + 1 WHERE GENNAME = :GENNAME");
        qGENID.ParamByName("GENNAME").AsValue(gen_name);
        // Exactly one updated row means the generator exists; zero rows means this is its first
        // use.
        if (qGENID.ExecSQL() == 1) {
          qGENID.SQL().SetText("SELECT ID FROM GENID WHERE GENNAME = :GENNAME");
          qGENID.ParamByName("GENNAME").AsValue(gen_name);
          qGENID.Open();
          drawn = qGENID.FieldByName("ID").AsInteger();
          qGENID.Close();
        } else {
          // First use. When another request makes the row at the same time, one of the
          // two inserts fails on the primary key and that request simply tries again.
          qGENID.SQL().SetText("INSERT INTO GENID (GENNAME, ID) VALUES (:GENNAME, 1)");
          qGENID.ParamByName("GENNAME").AsValue(gen_name);
          qGENID.ExecSQL();
        }
        scope.Keep();
      });
      return drawn;
    } catch (const EZoras&) {
      // A failed attempt is never reported by itself.
    }
  }
  throw EZoras(Msg(msg::ecErrorGENID, {name}));
}

}  // namespace zoras
