/*
 * Reads and stores clients' questionnaires about their investment profile. The read methods each
 * rebuild the SQL of the shared query qList, bind the client or today's date, and turn the result
 * into a packet through PacketOf. Saving runs in a fixed order. ReadAll parses the tagged
 * questionnaire text into TQuestion values. MarkSkipped, CheckAllAnswered (only when the first
 * question's answer is the "no" message) and CheckOptions then refuse bad input before anything is
 * written. StoreQuestion writes each question's OSB_VPRASANJE and OSB_ODGOVORI rows and sums their
 * points, ClassOf maps the points to a class, and the questionnaire row, the client's
 * ID_VPRASALNIK and one result row per group of that class follow. qVprasanje, qOdgovor and qList
 * are reused across calls, so each use resets their SQL.
 */
#include "clients/profil.h"

#include <functional>
#include <set>
#include <vector>

#include "base/ascii.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/messages.h"
#include "base/regional.h"
#include "base/utf8.h"
#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "packet/packet_writer.h"
#include "settings/identifiers.h"

namespace zoras {
namespace {

// The definition's dates are compared with the server's day, bound, so that every
// database and the tests see the same day.
constexpr const char* kQuestionsSql[] = {
    "select 0 as ID_VPRASANJA, -1 as ZAP_STEVILKA, NAZIV, ' ' as ODPRTO_VPR, "
    " ' ' as VEC_ODGOVOROV,  ID_GRUPE from GRUPE_VPRASANJ",
    "UNION",
    "select ID_VPRASANJA, ZAP_STEVILKA, NAZIV, ODPRTO_VPR, VEC_ODGOVOROV, ID_GRUPE from "
    "PROFILI_VPRASANJA",
    "WHERE (DATUM_VELJAVE IS NULL OR DATUM_VELJAVE>:DAN)",
    "order by ID_GRUPE, ZAP_STEVILKA, ID_VPRASANJA",
};

// An open question answered with several free texts shows the first one stored.
constexpr const char* kClientAnswersSql[] = {
    "SELECT   p.id_odgovor, p.naziv, pv.id_vprasanja,",
    "         (CASE",
    "             WHEN a.id_odgovor = p.id_odgovor",
    "                THEN 'Checked'",
    "             ELSE ''",
    "          END",
    "         ) AS checked, p.tekst_odg,",
    "         (CASE",
    "             WHEN pv.odprto_vpr = 'D'",
    "                THEN (SELECT osb_o.odgovor",
    "                        FROM osb_vprasanje osb_v, osb_odgovori osb_o",
    "                       WHERE osb_v.id_osb_vprasanje = osb_o.id_osb_vprasanje",
    "                         AND osb_v.id_vprasanja = pv.id_vprasanja",
    "                         AND osb_v.id_vprasalnik =",
    "                                                 (SELECT MAX (id_vprasalnik)",
    "                                                    FROM osb_vprasalnik",
    "                                                   WHERE sfosb = :sfosb)",
    "                       ORDER BY osb_o.id_osb_odgovori LIMIT 1)",
    "             ELSE a.odgovor",
    "          END",
    "         ) AS odgovor",
    "    FROM profili_vprasanja pv LEFT OUTER JOIN profili_odgovori p",
    "         ON p.id_vprasanja = pv.id_vprasanja",
    "         LEFT OUTER JOIN",
    "         (SELECT o.id_osb_vprasanje, o.id_odgovor, o.odgovor, p.id_vprasanja,",
    "                 o.id_osb_odgovori, p.id_vprasalnik",
    "            FROM osb_vprasalnik v, osb_vprasanje p, osb_odgovori o",
    "           WHERE v.sfosb = :sfosb",
    "             AND v.id_vprasalnik = p.id_vprasalnik",
    "             AND p.id_osb_vprasanje = o.id_osb_vprasanje",
    "             AND p.id_vprasalnik = (SELECT MAX (id_vprasalnik)",
    "                                      FROM osb_vprasalnik",
    "                                     WHERE sfosb = :sfosb)) a",
    "         ON pv.id_vprasanja = a.id_vprasanja AND p.id_odgovor = a.id_odgovor",
    "ORDER BY pv.id_vprasanja, p.id_odgovor",
};

// Checked and odgovor are empty fixed-width columns, so template rows have the shape of answer
// rows with nothing chosen; kTemplateFields marks them padded so the blanks are trimmed.
constexpr const char* kAnswerTemplateSql[] = {
    "SELECT   profili_odgovori.id_odgovor, profili_odgovori.naziv,",
    "         profili_vprasanja.id_vprasanja, profili_odgovori.tekst_odg,",
    "         cast('' as Char(20)) AS Checked, cast('' as Char(20)) AS odgovor, "
    "profili_vprasanja.zap_stevilka,",
    "         profili_vprasanja.odprto_vpr, profili_vprasanja.vec_odgovorov,",
    "         profili_vprasanja.id_grupe, profili_vprasanja.id_skupine_fin",
    "    FROM profili_vprasanja LEFT OUTER JOIN profili_odgovori",
    "         ON profili_vprasanja.id_vprasanja = profili_odgovori.id_vprasanja",
    "   WHERE ((datum_veljave IS NULL) OR (datum_veljave > :datum))",
    "ORDER BY profili_vprasanja.zap_stevilka,",
    "         profili_vprasanja.id_vprasanja,",
    "         profili_odgovori.id_odgovor ",
};

// The parts are united in a derived table (every database accepts that form) and the
// per-group rows ordered by their group, so the packet is the same everywhere.
constexpr const char* kProfileSummarySql[] = {
    "select SKUPINA, RAZRED, PROFIL, USTREZNOST from (",
    "select ",
    "    'Splošno' as SKUPINA, ",
    "     raz.naziv as RAZRED, ",
    "     vpr.TOCKE as PROFIL, ",
    "     '-' as USTREZNOST,",
    "     1 as sortorder",
    "from ",
    "    osb_vprasalnik vpr,",
    "    profili_razredi raz ",
    "where ",
    "    vpr.ID_RAZREDA=raz.ID_RAZREDA and ",
    "    ID_VPRASALNIK=(SELECT id_vprasalnik FROM osb WHERE sfosb=:SFOSB)",
    "UNION",
    "select ",
    "    sfin.NAZIV as SKUPINA, ",
    "    raz.NAZIV AS RAZRED, ",
    "    pr.TOCKE AS PROFIL, ",
    "    CASE pr.USTREZNOST WHEN 'D' THEN 'Da' WHEN 'N' THEN 'Ne' END AS USTREZNOST,",
    "    2 as sortorder ",
    "from ",
    "    OSB_PROFILI_SKUPINEFI pr,",
    "    SKUPINE_FIN sfin,",
    "    PROFILI_RAZREDI_FIN prf,",
    "    PROFILI_RAZREDI raz ",
    "where ",
    "    pr.ID_SKUPINE_FIN=sfin.ID_SKUPINE_FIN AND",
    "    prf.ID_RAZREDA_FIN=pr.ID_RAZREDA_FIN AND",
    "    prf.ID_RAZREDA=raz.ID_RAZREDA AND",
    "    pr.ID_VPRASALNIK=(SELECT id_vprasalnik FROM osb WHERE sfosb=:SFOSB)",
    "UNION",
    "select ",
    "    sfin.NAZIV as SKUPINA, ",
    "    (select NAZIV from PROFILI_RAZREDI where ID_RAZREDA=1) AS RAZRED,",
    "    pr.TOCKE as PROFIL, ",
    "    '-' AS USTREZNOST,",
    "    2 as sortorder  ",
    "from ",
    "    OSB_PROFILI_SKUPINEFI pr,",
    "    SKUPINE_FIN sfin",
    "where ",
    "    pr.ID_SKUPINE_FIN=sfin.ID_SKUPINE_FIN AND",
    "    pr.ID_RAZREDA_FIN is null AND",
    "    pr.ID_VPRASALNIK=(SELECT id_vprasalnik FROM osb WHERE sfosb=:SFOSB)",
    ") summary order by sortorder, SKUPINA, RAZRED, PROFIL",
};

// Yields one row only when the client's OSB.ID_VPRASALNIK names a questionnaire with a class;
// otherwise the packet is empty.
constexpr const char* kGeneralProfileSql[] = {
    "SELECT",
    "   'Splošni profil' AS PROFIL, ",
    "   RAZ.NAZIV AS RAZRED, ",
    "   VPR.TOCKE AS TOCKE",
    "FROM ",
    "   OSB_VPRASALNIK VPR,",
    "   PROFILI_RAZREDI RAZ,",
    "   OSB ",
    "WHERE ",
    "   VPR.ID_RAZREDA=RAZ.ID_RAZREDA AND ",
    "   VPR.ID_VPRASALNIK = OSB.ID_VPRASALNIK AND",
    "   OSB.SFOSB=:SFOSB",
};

// The financial groups linked to the class of the client's current questionnaire, sorted by name.
constexpr const char* kSuitableGroupsSql[] = {
    "SELECT ",
    "   SFIN.NAZIV",
    "FROM ",
    "   PROFILI_RAZREDI_REZULTAT PROF, ",
    "   OSB_VPRASALNIK VPR, ",
    "   SKUPINE_FIN SFIN,",
    "   OSB",
    "WHERE ",
    "   PROF.ID_RAZREDA = VPR.ID_RAZREDA AND",
    "   SFIN.ID_SKUPINE_FIN = PROF.ID_SKUPINE_FIN AND",
    "   VPR.ID_VPRASALNIK = OSB.ID_VPRASALNIK AND",
    "   OSB.SFOSB=:SFOSB ",
    "ORDER BY SFIN.NAZIV",
};

// Any row means the security's financial group is among the results stored for the client's
// current questionnaire; IsSuitable only tests for a row.
constexpr const char* kIsSuitableSql[] = {
    "select *",
    "from ",
    "    osb_vprasalnik_rezultat ",
    "where ",
    "    id_vprasalnik=(SELECT id_vprasalnik FROM osb WHERE sfosb=:SFOSB) and",
    "    id_skupine_fin=(SELECT id_skupine_fin FROM sfvp WHERE sfvp=:SFVP)",
};

// The option names stored for question 1 of the client's current questionnaire, oldest first;
// GetFirstQuestionAnswer reads only the first row.
constexpr const char* kFirstAnswerSql[] = {
    "SELECT o.naziv",
    "  FROM osb_vprasanje v, osb_odgovori o",
    " WHERE v.id_osb_vprasanje = o.id_osb_vprasanje",
    "   AND v.id_vprasalnik = (SELECT id_vprasalnik FROM osb WHERE sfosb = :sfosb)",
    "   AND v.id_vprasanja = 1",
    " ORDER BY o.id_osb_odgovori",
};

constexpr std::string_view kQuestionSql =
    "select * from profili_vprasanja where id_vprasanja = :ID_VPRASANJA";
// A question counts as scored when at least one of its options carries more than zero points.
constexpr const char* kScoredSql[] = {
    "select *  ",
    "from profili_vprasanja vpr, profili_odgovori odg ",
    "where vpr.id_vprasanja=odg.id_vprasanja and",
    "vpr.id_vprasanja=:ID_VPRASANJA",
    "and odg.tocke > 0",
};
constexpr std::string_view kOptionSql =
    "select * from profili_odgovori where id_odgovor = :ID_ODGOVOR";
// The options of a question that take a free text; StoreQuestion uses the first row, the one with
// the lowest key.
constexpr std::string_view kTextOptionSql =
    "select * from profili_odgovori where id_vprasanja = :ID_VPRASANJA AND tekst_odg = 'D' "
    "order by id_odgovor";
// Every option that makes a question unnecessary: the chosen ones are picked from these,
// so no list of the caller's numbers is written into a statement.
constexpr std::string_view kSkipOptionsSql =
    "select id_odgovor, preskoci_id_vprasanje from profili_odgovori "
    "where preskoci_vprasanje='D'";
// A class matches when the points fall in its range, or when its upper bound is at or below them.
// Sorting by upper bound descending puts the tightest match first. Example: classes 0–10 and 11–20
// with 15 points: both match, and 11–20 (upper bound 20) comes first. With 25 points, both match
// through the second test and 11–20 still wins.
constexpr const char* kClassSql[] = {
    "SELECT   id_razreda, naziv",
    "    FROM profili_razredi",
    "   WHERE (   ((tocke_od <= :tocke) AND (tocke_do >= :tocke))",
    "          OR (tocke_do <= :tocke)",
    "         )",
    "     AND (datum_veljave IS NULL OR datum_veljave >= :dan)",
    "ORDER BY tocke_do DESC, id_razreda ",
};
// The financial groups a class gives access to; SaveQuestionnaire copies each into
// OSB_VPRASALNIK_REZULTAT.
constexpr std::string_view kClassGroupsSql =
    "select * from profili_razredi_rezultat where id_razreda=:IDRAZREDA order by id_skupine_fin";

// One field of a module's packet: the packet's type for it, whatever the database's.
struct TOutField {
  const char* name;
  TFieldType type;
  // The text width in characters; the shown tables give 0 for numeric fields.
  int width;
  // A fixed-width text column: PostgreSQL pads it with blanks, SQLite does not.
  bool padded = false;
};

// Each array's order is the column order of its packet, whatever order the SELECT lists.
constexpr TOutField kQuestionFields[] = {
    {"ID_VPRASANJA", TFieldType::kI4, 0},      {"ZAP_STEVILKA", TFieldType::kR8, 0},
    {"NAZIV", TFieldType::kString, 500},       {"ODPRTO_VPR", TFieldType::kString, 1},
    {"VEC_ODGOVOROV", TFieldType::kString, 1}, {"ID_GRUPE", TFieldType::kR8, 0},
};
constexpr TOutField kAnswerFields[] = {
    {"ID_ODGOVOR", TFieldType::kR8, 0},   {"NAZIV", TFieldType::kString, 250},
    {"ID_VPRASANJA", TFieldType::kR8, 0}, {"TEKST_ODG", TFieldType::kString, 100},
    {"Checked", TFieldType::kString, 10}, {"ODGOVOR", TFieldType::kString, 100},
};
// Checked and ODGOVOR come from the Char(20) casts of kAnswerTemplateSql, hence padded.
constexpr TOutField kTemplateFields[] = {
    {"ID_ODGOVOR", TFieldType::kR8, 0},         {"NAZIV", TFieldType::kString, 250},
    {"ID_VPRASANJA", TFieldType::kR8, 0},       {"TEKST_ODG", TFieldType::kString, 100},
    {"Checked", TFieldType::kString, 10, true}, {"ODGOVOR", TFieldType::kString, 100, true},
    {"ZAP_STEVILKA", TFieldType::kR8, 0},       {"ODPRTO_VPR", TFieldType::kString, 1},
    {"VEC_ODGOVOROV", TFieldType::kString, 1},  {"ID_GRUPE", TFieldType::kR8, 0},
    {"ID_SKUPINE_FIN", TFieldType::kI4, 0},
};
constexpr TOutField kSummaryFields[] = {
    {"SKUPINA", TFieldType::kString, 100},
    {"RAZRED", TFieldType::kString, 100},
    {"PROFIL", TFieldType::kR8, 0},
    {"USTREZNOST", TFieldType::kString, 2},
};
constexpr TOutField kGeneralFields[] = {
    {"PROFIL", TFieldType::kString, 20},
    {"RAZRED", TFieldType::kString, 100},
    {"TOCKE", TFieldType::kI4, 0},
};
constexpr TOutField kGroupFields[] = {{"NAZIV", TFieldType::kString, 100}};

// The open result of `query` as a packet of `fields` (matched by name, letter case
// ignored), or "" when it has no row. The packet's types are fixed here, so the packet is
// the same whatever types a database gives its computed columns.
template <size_t N>
std::string PacketOf(TFQuery& query, const TOutField (&fields)[N]) {
  // Callers rely on the empty string for "no rows"; GetClientAnswers then falls back to the
  // template.
  if (query.IsEmpty()) return {};
  TMemTable out;
  std::vector<int> sources;
  const TMemTable& rows = query.DataSet();
  for (const TOutField& f : fields) {
    TFieldDef def;
    def.name = f.name;
    def.type = f.type;
    def.width = f.width;
    out.AddField(def);
    // Every column is resolved before the first row is copied, so a missing column throws
    // ecFieldNotFound before out is filled.
    const int source = rows.FindField(f.name);
    if (source < 0) throw EZoras(Msg(msg::ecFieldNotFound, {f.name}));
    sources.push_back(source);
  }
  out.Open();
  // This walks the caller's query itself, which is left at Eof; every caller closes it right
  // after.
  for (query.First(); !query.Eof(); query.Next()) {
    out.Append();
    for (size_t i = 0; i < N; ++i) {
      const TValue& v = query.DataSet().Value(sources[i]);
      // Only right-hand blanks of text values in padded fields are cut; nulls, numbers and other
      // text pass unchanged.
      if (fields[i].padded && v.kind() == TValue::Kind::kText) {
        out.SetValue(i, TValue::Text(std::string(TrimRightBlanks(v.text()))));
      } else {
        out.SetValue(i, v);
      }
    }
  }
  out.First();
  return DataSetToPacket(out, -1);
}

std::string Text(const TSqlDataSet& data, std::string_view name) {
  const TFieldView field = data.FieldByName(name);
  // A null column reads as "", so a test such as == "D" is simply false for it.
  return field.IsNull() ? std::string() : field.AsString();
}

// The text between the first `open` tag of `piece` and the next `close` tag (to the end
// of `piece` when it is not closed); `end` gets the position after the close tag, or 0
// when `open` is not found.
std::string_view Between(std::string_view piece, std::string_view open, std::string_view close,
                         size_t* end = nullptr) {
  // Example: piece "<ID>1_2</ID><Text>x", open "<ID>", close "</ID>": start 0, from 4, to 7, *end
  // 12, result "1_2". Without "</ID>" the result runs to the end of the piece and *end is its
  // size.
  const size_t start = piece.find(open);
  if (start == std::string_view::npos) {
    if (end != nullptr) *end = 0;
    return {};
  }
  const size_t from = start + open.size();
  const size_t to = piece.find(close, from);
  if (end != nullptr) *end = to == std::string_view::npos ? piece.size() : to + close.size();
  return piece.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
}

void CheckWidth(std::string_view text, std::string_view column, int width) {
  // Width counts UTF-8 characters, not bytes; a text exactly `width` long passes.
  if (Utf8Length(text) > width)
    throw EZoras(Msg(msg::ecValueTooLong, {column, std::to_string(width)}));
}

// Inserts a row into `table` with the fields `set` gives it; a row that cannot be
// written is not left pending.
void InsertRow(TFilter& table, const std::function<void()>& set) {
  // The row is started here, filled by `set`, and written only by Post.
  TPendingRow pending(table, TPendingRow::TStart::kInsert);
  set();
  pending.Post();
}

// Widths of the stored texts (OSB_VPRASANJE.NAZIV, OSB_ODGOVORI.NAZIV and ODGOVOR).
constexpr int kQuestionTextWidth = 500;
constexpr int kAnswerTextWidth = 250;

}  // namespace

// One question of a questionnaire text with its answer entries.
struct TPROFILBODM::TQuestion {
  struct TEntry {
    int64_t number = 0;     // the option chosen; 0 for a free text
    bool selected = false;  // the option is marked as chosen
    std::string label;      // the option's text as shown, when selected
    std::string text;       // the free text
  };

  std::string key;     // "<group>_<number>"
  int64_t number = 0;  // the number after the first "_"; 0 when there is none
  std::string text;
  std::vector<TEntry> entries;
  // Set by MarkSkipped when a chosen option of any question names this question's number.
  bool skipped = false;

  // Reads the questions of a questionnaire text. The tags are found by plain text search,
  // the first occurrence in the current piece counting. Throws the refusals of a text
  // beyond what is held, and the conversion message for an option number that is no
  // integer.
  static std::vector<TQuestion> ReadAll(std::string_view text);
  // The answer to the first question: the label of the first entry of the first question
  // or, when that is empty, of the question "0_1".
  static std::string GateAnswer(const std::vector<TQuestion>& questions);
};

// Each pass takes the next "<Vprasanje>" block after `at`, reads its <ID> and <Text>, then every
// <ODGOVOR> entry after them.
std::vector<TPROFILBODM::TQuestion> TPROFILBODM::TQuestion::ReadAll(std::string_view text) {
  constexpr std::string_view kOpen = "<Vprasanje>", kClose = "</Vprasanje>";
  constexpr std::string_view kEntryOpen = "<ODGOVOR>", kEntryClose = "</ODGOVOR>";
  // Whatever follows a question or an entry is held up to a limit; rather than cut a
  // longer text and store part of what the client answered, it is refused. The rest only
  // gets shorter, so once it fits it is not measured again.
  bool rest_fits = false;
  // Byte size is tested first and characters are never more than bytes, so Utf8Length runs only
  // when the bytes exceed the limit.
  auto check_rest = [&](size_t offset) {
    if (rest_fits) return;
    const std::string_view rest = text.substr(offset);
    if (rest.size() > static_cast<size_t>(kMaxProfileRestChars) &&
        Utf8Length(rest) > kMaxProfileRestChars) {
      throw EZoras(Msg(msg::ecProfileTextTooLong, {std::to_string(kMaxProfileRestChars)}));
    }
    rest_fits = true;
  };

  std::vector<TQuestion> questions;
  size_t at = 0;
  for (;;) {
    const std::string_view rest = text.substr(at);
    // Reading ends at the end of the text, or when only "</Vprasalnik>" remains, blanks around it
    // ignored.
    if (rest.empty() || TrimBlanks(rest) == "</Vprasalnik>") break;
    const size_t open = rest.find(kOpen);
    // Text after the last opening tag that holds no further question is ignored.
    if (open == std::string_view::npos) break;
    const size_t body = at + open + kOpen.size();
    // An unclosed question runs to the end of the text; `next` is then the text's size and the
    // loop stops on the next pass.
    size_t close = text.find(kClose, body);
    const size_t next = close == std::string_view::npos ? text.size() : close + kClose.size();
    if (close == std::string_view::npos) close = text.size();
    const std::string_view piece = text.substr(body, close - body);
    // The limit is checked before appending, so at most kMaxProfileQuestions questions are kept.
    if (questions.size() == static_cast<size_t>(kMaxProfileQuestions))
      throw EZoras(Msg(msg::ecProfileTooManyQuestions, {std::to_string(kMaxProfileQuestions)}));

    TQuestion& q = questions.emplace_back();
    size_t end = 0;
    // `end` marks the position after "</ID>", so the question text and the entries are searched
    // only from there; with no <ID>, `end` is 0 and the search starts at the piece's beginning.
    q.key = std::string(TrimBlanks(Between(piece, "<ID>", "</ID>", &end)));
    const size_t underscore = q.key.find('_');
    if (underscore != std::string::npos) {
      int64_t number = 0;
      const std::string_view digits = std::string_view(q.key).substr(underscore + 1);
      // Example: key "3_12" gives 12. Keys "3_x", "3_0" or "3" leave the number at 0, which later
      // saving refuses unless the question is skipped.
      if (regional::TryParseInt(TrimBlanks(digits), &number) && number > 0) q.number = number;
    }
    std::string_view entries = piece.substr(end);
    // After this `end` is past "</Text>", so a later <Text> inside an entry is not taken as the
    // question's text.
    q.text = std::string(TrimBlanks(Between(entries, "<Text>", "</Text>", &end)));
    CheckWidth(q.text, "NAZIV", kQuestionTextWidth);
    entries = entries.substr(end);

    for (;;) {
      const size_t entry_open = entries.find(kEntryOpen);
      if (entry_open == std::string_view::npos) break;
      entries = entries.substr(entry_open + kEntryOpen.size());
      const size_t entry_close = entries.find(kEntryClose);
      // An unclosed entry runs to the end of the piece, and `entries` becomes a default view, so
      // the next find ends the loop.
      const std::string_view e = entries.substr(0, entry_close);
      entries = entry_close == std::string_view::npos
                    ? std::string_view()
                    : entries.substr(entry_close + kEntryClose.size());
      // `entries` lies inside `text`, so the pointer difference is its offset there; a default
      // view has null data, which stands for the end of the text.
      check_rest(entries.data() == nullptr ? text.size()
                                           : static_cast<size_t>(entries.data() - text.data()));

      const std::string_view kind = TrimBlanks(Between(e, "<Tip>", "</Tip>"));
      const std::string_view id = TrimBlanks(Between(e, "<ID>", "</ID>"));
      const std::string_view label = TrimBlanks(Between(e, "<Text>", "</Text>"));
      const std::string_view checked = TrimBlanks(Between(e, "<Checked>", "</Checked>"));
      // An option not chosen is no answer; a free-text entry always is.
      if (kind != "Text" && checked.empty()) continue;
      TEntry entry;
      // A numbered entry keeps its number. When checked, its text is the shown label; otherwise (a
      // free-text entry) it is the free text.
      if (!id.empty() && id != "0") {
        if (!regional::TryParseInt(id, &entry.number))
          throw EZoras(Msg(msg::ecInvalidInteger, {id}));
        entry.selected = !checked.empty();
        (entry.selected ? entry.label : entry.text) = std::string(label);
      } else if (id == "0") {
        entry.text = std::string(label);
      } else {
        // With no ID, the free text is read from <Checked>.
        entry.text = std::string(checked);
      }
      // Both the label and the free text are held to kAnswerTextWidth.
      CheckWidth(entry.label, "NAZIV", kAnswerTextWidth);
      CheckWidth(entry.text, "ODGOVOR", kAnswerTextWidth);
      // Per question, at most kMaxProfileEntries entries are kept; the key in the message names
      // the question.
      if (q.entries.size() == static_cast<size_t>(kMaxProfileEntries)) {
        throw EZoras(
            Msg(msg::ecProfileTooManyEntries, {q.key, std::to_string(kMaxProfileEntries)}));
      }
      q.entries.push_back(std::move(entry));
    }
    // The next question is searched after this one's close tag, and the remainder is measured once
    // more.
    at = next;
    check_rest(at);
  }
  return questions;
}

// Example: questions "0_1" then "0_2"; when the first question's first entry has label "NE", that
// label is returned. When that label is empty, the first question keyed "0_1" supplies its first
// entry's label instead.
std::string TPROFILBODM::TQuestion::GateAnswer(const std::vector<TQuestion>& questions) {
  if (questions.empty()) return {};
  if (!questions[0].entries.empty() && !questions[0].entries[0].label.empty())
    return questions[0].entries[0].label;
  for (const TQuestion& q : questions) {
    if (q.key == "0_1") return q.entries.empty() ? std::string() : q.entries[0].label;
  }
  return {};
}

// Group headings come as rows with ID_VPRASANJA 0 and ZAP_STEVILKA -1, so ordering by ID_GRUPE,
// then ZAP_STEVILKA puts each heading before its questions.
std::string TPROFILBODM::GetQuestions() {
  qList.SQL().Clear();
  qList.SQL().AddAll(kQuestionsSql);
  qList.ParamByName("DAN").AsDateTime(Now().DatePart());
  qList.Open();
  std::string packet = PacketOf(qList, kQuestionFields);
  qList.Close();
  return packet;
}

std::string TPROFILBODM::GetClientAnswers(int64_t sf_osb) {
  qList.SQL().Clear();
  qList.SQL().AddAll(kClientAnswersSql);
  qList.ParamByName("sfosb").AsInteger(sf_osb);
  qList.Open();
  std::string packet = PacketOf(qList, kAnswerFields);
  qList.Close();
  // When the answer query yields no rows, the caller gets the empty template instead of an empty
  // packet.
  return packet.empty() ? GetAnswerTemplate() : packet;
}

std::string TPROFILBODM::GetAnswerTemplate() {
  qList.SQL().Clear();
  qList.SQL().AddAll(kAnswerTemplateSql);
  qList.ParamByName("datum").AsDateTime(Now().DatePart());
  qList.Open();
  std::string packet = PacketOf(qList, kTemplateFields);
  qList.Close();
  return packet;
}

// FindByKey also moves tblOSB's current row to the client.
std::string TPROFILBODM::GetClientAnswersOrTemplate(int64_t sf_osb) {
  // A client who has never saved a questionnaire gets the empty form of today's
  // questions, not the options of every question ever defined.
  const bool has_current = sf_osb > 0 && tblOSB.FindByKey({TValue::Integer(sf_osb)}) &&
                           !tblOSB.FieldByName("ID_VPRASALNIK").IsNull() &&
                           tblOSB.FieldByName("ID_VPRASALNIK").AsInteger() > 0;
  return has_current ? GetClientAnswers(sf_osb) : GetAnswerTemplate();
}

void TPROFILBODM::SaveClientQuestionnaire(std::string_view krt_bnk,
                                          std::string_view questionnaire) {
  // The register key is the clerk's only name for the client; a questionnaire for a key
  // that names no client would have nobody to belong to.
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(RequireConnection());
  if (krt_bnk.empty() || !persons->LocateOsbByKrtBnk(krt_bnk))
    throw EZoras(Msg(msg::ecProfileNoClientForKrtBnk, {krt_bnk}));
  // SaveQuestionnaire looks the client up again by this key in tblOSB.
  SaveQuestionnaire(FieldKey(persons->CurrentOsb(), "SfOsb"), questionnaire);
}

std::string TPROFILBODM::GetProfileSummary(int64_t sf_osb) {
  qList.SQL().Clear();
  qList.SQL().AddAll(kProfileSummarySql);
  qList.ParamByName("SFOSB").AsInteger(sf_osb);
  qList.Open();
  std::string packet = PacketOf(qList, kSummaryFields);
  qList.Close();
  return packet;
}

std::string TPROFILBODM::GetGeneralProfile(int64_t sf_osb) {
  qList.SQL().Clear();
  qList.SQL().AddAll(kGeneralProfileSql);
  qList.ParamByName("SFOSB").AsInteger(sf_osb);
  qList.Open();
  std::string packet = PacketOf(qList, kGeneralFields);
  qList.Close();
  return packet;
}

std::string TPROFILBODM::GetSuitableGroups(int64_t sf_osb) {
  qList.SQL().Clear();
  qList.SQL().AddAll(kSuitableGroupsSql);
  qList.ParamByName("SFOSB").AsInteger(sf_osb);
  qList.Open();
  std::string packet = PacketOf(qList, kGroupFields);
  qList.Close();
  return packet;
}

bool TPROFILBODM::IsSuitable(int64_t sf_osb, int64_t sf_vp) {
  qList.SQL().Clear();
  qList.SQL().AddAll(kIsSuitableSql);
  qList.ParamByName("SFOSB").AsInteger(sf_osb);
  qList.ParamByName("SFVP").AsInteger(sf_vp);
  qList.Open();
  // A null SFVP group or no current questionnaire yields no row, so the security counts as
  // unsuitable.
  const bool suitable = !qList.IsEmpty();
  qList.Close();
  return suitable;
}

std::string TPROFILBODM::GetFirstQuestionAnswer(int64_t sf_osb) {
  const std::string no = Msg(msg::ecTextVprasalnikNe);
  std::string answer = Msg(msg::ecTextVprasalnikDa);
  // A non-positive client gets the "yes" message without a query.
  if (sf_osb <= 0) return answer;
  qList.SQL().Clear();
  qList.SQL().AddAll(kFirstAnswerSql);
  qList.ParamByName("sfosb").AsInteger(sf_osb);
  qList.Open();
  // Only a first stored answer that, trimmed and upper-cased, equals the "no" message turns the
  // result to "no".
  if (!qList.IsEmpty() && UpperText(TrimBlanks(Text(qList, "naziv"))) == no) answer = no;
  qList.Close();
  return answer;
}

// The query is left open so callers can read the question's columns; IsOpen leaves it open too,
// while StoreQuestion closes it after reading.
bool TPROFILBODM::FindQuestion(int64_t id_vprasanja) {
  qVprasanje.SQL().SetText(kQuestionSql);
  qVprasanje.ParamByName("ID_VPRASANJA").AsInteger(id_vprasanja);
  qVprasanje.Open();
  return !qVprasanje.IsEmpty();
}

bool TPROFILBODM::IsOpen(int64_t id_vprasanja) {
  return FindQuestion(id_vprasanja) && Text(qVprasanje, "ODPRTO_VPR") == "D";
}

bool TPROFILBODM::IsScored(int64_t id_vprasanja) {
  qScored.SQL().Clear();
  qScored.SQL().AddAll(kScoredSql);
  qScored.ParamByName("ID_VPRASANJA").AsInteger(id_vprasanja);
  qScored.Open();
  const bool scored = !qScored.IsEmpty();
  qScored.Close();
  return scored;
}

// Option numbers chosen anywhere, including the 0 of free texts, are matched against every
// skipping option. Example: option 17 chosen, with preskoci_id_vprasanje 5, marks the question
// numbered 5 as skipped. Skipped questions' own choices still count.
void TPROFILBODM::MarkSkipped(std::vector<TQuestion>* questions) {
  std::set<int64_t> chosen;
  for (const TQuestion& q : *questions)
    for (const TQuestion::TEntry& e : q.entries) chosen.insert(e.number);
  std::set<int64_t> skipped;
  qSkip.SQL().SetText(kSkipOptionsSql);
  qSkip.Open();
  for (qSkip.First(); !qSkip.Eof(); qSkip.Next()) {
    const TFieldView option = qSkip.FieldByName("id_odgovor");
    const TFieldView question = qSkip.FieldByName("preskoci_id_vprasanje");
    if (!option.IsNull() && !question.IsNull() && chosen.count(option.AsInteger()) > 0)
      skipped.insert(question.AsInteger());
  }
  qSkip.Close();
  for (TQuestion& q : *questions) q.skipped = skipped.count(q.number) > 0;
}

// Only open and scored questions must be answered. A chosen option counts, and for an open
// question so does a non-blank free text. A skipped question is exempt, but any question without a
// number is refused.
void TPROFILBODM::CheckAllAnswered(const std::vector<TQuestion>& questions) {
  for (const TQuestion& q : questions) {
    if (q.number == 0) throw EZoras(Msg(msg::ecInternalErrorIdVprasanja));
    const bool open = IsOpen(q.number);
    const bool scored = !open && IsScored(q.number);
    bool answered = false;
    for (const TQuestion::TEntry& e : q.entries)
      answered = answered || e.number > 0 || (open && !IsBlankText(e.text));
    if ((open || scored) && !answered && !q.skipped) throw EZoras(Msg(msg::ecReqestVsaVprasanja));
  }
}

// Every chosen option must exist and belong to its question, so an option of another question is
// refused before any write.
void TPROFILBODM::CheckOptions(const std::vector<TQuestion>& questions) {
  for (const TQuestion& q : questions) {
    // An open question stores its free texts whatever option number they carry; a
    // skipped one stores nothing.
    if (q.skipped || IsOpen(q.number)) continue;
    for (const TQuestion::TEntry& e : q.entries) {
      if (e.number <= 0) continue;
      qOdgovor.SQL().SetText(kOptionSql);
      qOdgovor.ParamByName("ID_ODGOVOR").AsInteger(e.number);
      qOdgovor.Open();
      const bool own = !qOdgovor.IsEmpty() && !qOdgovor.FieldByName("ID_VPRASANJA").IsNull() &&
                       qOdgovor.FieldByName("ID_VPRASANJA").AsInteger() == q.number;
      qOdgovor.Close();
      if (!own) throw EZoras(Msg(msg::ecProfileUnknownOption, {std::to_string(e.number), q.key}));
    }
  }
}

// Each call creates a TIDBODM on this module's connection and draws the table's next key.
int64_t TPROFILBODM::NextKey(std::string_view table) {
  return TBODM::CreateOnConnection<TIDBODM>(RequireConnection())->NextSequenceValue(table, "");
}

// Returns false when a scored question ends with no stored answer, which makes SaveQuestionnaire
// store class 1. Adds each answer's points to *points and takes one from *unanswered per answer.
bool TPROFILBODM::StoreQuestion(int64_t id_vprasalnik, const TQuestion& question, int64_t* points,
                                int64_t* unanswered) {
  const bool found = FindQuestion(question.number);
  const bool open = found && Text(qVprasanje, "ODPRTO_VPR") == "D";
  // Read before the Close below; an unknown question stores a default value as its group.
  const TValue group = found ? qVprasanje.FieldByName("ID_SKUPINE_FIN").Value() : TValue();
  qVprasanje.Close();
  const bool scored = !open && IsScored(question.number);

  // The question row is written even when it ends up with no answers.
  const int64_t id_question = NextKey("OSB_VPRASANJE");
  InsertRow(tblVprasanje, [&] {
    tblVprasanje.FieldByName("ID_OSB_VPRASANJE").SetInteger(id_question);
    tblVprasanje.FieldByName("ID_VPRASALNIK").SetInteger(id_vprasalnik);
    tblVprasanje.FieldByName("ID_VPRASANJA").SetInteger(question.number);
    tblVprasanje.FieldByName("NAZIV").SetString(question.text);
    tblVprasanje.FieldByName("ID_SKUPINE_FIN").SetValue(group);
  });

  struct TAnswer {
    int64_t option;
    int64_t points;
    std::string label;
    std::string text;
  };
  std::vector<TAnswer> answers;
  std::string completion;  // the free text of the question's text option
  for (const TQuestion::TEntry& e : question.entries) {
    if (open) {
      // An open question stores every entry as option 0 with 0 points and its free text, whatever
      // number the entry had.
      answers.push_back({0, 0, "", e.text});
    } else if (e.number > 0) {
      qOdgovor.SQL().SetText(kOptionSql);
      qOdgovor.ParamByName("ID_ODGOVOR").AsInteger(e.number);
      qOdgovor.Open();
      // The points come from the option's TOCKE; a missing option or a null TOCKE counts 0.
      const int64_t option_points = qOdgovor.IsEmpty() || qOdgovor.FieldByName("TOCKE").IsNull()
                                        ? 0
                                        : qOdgovor.FieldByName("TOCKE").AsInteger();
      qOdgovor.Close();
      answers.push_back({e.number, option_points, e.label, e.text});
    } else if (!e.text.empty()) {
      // A later free text overwrites an earlier one, so only the last one is kept.
      completion = e.text;
    }
  }
  // The text that completes the text option goes to that option's answer, whichever of
  // the two entries came first; when the option was not chosen there is no answer to
  // complete and the text is not kept.
  if (!completion.empty()) {
    qOdgovor.SQL().SetText(kTextOptionSql);
    qOdgovor.ParamByName("ID_VPRASANJA").AsInteger(question.number);
    qOdgovor.Open();
    if (!qOdgovor.IsEmpty()) {
      // Only answers of the question's first text option receive the text.
      const int64_t text_option = qOdgovor.FieldByName("ID_ODGOVOR").AsInteger();
      for (TAnswer& a : answers)
        if (a.option == text_option) a.text = completion;
    }
    qOdgovor.Close();
  }
  for (const TAnswer& a : answers) {
    const int64_t id_answer = NextKey("OSB_ODGOVORI");
    InsertRow(tblOdgovori, [&] {
      tblOdgovori.FieldByName("ID_OSB_ODGOVORI").SetInteger(id_answer);
      tblOdgovori.FieldByName("ID_OSB_VPRASANJE").SetInteger(id_question);
      tblOdgovori.FieldByName("ID_ODGOVOR").SetInteger(a.option);
      tblOdgovori.FieldByName("TOCKE").SetInteger(a.points);
      tblOdgovori.FieldByName("NAZIV").SetString(a.label);
      tblOdgovori.FieldByName("ODGOVOR").SetString(a.text);
    });
    *points += a.points;
    // Example: 3 questions start the count at 2. Two stored answers bring it to 0, giving
    // NEOBV_ODGOVORI "N"; one brings it to 1, giving "D".
    --*unanswered;
  }
  return !(scored && answers.empty());
}

int64_t TPROFILBODM::ClassOf(int64_t points) {
  qRazred.SQL().Clear();
  qRazred.SQL().AddAll(kClassSql);
  qRazred.ParamByName("tocke").AsInteger(points);
  qRazred.ParamByName("dan").AsDateTime(Now().DatePart());
  qRazred.Open();
  // 0 when no class matches the points and today's date.
  const int64_t id = qRazred.IsEmpty() ? 0 : qRazred.FieldByName("id_razreda").AsInteger();
  qRazred.Close();
  return id;
}

// Refusals come from ReadAll, the unknown client, CheckAllAnswered, the number check and
// CheckOptions. All of them come before the first NextKey or insert.
void TPROFILBODM::SaveQuestionnaire(int64_t sf_osb, std::string_view questionnaire) {
  // Everything that can refuse the questionnaire comes before the first write.
  std::vector<TQuestion> questions = TQuestion::ReadAll(questionnaire);
  // This also leaves the client as tblOSB's current row, which the edit below changes.
  if (!tblOSB.FindByKey({TValue::Integer(sf_osb)}))
    throw EZoras(Msg(msg::ecProfileUnknownClient, {std::to_string(sf_osb)}));
  MarkSkipped(&questions);
  // When the first answer, upper-cased, is the "no" message, every open or scored question must be
  // answered.
  const bool all_required =
      UpperText(TQuestion::GateAnswer(questions)) == Msg(msg::ecTextVprasalnikNe);
  if (all_required) CheckAllAnswered(questions);
  for (const TQuestion& q : questions)
    if (!q.skipped && q.number == 0) throw EZoras(Msg(msg::ecInternalErrorIdVprasanja));
  CheckOptions(questions);

  const int64_t id = NextKey("OSB_VPRASALNIK");
  int64_t points = 0;
  bool complete = true;
  // One less than the question count, skipped questions included; StoreQuestion lowers it per
  // stored answer.
  int64_t unanswered = static_cast<int64_t>(questions.size()) - 1;
  for (const TQuestion& q : questions) {
    if (q.skipped) continue;
    if (!StoreQuestion(id, q, &points, &unanswered)) complete = false;
  }
  // A scored question without answers forces class 1 instead of the class of the points.
  const int64_t klass = complete ? ClassOf(points) : 1;
  const TDateTime now = Now();
  // The questionnaire row carries the key its question rows were given, with today's day, the
  // current time and the calling user.
  InsertRow(tblVprasalnik, [&] {
    tblVprasalnik.FieldByName("ID_VPRASALNIK").SetInteger(id);
    tblVprasalnik.FieldByName("SFOSB").SetInteger(sf_osb);
    tblVprasalnik.FieldByName("NEOBV_ODGOVORI").SetString(unanswered > 0 ? "D" : "N");
    tblVprasalnik.FieldByName("TOCKE").SetInteger(points);
    tblVprasalnik.FieldByName("ID_RAZREDA").SetInteger(klass);
    tblVprasalnik.FieldByName("DATUM").SetDateTime(now.DatePart());
    tblVprasalnik.FieldByName("CAS").SetDateTime(now);
    tblVprasalnik.FieldByName("USER_VNOSA").SetString(RequireConnection().CallContext().Usr);
  });

  // The client now points at this questionnaire, and the client-based reads in this module follow
  // that pointer.
  TPendingRow pending(tblOSB, TPendingRow::TStart::kEdit);
  tblOSB.FieldByName("ID_VPRASALNIK").SetInteger(id);
  pending.Post();

  // One result row per group of the chosen class; a class with no groups, or class 0, writes none.
  qRezultat.SQL().SetText(kClassGroupsSql);
  qRezultat.ParamByName("IDRAZREDA").AsInteger(klass);
  qRezultat.Open();
  for (qRezultat.First(); !qRezultat.Eof(); qRezultat.Next()) {
    const TValue group = qRezultat.FieldByName("ID_SKUPINE_FIN").Value();
    const int64_t id_result = NextKey("OSB_VPRASALNIK_REZULTAT");
    InsertRow(tblRezultat, [&] {
      tblRezultat.FieldByName("ID_OVR_REZULTAT").SetInteger(id_result);
      tblRezultat.FieldByName("ID_VPRASALNIK").SetInteger(id);
      tblRezultat.FieldByName("ID_SKUPINE_FIN").SetValue(group);
    });
  }
  qRezultat.Close();
}

}  // namespace zoras
