/*
 * Stores each contract's trading members as dated rows in POGBON and reads back the members valid
 * today. AddPogBon appends a row valid from today, with a key from the "POGBON" sequence, and
 * finds it again in tblPOGBON. GetCurrentBnt reads the domestic ("D") and foreign ("T") member in
 * one grouped query, so a member added today is already returned.
 */
#include "clients/pogbon.h"

#include <string>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "clients/text_width.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

// The member of each type: the latest VeljaOD before :dan (tomorrow, so that rows valid
// from today count), and of rows with that same VeljaOD the highest IdPogBon.
constexpr std::string_view kCurrentBntSql =
    "SELECT   idpog,\n"
    "         (SELECT sfbnt\n"
    "            FROM pogbon\n"
    "           WHERE idpogbon =\n"
    "                    (SELECT MAX (idpogbon)\n"
    "                       FROM pogbon\n"
    "                      WHERE idpog = :idpog\n"
    "                        AND sftype = 'D'\n"
    "                        AND veljaod =\n"
    "                               (SELECT MAX (veljaod)\n"
    "                                  FROM pogbon\n"
    "                                 WHERE idpog = :idpog\n"
    "                                   AND ((veljaod < :dan) OR (veljaod IS NULL)\n"
    "                                       )\n"
    "                                   AND sftype = 'D'))) AS sfbnt,\n"
    "         (SELECT sfbnt\n"
    "            FROM pogbon\n"
    "           WHERE idpogbon =\n"
    "                    (SELECT MAX (idpogbon)\n"
    "                       FROM pogbon\n"
    "                      WHERE idpog = :idpog\n"
    "                        AND sftype = 'T'\n"
    "                        AND veljaod =\n"
    "                               (SELECT MAX (veljaod)\n"
    "                                  FROM pogbon\n"
    "                                 WHERE idpog = :idpog\n"
    "                                   AND ((veljaod < :dan) OR (veljaod IS NULL)\n"
    "                                       )\n"
    "                                   AND sftype = 'T'))) AS sfbnttt\n"
    "    FROM pogbon\n"
    "   WHERE idpog = :idpog\n"
    "GROUP BY idpog";

// Keeps a null column apart from a value, so a type the contract has no row of gives nothing
// rather than a member 0.
std::optional<int64_t> IntegerOf(const TSqlDataSet& data, std::string_view name) {
  const TFieldView field = data.FieldByName(name);
  if (field.IsNull()) return std::nullopt;
  return field.AsInteger();
}

// Blank means empty, or made only of bytes up to the space, control characters included. The
// unsigned cast keeps bytes from 128 up, as in UTF-8 letters, counting as text.
bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

}  // namespace

std::optional<TPogMembers> TPOGBONBODM::GetCurrentBnt(int64_t id_pog) {
  if (id_pog <= 0) return std::nullopt;
  qCurrentBnt.SQL().SetText(kCurrentBntSql);
  qCurrentBnt.ParamByName("idpog").AsInteger(id_pog);
  // The SQL compares with "<", so tomorrow's midnight admits every row valid from today and none
  // valid from tomorrow.
  qCurrentBnt.ParamByName("dan").AsDateTime(Now().DatePart().AddDays(1));
  qCurrentBnt.Open();
  std::optional<TPogMembers> members;
  // The GROUP BY yields one row when the contract has any member rows and none otherwise; a type
  // without rows comes back null from its subquery.
  if (!qCurrentBnt.IsEmpty()) {
    members = TPogMembers{IntegerOf(qCurrentBnt, "sfbnt"), IntegerOf(qCurrentBnt, "sfbnttt")};
  }
  qCurrentBnt.Close();
  return members;
}

bool TPOGBONBODM::AddPogBon(int64_t id_pog, std::string_view sf_type, int64_t sf_bnt) {
  // The arguments are checked before the sequence is read, so a refused call uses no key and
  // writes nothing.
  if (id_pog <= 0 || IsBlank(sf_type) || sf_bnt < 0) return false;
  const int64_t id = TBODM::CreateOnConnection<TIDBODM>(RequireConnection())
                         ->NextSequenceValue("POGBON", "IDPOGBON");
  TPendingRow pending(tblPOGBON, TPendingRow::TStart::kInsert);
  TMemTable& row = pending.Row();
  row.FieldByName("IdPogBon").SetInteger(id);
  row.FieldByName("IdPog").SetInteger(id_pog);
  row.FieldByName("SfType").SetString(sf_type);
  row.FieldByName("SfBnt").SetInteger(sf_bnt);
  // Only the date part is stored, so a member added at 15:00 is valid from that day's midnight,
  // below GetCurrentBnt's bound of tomorrow's midnight.
  row.FieldByName("VeljaOD").SetDateTime(Now().DatePart());
  // The type's width is checked before the row is posted.
  CheckTextWidths(row, {"SfType"});
  pending.Post();
  // The look-up also leaves tblPOGBON on the new row, which CurrentPogBon returns.
  if (!tblPOGBON.FindByKey({TValue::Integer(id)}))
    ThrowInternalError("POGBON " + std::to_string(id) + " not found");
  return true;
}

}  // namespace zoras
