/*
 * Searches the bank's client register page by page and imports one entry into the persons table.
 * SearchRegister turns the criteria into one list of SQL pieces. It runs that list first as a
 * count on qCount and then as one page of rows on qRows, and it copies each row into a packet with
 * four computed fields. ImportClient opens the entry on qEntry and finds or starts the person row
 * in tblOSB. CopyEntryToPerson reads qEntry while it is still open, and the row is posted last.
 * Every code translation shares qLookup, which FirstText closes before it returns.
 */
#include "clients/bank_register.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/owner_only_files.h"
#include "base/regional.h"
#include "base/utf8.h"
#include "clients/packet_layout.h"
#include "clients/text_width.h"
#include "db/like_prefix.h"
#include "packet/mem_table.h"
#include "packet/packet_writer.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

// An entry with its natural person's and its firm's data; the firm is the unit's current
// one.
constexpr std::string_view kEntrySelect =
    " SELECT K.KOMITENT_ID, K.VR_KOM_ISKOM, K.VR_KOM, K.DAVC_ZAVEZ, K.DDV_ID, K.DAVCNA, "
    "K.KRAJ, K.EMSO, K.UDS, K.SEKTOR, K.DOMICIL, K.KLASIFIKACIJA, K.SKIS_ID, K.DRZ_ROJ, \n"
    " O.EMSO as OEMSO, O.PRIIMEK, O.IME, O.ULICA AS OULICA, O.PTT AS OPTT, O.KRAJ as OKRAJ, "
    "O.DRZ_NSL_ID as ODRZ_NSL, O.TEL AS OTEL, O.E_MAIL AS OEMAIL, O.FAX AS OFAX, O.DAT_ROJ, "
    "O.ZPSINT, \n"
    " O.DOKUMENT_ID as ODOKUMENTID, O.ST_DOKUMENTA as OSTDOKUMENTA, O.IZDAJATELJ as "
    "OIZDAJATELJ, O.IZOBRAZBA_OPIS as OIZOBRAZBA, O.POKLIC_OPIS as OPOKLIC, KRAJ_ROJSTVA, \n"
    " P.UDS as PUDS, P.FIRMA, P.ULICA AS PULICA, P.PTT AS PPTT, P.KRAJ as PKRAJ, P.DRZ_NSL_ID "
    "as PDRZ_NSL, P.TEL AS PTEL, P.E_MAIL AS PEMAIL, P.FAX AS PFAX, P.SWIFT, P.STAT_BON, "
    "P.SEKTOR as PSEKTOR, P.SIF_DEJ_SKD \n"
    " FROM KOMITENT K LEFT OUTER JOIN OBCANI O ON K.EMSO=O.EMSO LEFT OUTER JOIN PODJETJA P ON "
    "K.UDS=P.UDS AND K.MAT_ST_OE=P.MAT_ST_OE  AND P.KOM_STAT='1' ";
// Appended after kEntrySelect; an entry whose KOM_STAT is not '1' is not found.
constexpr std::string_view kEntryByKey = " WHERE K.KOM_STAT='1'  AND K.KOMITENT_ID=:KOMITENT_ID";

// The search. An entry has at most one natural person and one current firm, so the
// conditions restrict the entries alone and the count needs no join. A name criterion
// reaches the entries from the name's index (a prefix LIKE bounded by its byte-order
// range) and then by their key, never by reading the whole register.
constexpr std::string_view kSearchCount = " SELECT COUNT(*) AS RECORDCOUNT FROM KOMITENT K ";
// Every piece of the condition begins with AND, so this WHERE must come right after the head.
constexpr std::string_view kSearchCurrent = "WHERE K.KOM_STAT='1'";
constexpr std::string_view kByKey = " AND K.KOMITENT_ID = :KOMITENT_ID";
// Left open: the range, the firm arm and kSubqueryEnd follow, and both arms use the one :NAZIV
// pattern.
constexpr std::string_view kBySurnameOrFirm =
    " AND K.KOMITENT_ID IN (\n"
    "  SELECT K1.KOMITENT_ID FROM OBCANI O1 JOIN KOMITENT K1 ON K1.EMSO = O1.EMSO\n"
    "  WHERE O1.PRIIMEK LIKE :NAZIV";
// Added only when LikePrefixRange gives a range; kFirmRange uses the same NAZIVOD and NAZIVDO
// values.
constexpr std::string_view kSurnameRange =
    "  AND O1.PRIIMEK COLLATE \"binary\" >= :NAZIVOD AND O1.PRIIMEK COLLATE \"binary\" < :NAZIVDO";
constexpr std::string_view kFirmUnion =
    "  UNION ALL\n"
    "  SELECT K2.KOMITENT_ID FROM PODJETJA P2 JOIN KOMITENT K2\n"
    "    ON K2.UDS = P2.UDS AND K2.MAT_ST_OE = P2.MAT_ST_OE\n"
    "  WHERE P2.KOM_STAT = '1' AND P2.FIRMA LIKE :NAZIV";
constexpr std::string_view kFirmRange =
    "  AND P2.FIRMA COLLATE \"binary\" >= :NAZIVOD AND P2.FIRMA COLLATE \"binary\" < :NAZIVDO";
constexpr std::string_view kByFirstName =
    " AND K.KOMITENT_ID IN (\n"
    "  SELECT K3.KOMITENT_ID FROM OBCANI O3 JOIN KOMITENT K3 ON K3.EMSO = O3.EMSO\n"
    "  WHERE O3.IME LIKE :IME";
constexpr std::string_view kFirstNameRange =
    "  AND O3.IME COLLATE \"binary\" >= :IMEOD AND O3.IME COLLATE \"binary\" < :IMEDO";
constexpr std::string_view kSubqueryEnd = ")";
// The given tax number matches the domestic or the foreign column alike.
constexpr std::string_view kByTaxNumber = " AND ((K.DDV_ID = :DAVCNA) OR (K.DAVCNA = :DAVCNA))";
constexpr std::string_view kByIdentity = " AND ((K.EMSO = :MTS) OR (K.UDS = :MTS))";
// Pages in key order never overlap or skip an entry.
constexpr std::string_view kSearchOrder = "ORDER BY K.KOMITENT_ID";

// Translation tables; of several rows the lowest code, the same on every database.
constexpr std::string_view kCountrySql =
    "SELECT SfDrz FROM DRZ WHERE SfDrzBnk = :CODE ORDER BY SfDrz";
constexpr std::string_view kActivitySql = "SELECT Nzv FROM BK_SIFDEJSKD WHERE Krt = :CODE";
constexpr std::string_view kDocumentKindSql =
    "SELECT SIF FROM SIF WHERE SSF = 'OSD' AND IDBNK = :CODE ORDER BY SIF";

// Compared with VR_KOM_ISKOM: this value means a natural person, and any other value means a firm.
constexpr std::string_view kNaturalPerson = "2";
// When the translated domicile equals this, the domestic DAVCNA is stored as Dvs; otherwise DDV_ID
// is stored.
constexpr std::string_view kHomeCountry = "S";
constexpr std::string_view kLogFileName = "ZorAS_Log.txt";

// The search result packet: its fields in order, each read from the result column of the
// same name, or computed (KRTBNK, NZV, MTSGRP, DVS).
struct TPacketField {
  std::string_view name;
  TFieldType type;
  int width;
};
// The order here is the packet's column order; the packet is declared and filled from this table.
constexpr TPacketField kPacketFields[] = {
    {"KOMITENT_ID", TFieldType::kR8, 0},
    {"VR_KOM_ISKOM", TFieldType::kString, 1},
    {"VR_KOM", TFieldType::kString, 20},
    {"DAVC_ZAVEZ", TFieldType::kString, 1},
    {"DDV_ID", TFieldType::kString, 20},
    {"DAVCNA", TFieldType::kString, 30},
    {"KRAJ", TFieldType::kString, 30},
    {"EMSO", TFieldType::kString, 13},
    {"UDS", TFieldType::kString, 13},
    {"SEKTOR", TFieldType::kR8, 0},
    {"DOMICIL", TFieldType::kR8, 0},
    {"KLASIFIKACIJA", TFieldType::kString, 1},
    {"SKIS_ID", TFieldType::kString, 10},
    {"OEMSO", TFieldType::kString, 13},
    {"PRIIMEK", TFieldType::kString, 45},
    {"IME", TFieldType::kString, 35},
    {"OULICA", TFieldType::kString, 100},
    {"OPTT", TFieldType::kString, 10},
    {"OKRAJ", TFieldType::kString, 30},
    {"ODRZ_NSL", TFieldType::kR8, 0},
    {"OTEL", TFieldType::kString, 100},
    {"OEMAIL", TFieldType::kString, 254},
    {"OFAX", TFieldType::kString, 30},
    {"DAT_ROJ", TFieldType::kDateTime, 0},
    {"ZPSINT", TFieldType::kString, 1},
    {"PUDS", TFieldType::kString, 13},
    {"FIRMA", TFieldType::kString, 120},
    {"PULICA", TFieldType::kString, 100},
    {"PPTT", TFieldType::kString, 10},
    {"PKRAJ", TFieldType::kString, 30},
    {"PDRZ_NSL", TFieldType::kR8, 0},
    {"PTEL", TFieldType::kString, 100},
    {"PEMAIL", TFieldType::kString, 254},
    {"PFAX", TFieldType::kString, 30},
    {"SWIFT", TFieldType::kString, 11},
    {"STAT_BON", TFieldType::kString, 1},
    {"PSEKTOR", TFieldType::kR8, 0},
    {"SIF_DEJ_SKD", TFieldType::kString, 6},
    {"KRTBNK", TFieldType::kI4, 0},
    {"NZV", TFieldType::kString, 20},
    {"MTSGRP", TFieldType::kString, 20},
    {"DVS", TFieldType::kString, 20},
    {"ODOKUMENTID", TFieldType::kString, 20},
    {"OIZDAJATELJ", TFieldType::kString, 20},
    {"OIZOBRAZBA", TFieldType::kString, 20},
    {"OPOKLIC", TFieldType::kString, 20},
    {"OSTDOKUMENTA", TFieldType::kString, 20},
};

// These have no result column; AppendSearchRow skips them in the copy and sets them afterwards.
bool IsComputed(std::string_view name) {
  return name == "KRTBNK" || name == "NZV" || name == "MTSGRP" || name == "DVS";
}

std::string Text(const TMemTable& row, std::string_view name) {
  const TFieldView field = row.FieldByName(name);
  // A null reads as empty text, so callers cannot tell null from empty.
  return field.IsNull() ? std::string() : field.AsString();
}

// One character: a single UTF-8 code point.
bool IsOneCharacter(std::string_view text) { return !text.empty() && Utf8Length(text) == 1; }

// Copies the current row of `entries` into a new row of the search packet `packet`.
void AppendSearchRow(const TMemTable& entries, TMemTable* packet) {
  // The new row becomes current, and every field set below goes into it.
  packet->Append();
  for (const TPacketField& f : kPacketFields) {
    if (IsComputed(f.name)) continue;
    const TFieldView source = entries.FieldByName(f.name);
    // A null column is left unset in the packet rather than set to empty or zero.
    if (source.IsNull()) continue;
    if (f.type == TFieldType::kString) {
      SetFieldText(packet, f.name, source.AsString());
    } else {
      packet->FieldByName(f.name).SetValue(source.Value());
    }
  }
  packet->FieldByName("KRTBNK").SetInteger(entries.FieldByName("KOMITENT_ID").AsInteger());
  // Example: a natural person with PRIIMEK "AB" and IME "CD" gets NZV "AB CD" and MTSGRP its EMSO;
  // a firm gets its FIRMA and UDS instead.
  if (Text(entries, "VR_KOM_ISKOM") == kNaturalPerson) {
    SetFieldText(packet, "NZV", Text(entries, "PRIIMEK") + " " + Text(entries, "IME"));
    SetFieldText(packet, "MTSGRP", Text(entries, "EMSO"));
  } else {
    SetFieldText(packet, "NZV", Text(entries, "FIRMA"));
    SetFieldText(packet, "MTSGRP", Text(entries, "UDS"));
  }
  packet->FieldByName("DVS").SetString("");
}

// The leading digits of `text`, up to its first character that is not a digit.
std::string LeadingDigits(std::string_view text) {
  // Example: "123/4" gives "123"; a text that starts with a non-digit gives "".
  size_t end = 0;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return std::string(text.substr(0, end));
}

}  // namespace

void TBKDadAruBodm::Trace(std::string_view line) const noexcept {
  if (!trace_) return;
  try {
    trace_(line);
  } catch (...) {
    // Tracing never fails the operation it follows.
  }
}

void TBKDadAruBodm::OpenTraced(TFQuery& query, int64_t rows, int64_t skip) {
  // The statement is traced before it opens, so one that fails still shows; "After " follows only
  // one that opened.
  Trace("Before " + query.SQL().Text());
  // A negative row count opens the whole result; otherwise the query opens `rows` rows after the
  // first `skip`.
  if (rows < 0) {
    query.Open();
  } else {
    query.OpenPage(rows, skip);
  }
  Trace("After ");
}

std::string TBKDadAruBodm::SearchRegister(const TRegisterSearch& criteria, int page, int* pages) {
  // Checked before any statement runs. A two-byte letter such as "Č" alone counts as one character
  // and is refused, while "AB" passes.
  if (IsOneCharacter(criteria.name)) throw EZoras(Msg(msg::ecWarningSearchByName1));
  if (IsOneCharacter(criteria.first_name)) throw EZoras(Msg(msg::ecWarningSearchByName2));

  int64_t key = 0;
  // A key that is not a number returns "" at once and leaves *pages untouched.
  if (!criteria.key.empty() && !regional::TryParseInt(criteria.key, &key)) return {};

  // The condition, built once and given to both statements with the same values.
  std::vector<std::string_view> condition;
  if (!criteria.key.empty()) condition.push_back(kByKey);
  // Without a range, the LIKE pattern alone restricts the name.
  const std::optional<TLikePrefixRange> name_range = LikePrefixRange(criteria.name);
  if (!criteria.name.empty()) {
    condition.push_back(kBySurnameOrFirm);
    if (name_range) condition.push_back(kSurnameRange);
    condition.push_back(kFirmUnion);
    if (name_range) condition.push_back(kFirmRange);
    condition.push_back(kSubqueryEnd);
  }
  const std::optional<TLikePrefixRange> first_range = LikePrefixRange(criteria.first_name);
  if (!criteria.first_name.empty()) {
    condition.push_back(kByFirstName);
    if (first_range) condition.push_back(kFirstNameRange);
    condition.push_back(kSubqueryEnd);
  }
  if (!criteria.tax_number.empty()) condition.push_back(kByTaxNumber);
  if (!criteria.identity.empty()) condition.push_back(kByIdentity);
  // With no criterion the bare WHERE would match every current entry, so "" is returned without
  // running a statement.
  if (condition.empty()) return {};

  // Both statements get the same pieces and values, so the count and the pages agree. The query is
  // closed first because it may still be open from an earlier search.
  auto prepare = [&](TFQuery& query, std::string_view head, std::string_view tail) {
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(head);
    query.SQL().Add(kSearchCurrent);
    for (std::string_view piece : condition) query.SQL().Add(piece);
    if (!tail.empty()) query.SQL().Add(tail);
    if (!criteria.key.empty()) query.ParamByName("KOMITENT_ID").AsInteger(key);
    // The trailing '%' makes the name a prefix pattern; any '%' or '_' the caller typed stays a
    // wildcard.
    if (!criteria.name.empty()) query.ParamByName("NAZIV").AsString(criteria.name + "%");
    if (name_range) {
      query.ParamByName("NAZIVOD").AsString(name_range->from);
      query.ParamByName("NAZIVDO").AsString(name_range->to);
    }
    if (!criteria.first_name.empty()) query.ParamByName("IME").AsString(criteria.first_name + "%");
    if (first_range) {
      query.ParamByName("IMEOD").AsString(first_range->from);
      query.ParamByName("IMEDO").AsString(first_range->to);
    }
    if (!criteria.tax_number.empty()) query.ParamByName("DAVCNA").AsString(criteria.tax_number);
    if (!criteria.identity.empty()) query.ParamByName("MTS").AsString(criteria.identity);
  };

  prepare(qCount, kSearchCount, {});
  OpenTraced(qCount);
  qCount.First();
  const int64_t count = qCount.DataSet().Field(0).AsInteger();
  qCount.Close();
  // When nothing matches, "" is returned with *pages untouched, before the rows statement runs.
  if (count == 0) return {};

  *pages = static_cast<int>((count + kRegisterPageRows - 1) / kRegisterPageRows);
  // Page 0 or below counts as page 1, and page 3 skips 20 rows. A page past the last opens no
  // rows.
  const int64_t skip = static_cast<int64_t>(std::max(page, 1) - 1) * kRegisterPageRows;
  prepare(qRows, kEntrySelect, kSearchOrder);
  OpenTraced(qRows, kRegisterPageRows, skip);

  TMemTable packet;
  // The packet's fields are declared in kPacketFields order before it is opened.
  for (const TPacketField& f : kPacketFields)
    packet.AddField({std::string(f.name), f.type, f.width});
  packet.Open();
  const TMemTable& entries = qRows.DataSet();
  // entries is the data set of qRows, so its current row follows First and Next.
  for (qRows.First(); !qRows.Eof(); qRows.Next()) AppendSearchRow(entries, &packet);
  qRows.Close();
  packet.First();  // the packet is written from the current row on
  return DataSetToPacket(packet, -1);
}

int64_t TBKDadAruBodm::ImportClient(std::string_view key) {
  int64_t register_key = 0;
  // A key that does not parse skips the statement and ends in the same error as a missing entry.
  const bool is_number = regional::TryParseInt(key, &register_key);
  if (is_number) {
    qEntry.Close();
    qEntry.SQL().Clear();
    qEntry.SQL().Add(kEntrySelect);
    qEntry.SQL().Add(kEntryByKey);
    qEntry.ParamByName("KOMITENT_ID").AsInteger(register_key);
    OpenTraced(qEntry);
  }
  if (!is_number || qEntry.IsEmpty()) {
    qEntry.Close();
    throw EZoras(Msg(msg::ecErrorMissingKomitentInDadAru, {key}));
  }
  qEntry.First();

  // The person is found by the entry's own key text, the text the person stores, so that
  // "0042" and "42" never make two persons of one entry.
  const std::string krt_bnk = Text(qEntry.DataSet(), "KOMITENT_ID");
  Trace("Before KRTBNK = '" + krt_bnk + "'");
  const bool is_new = !tblOSB.FindByKey({TValue::Text(krt_bnk)});
  Trace("After ");
  if (!is_new) tblOSB.First();
  // Post is called only at the end, after the copy and the new identifier, so a throw from either
  // leaves pending unposted.
  TPendingRow pending(tblOSB, is_new ? TPendingRow::TStart::kInsert : TPendingRow::TStart::kEdit);
  // Only a new person is set active (Akt "D"); a refreshed person keeps its Akt.
  if (is_new) pending.Row().FieldByName("Akt").SetString("D");
  CopyEntryToPerson(is_new);
  // qEntry stays open until here because CopyEntryToPerson reads its current row.
  qEntry.Close();
  if (is_new) {
    // Only a new person takes an SfOsb from the identifier module on this connection; an existing
    // person keeps its own, which is returned.
    pending.Row().FieldByName("SfOsb").SetInteger(
        TBODM::CreateOnConnection<TIDBODM>(RequireConnection())->NextId("SfOsb"));
  }
  const int64_t sf_osb = pending.Row().FieldByName("SfOsb").AsInteger();
  pending.Post();
  return sf_osb;
}

void TBKDadAruBodm::CopyEntryToPerson(bool is_new) {
  Trace("Start ");
  const TMemTable& entry = qEntry.DataSet();
  TMemTable& person = tblOSB.DataSet();
  // put records each column name here for CheckTextWidths at the end; Roj is set directly and is
  // not listed.
  std::vector<std::string> written;
  // Stores the text form of a value; an empty text stores null.
  auto put = [&](std::string_view column, std::string_view text) {
    const TField field = person.FieldByName(column);
    if (text.empty()) {
      field.Clear();
    } else {
      field.SetString(text);
    }
    written.emplace_back(column);
  };
  // Cuts to a number of characters, not bytes, so a multi-byte letter is never split; e.g. a
  // 45-character street keeps its first 40.
  auto cut = [](std::string text, size_t chars) { return CutUtf8(text, chars); };
  auto at = [&](std::string_view name) { return Text(entry, name); };

  // Set only on insert, so a refreshed person keeps its own IzjavaEmail.
  if (is_new) put("IzjavaEmail", "N");
  put("KrtBnk", at("KOMITENT_ID"));
  put("DZ", at("DAVC_ZAVEZ"));
  const std::string domicile = CountryOf(at("DOMICIL"));
  // The domicile is translated once for both Dvs and SfDrz. Example: one that translates to "S"
  // stores DAVCNA; any other, or none, stores DDV_ID.
  put("Dvs", domicile != kHomeCountry ? at("DDV_ID") : at("DAVCNA"));
  put("SfBon", at("KLASIFIKACIJA"));

  if (at("VR_KOM_ISKOM") != kNaturalPerson) {
    // A firm's VR_KOM "O" is stored as "P"; every other kind is stored as it is.
    put("SfSos", at("VR_KOM") == "O" ? std::string("P") : at("VR_KOM"));
    put("Mts", at("UDS"));
    put("Nzv", cut(at("FIRMA"), 80));
    // A firm has no first name, so the column is set to null, also over any earlier value.
    put("Ime", "");
    put("Nsl", cut(at("PULICA"), 40));
    put("Pst", at("PPTT"));
    put("Mst", at("PKRAJ"));
    put("Tel", cut(at("PTEL"), 20));
    put("EMail", cut(at("PEMAIL"), 80));
    put("Fax", cut(at("PFAX"), 20));
    put("Swift", at("SWIFT"));
    // Overwrites the SfBon set from KLASIFIKACIJA above, so `written` lists SfBon twice.
    put("SfBon", at("STAT_BON"));
    put("SfDrz", domicile);
    put("SfDrzNsl", CountryOf(at("PDRZ_NSL")));
    put("Dejavnost", ActivityNameOf(at("SIF_DEJ_SKD")));
    put("ZpsInt", "N");
    put("Sektorizacija", at("SKIS_ID"));
  } else {
    put("SfSos", "F");
    // Only the leading digits of EMSO are stored; e.g. "123X" stores "123".
    put("Mts", LeadingDigits(at("EMSO")));
    put("Nzv", at("PRIIMEK"));
    put("Ime", at("IME"));
    put("Nsl", cut(at("OULICA"), 40));
    put("Pst", at("OPTT"));
    put("Mst", at("OKRAJ"));
    put("Tel", cut(at("OTEL"), 20));
    put("EMail", cut(at("OEMAIL"), 80));
    put("Fax", cut(at("OFAX"), 20));
    // The date itself rather than its text: the register's time of day is no part of it.
    person.FieldByName("Roj").SetValue(entry.FieldByName("DAT_ROJ").Value());
    put("SfDrz", domicile);
    put("SfDrzNsl", CountryOf(at("ODRZ_NSL")));
    put("Sektorizacija", at("SKIS_ID"));
    put("SfOsd", DocumentKindOf(at("ODOKUMENTID")));
    put("StOsd", at("OSTDOKUMENTA"));
    put("OsdIzd", at("OIZDAJATELJ"));
    put("Izobrazba", at("OIZOBRAZBA"));
    put("Poklic", at("OPOKLIC"));
    put("RojSfDrz", CountryOf(at("DRZ_ROJ")));
    put("RojMst", at("KRAJ_ROJSTVA"));
  }
  // Runs after all the puts, so one check covers every written column; a throw here comes before
  // ImportClient posts.
  CheckTextWidths(person, written);
  Trace("End ");
}

std::string TBKDadAruBodm::FirstText(TFQuery& query, std::string_view sql, std::string_view code,
                                     std::string_view column) {
  // An empty code yields "" without running a statement.
  if (code.empty()) return {};
  query.Close();
  // SetText replaces the previous lookup's statement, since all three translations take turns on
  // qLookup.
  query.SQL().SetText(sql);
  query.ParamByName("CODE").AsString(code);
  query.Open();
  std::string text;
  if (!query.IsEmpty()) {
    // Only the first row counts; the ORDER BY in the country and document-kind statements makes
    // that row the lowest code.
    query.First();
    text = Text(query.DataSet(), column);
  }
  // Closed before returning so the next translation finds qLookup free.
  query.Close();
  return text;
}

std::string TBKDadAruBodm::CountryOf(std::string_view register_code) {
  return FirstText(qLookup, kCountrySql, register_code, "SfDrz");
}

std::string TBKDadAruBodm::ActivityNameOf(std::string_view activity_code) {
  return FirstText(qLookup, kActivitySql, activity_code, "Nzv");
}

std::string TBKDadAruBodm::DocumentKindOf(std::string_view register_kind) {
  return FirstText(qLookup, kDocumentKindSql, register_kind, "SIF");
}

void AppendRegisterLogLine(const std::filesystem::path& folder, std::string_view message) noexcept {
  // One lock serves every call in the process, whatever the folder.
  static std::mutex writing;
  try {
    // The line is built before the lock is taken, so only the write itself is serialized.
    const std::string line = regional::FormatDateTime(Now()) + " : " + std::string(message) + "\n";
    const std::lock_guard<std::mutex> lock(writing);
    const std::filesystem::path file = folder / kLogFileName;
    // A false result is reported with errno's text and is not retried.
    if (!WriteToFile(file, line, O_APPEND))
      std::fprintf(stderr, "zoras: cannot write %s: %s\n", file.c_str(), std::strerror(errno));
  } catch (const std::exception& e) {
    // Any exception, whether from formatting or from the path, stops here and goes no further,
    // keeping the function noexcept.
    std::fprintf(stderr, "zoras: cannot write the register log: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zoras: cannot write the register log\n");
  }
}

}  // namespace zoras
