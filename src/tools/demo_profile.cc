/*
 * Fills a demo database's investor-profile tables. InsertDemoProfile first has InsertDefinition
 * write the fixed questions, options, classes and instrument groups from the constant tables. It
 * then pairs the clients with KrtBnk set, in SfOsb order, with the entries of DemoQuestionnaires,
 * one each, and hands every pair to InsertQuestionnaire. That function stores the questions asked
 * and the answers given, sums the points overall and per instrument group, picks a class and
 * writes the questionnaire, its suited groups and one result per group. Stored rows take their
 * keys from the database sequences through NextKey, except the per-group results, whose keys
 * derive from the questionnaire key.
 */
#include "tools/demo_profile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/demo_rows.h"

namespace zoras {
namespace {

using TRow = TDemoRow;

TValue Text(std::string_view text) { return TValue::Text(std::string(text)); }
TValue Int(int64_t value) { return TValue::Integer(value); }
TValue Null() { return TValue(); }

// The next value of a table's key sequence, as the profile module draws it.
int64_t NextKey(TDbConnection& db, std::string_view table) {
  // Each call advances the sequence named by the table plus "_SEQ", so a questionnaire and each of
  // its question, answer and class-result rows take one draw apiece.
  return db
      .Query("SELECT NEXTVAL FOR " + std::string(table) + "_SEQ AS NewId FROM SYSIBM.SYSDUMMY1")
      .FieldByName("NewId")
      .AsInteger();
}

// These values are also the SKUPINE_FIN keys: InsertDefinition numbers kGroupNames from 1 in this
// same order.
enum TFinGroup { kBonds = 1, kShares = 2, kFunds = 3, kDerivatives = 4 };

struct TQuestion {
  // group is the question group 1 or 2 that InsertDefinition creates; a question whose fin_group
  // is set adds its option points to that group's total as well as to the questionnaire's.
  int id, group, fin_group;  // fin_group 0: none
  // open marks a free-text question, answered with option 0; several is only copied into
  // VEC_ODGOVOROV.
  bool open, several;
  std::string_view text;
};
constexpr std::array<TQuestion, 7> kQuestions = {{
    {1, 1, 0, false, false, "Ali želite izpolniti vprašalnik o primernosti naložb?"},
    {2, 1, kShares, false, false, "Kakšne so vaše izkušnje z vlaganjem v delnice?"},
    {3, 1, kDerivatives, false, false, "Ali ste že vlagali v izvedene finančne instrumente?"},
    {4, 1, kDerivatives, false, false,
     "Kako pogosto ste v zadnjem letu trgovali z izvedenimi instrumenti?"},
    {5, 2, 0, false, false, "Kakšen je vaš naložbeni horizont?"},
    {6, 2, 0, false, true, "Kolikšno izgubo vložka bi še sprejeli?"},
    {7, 2, 0, true, false, "Opišite svoj naložbeni cilj."},
}};

struct TOption {
  int id, question, points;
  std::string_view text;
  bool with_text = false;  // completed with a free text
  int skips = 0;           // the question that choosing it makes unnecessary
};
// Each id is the question number times 100 plus a running number, so 603 is the third option of
// question 6; InsertQuestionnaire finds options by this id through Option.
constexpr std::array<TOption, 17> kOptions = {{
    {101, 1, 0, "DA"},
    {102, 1, 0, "NE"},
    {201, 2, 0, "Nobenih"},
    {202, 2, 5, "Do 3 let"},
    {203, 2, 10, "Več kot 3 leta"},
    {301, 3, 0, "Ne", false, 4},
    {302, 3, 10, "Da"},
    {401, 4, 5, "Manj kot 10-krat"},
    {402, 4, 15, "10-krat ali več"},
    {501, 5, 0, "Do 1 leta"},
    {502, 5, 5, "Od 1 do 5 let"},
    {503, 5, 10, "Več kot 5 let"},
    {601, 6, 0, "Nobene"},
    {602, 6, 5, "Do 10 %"},
    {603, 6, 10, "Do 30 %"},
    {604, 6, 0, "Drugo", true},
    {605, 6, 0, "Ne vem"},
}};

struct TClass {
  int id;
  std::string_view name;
  int from, to;               // 0, 0 for the class of an incomplete questionnaire
  std::array<int, 4> groups;  // the instrument groups that suit it, 0 for none
};
// The ranges of classes 2 to 5 cover 0 to 100 without gaps; class 1 is never chosen by points,
// only when a scored question stays unanswered.
constexpr std::array<TClass, 5> kClasses = {{
    {1, "Nepopoln vprašalnik", 0, 0, {0, 0, 0, 0}},
    {2, "Konzervativen", 0, 10, {kBonds, 0, 0, 0}},
    {3, "Zmeren", 11, 25, {kBonds, kFunds, 0, 0}},
    {4, "Uravnotežen", 26, 40, {kBonds, kFunds, kShares, 0}},
    {5, "Dinamičen", 41, 100, {kBonds, kFunds, kShares, kDerivatives}},
}};

// The class of a client's points in one instrument group, and whether the group suits a
// client in it: shares and derivatives, which questions score.
struct TGroupClass {
  int id, klass, from, to, group;
  std::string_view suits;
};
// klass names a kClasses id. Within each group the ranges do not overlap, so at most one row
// matches a group's points.
constexpr std::array<TGroupClass, 4> kGroupClasses = {{
    {1, 2, 0, 4, kShares, "N"},
    {2, 4, 5, 10, kShares, "D"},
    {3, 2, 0, 9, kDerivatives, "N"},
    {4, 5, 10, 30, kDerivatives, "D"},
}};
constexpr std::array<int, 4> kFinGroups = {kBonds, kShares, kFunds, kDerivatives};

// One answer of a demo client: the option chosen (0 for the open question) and a text.
struct TAnswer {
  int question, option;
  std::string_view text;
};
struct TFilled {
  std::vector<TAnswer> answers;
  int questions_read;  // questions the branch sent, the skipped ones too
};

const std::vector<TFilled>& DemoQuestionnaires() {
  // The five entries total 55, 15, 0, 30 and 30 points, which gives classes 5, 3, 2 and 4 to the
  // first four; the fifth leaves scored question 4 unanswered and gets class 1.
  static const std::vector<TFilled> filled = {
      {{{1, 101, ""},
        {2, 203, ""},
        {3, 302, ""},
        {4, 402, ""},
        {5, 503, ""},
        {6, 603, ""},
        {7, 0, "Dolgoročna rast premoženja"}},
       7},
      {{{1, 101, ""},
        {2, 202, ""},
        {3, 301, ""},
        {5, 502, ""},
        {6, 602, ""},
        {7, 0, "Varčevanje za študij otrok"}},
       7},
      {{{1, 101, ""},
        {2, 201, ""},
        {3, 301, ""},
        {5, 501, ""},
        {6, 601, ""},
        {7, 0, "Ohranitev vrednosti prihrankov"}},
       7},
      // The first question answered "NE": every question had to be answered.
      {{{1, 102, ""},
        {2, 203, ""},
        {3, 302, ""},
        {4, 401, ""},
        {5, 502, ""},
        {6, 604, "Do 20 %"},
        {7, 0, "Dodaten dohodek"}},
       7},
      // Question 4 left unanswered: incomplete.
      {{{1, 101, ""}, {2, 202, ""}, {3, 302, ""}, {5, 503, ""}, {6, 602, ""}}, 7},
  };
  return filled;
}

// An id that no option has, such as 0 for the open question, falls back to the first option, which
// scores 0 and skips nothing.
const TOption& Option(int id) {
  for (const TOption& o : kOptions)
    if (o.id == id) return o;
  return kOptions[0];
}

// The class of a complete questionnaire: the one whose range holds the points or, failing
// that, the highest below them.
int ClassOf(int points) {
  // found_to starts below every range end, so the first class that qualifies is taken.
  int found = 0, found_to = -1;
  for (const TClass& c : kClasses) {
    if (c.id == 1) continue;
    // A class qualifies if its range holds the points or lies wholly below them, and the widest
    // end wins: 55 points pass classes 2 to 5 and pick class 5, while 120 points fit no range and
    // still get class 5 as the highest below.
    if (((c.from <= points && c.to >= points) || c.to <= points) && c.to > found_to) {
      found = c.id;
      found_to = c.to;
    }
  }
  return found;
}

// Ends by giving every SFVP row the group of its SfFin kind; a kind other than D, O or S gets
// NULL, since the CASE has no ELSE.
void InsertDefinition(TDbConnection& db) {
  InsertDemoRow(db, "GRUPE_VPRASANJ",
                {{"ID_GRUPE", Int(1)}, {"NAZIV", Text("Znanje in izkušnje")}});
  InsertDemoRow(db, "GRUPE_VPRASANJ",
                {{"ID_GRUPE", Int(2)}, {"NAZIV", Text("Finančni položaj in naložbeni cilji")}});
  for (const TQuestion& q : kQuestions) {
    InsertDemoRow(db, "PROFILI_VPRASANJA",
                  {{"ID_VPRASANJA", Int(q.id)},
                   {"ZAP_STEVILKA", Int(q.id)},
                   {"NAZIV", Text(q.text)},
                   {"ODPRTO_VPR", Text(q.open ? "D" : "N")},
                   {"VEC_ODGOVOROV", Text(q.several ? "D" : "N")},
                   {"ID_GRUPE", Int(q.group)},
                   {"ID_SKUPINE_FIN", q.fin_group == 0 ? Null() : Int(q.fin_group)}});
  }
  for (const TOption& o : kOptions) {
    InsertDemoRow(db, "PROFILI_ODGOVORI",
                  {{"ID_ODGOVOR", Int(o.id)},
                   {"ID_VPRASANJA", Int(o.question)},
                   {"NAZIV", Text(o.text)},
                   {"TEKST_ODG", Text(o.with_text ? "D" : "N")},
                   {"TOCKE", Int(o.points)},
                   {"PRESKOCI_VPRASANJE", Text(o.skips != 0 ? "D" : "N")},
                   {"PRESKOCI_ID_VPRASANJE", o.skips != 0 ? Int(o.skips) : Null()}});
  }
  constexpr std::array<std::string_view, 4> kGroupNames = {
      "Obveznice", "Delnice", "Vzajemni skladi", "Izvedeni finančni instrumenti"};
  for (size_t i = 0; i < kGroupNames.size(); ++i) {
    // The keys i + 1 match TFinGroup's values, which kQuestions and kClasses use as group ids.
    InsertDemoRow(db, "SKUPINE_FIN",
                  {{"ID_SKUPINE_FIN", Int(static_cast<int64_t>(i) + 1)},
                   {"NAZIV", Text(kGroupNames[i])},
                   {"AKT", Text("D")}});
  }
  for (const TClass& c : kClasses) {
    const bool incomplete = c.id == 1;
    // Class 1 is stored with null point bounds, matching its 0, 0 placeholder range.
    InsertDemoRow(db, "PROFILI_RAZREDI",
                  {{"ID_RAZREDA", Int(c.id)},
                   {"NAZIV", Text(c.name)},
                   {"TOCKE_OD", incomplete ? Null() : Int(c.from)},
                   {"TOCKE_DO", incomplete ? Null() : Int(c.to)}});
    for (int group : c.groups) {
      if (group == 0) continue;
      InsertDemoRow(db, "PROFILI_RAZREDI_REZULTAT",
                    {{"ID_RAZREDA", Int(c.id)}, {"ID_SKUPINE_FIN", Int(group)}});
    }
  }
  // The classes of the instrument groups that questions score, which the per-group
  // results name.
  for (const TGroupClass& c : kGroupClasses) {
    InsertDemoRow(db, "PROFILI_RAZREDI_FIN",
                  {{"ID_RAZREDA_FIN", Int(c.id)},
                   {"ID_RAZREDA", Int(c.klass)},
                   {"TOCKE_OD", Int(c.from)},
                   {"TOCKE_DO", Int(c.to)},
                   {"ID_SKUPINE_FIN", Int(c.group)},
                   {"USTREZNOST", Text(c.suits)}});
  }
  // The demo securities' groups follow their kind: shares, bonds, funds.
  db.Execute(
      "UPDATE SFVP SET ID_SKUPINE_FIN = CASE SfFin WHEN 'D' THEN 2 WHEN 'O' THEN 1 "
      "WHEN 'S' THEN 3 END",
      {});
}

void InsertQuestionnaire(TDbConnection& db, int64_t sf_osb, const TFilled& filled, TDateTime when) {
  // The key is drawn first because every question row names it, and the questionnaire row itself
  // goes in only after all answers are summed.
  const int64_t id = NextKey(db, "OSB_VPRASALNIK");
  int points = 0, rows = 0;
  // By kFinGroups' order: the points, the group's questions asked and those answered.
  std::array<int, kFinGroups.size()> group_points{}, group_asked{}, group_answered{};
  bool complete = true;
  for (const TQuestion& q : kQuestions) {
    // Only the first answer to a question counts; a later one for the same question is ignored.
    const TAnswer* first = nullptr;
    for (const TAnswer& a : filled.answers)
      if (a.question == q.id && first == nullptr) first = &a;
    // An unanswered question that an answer made unnecessary is not stored.
    bool skipped = false;
    // Any chosen option that skips this question drops it, whether or not it was answered: in the
    // second entry, option 301 drops question 4. The open answer's option 0 resolves to an option
    // that skips nothing.
    for (const TAnswer& a : filled.answers) skipped = skipped || Option(a.option).skips == q.id;
    if (skipped) continue;
    // A scored question counts as asked once it is stored, even if it then goes unanswered.
    for (size_t g = 0; g < kFinGroups.size(); ++g)
      if (q.fin_group == kFinGroups[g]) ++group_asked[g];
    const int64_t id_question = NextKey(db, "OSB_VPRASANJE");
    InsertDemoRow(db, "OSB_VPRASANJE",
                  {{"ID_OSB_VPRASANJE", Int(id_question)},
                   {"ID_VPRASALNIK", Int(id)},
                   {"ID_VPRASANJA", Int(q.id)},
                   {"NAZIV", Text(q.text)},
                   {"ID_SKUPINE_FIN", q.fin_group == 0 ? Null() : Int(q.fin_group)}});
    // The question row stays stored without an answer; only a question with a point-bearing option
    // makes the questionnaire incomplete, so a skipped answer to question 1, 5 or 7 would not.
    if (first == nullptr) {
      // A scored question without an answer leaves the questionnaire incomplete.
      for (const TOption& o : kOptions)
        if (o.question == q.id && o.points > 0) complete = false;
      continue;
    }
    const TOption& option = Option(first->option);
    // An open answer stores option 0, no points and no option text, only the client's own text.
    const bool open = first->option == 0;
    InsertDemoRow(db, "OSB_ODGOVORI",
                  {{"ID_OSB_ODGOVORI", Int(NextKey(db, "OSB_ODGOVORI"))},
                   {"ID_OSB_VPRASANJE", Int(id_question)},
                   {"ID_ODGOVOR", Int(first->option)},
                   {"TOCKE", Int(open ? 0 : option.points)},
                   {"NAZIV", Text(open ? "" : option.text)},
                   {"ODGOVOR", Text(first->text)}});
    ++rows;
    if (!open) points += option.points;
    for (size_t g = 0; g < kFinGroups.size(); ++g) {
      if (q.fin_group != kFinGroups[g] || open) continue;
      group_points[g] += option.points;
      ++group_answered[g];
    }
  }
  // For the fifth entry complete is false, so its 30 points are stored while the class is 1.
  const int klass = complete ? ClassOf(points) : 1;
  InsertDemoRow(db, "OSB_VPRASALNIK",
                {{"ID_VPRASALNIK", Int(id)},
                 {"SFOSB", Int(sf_osb)},
                 {"NEOBV_ODGOVORI", Text(filled.questions_read - 1 - rows > 0 ? "D" : "N")},
                 {"TOCKE", Int(points)},
                 {"ID_RAZREDA", Int(klass)},
                 {"DATUM", TValue::Date(when.DatePart())},
                 {"CAS", TValue::DateTime(when)},
                 {"USER_VNOSA", Text("ana")}});
  TSqlParams params;
  params.Set("ID", Int(id));
  params.Set("SFOSB", Int(sf_osb));
  // Points the client's OSB row at this questionnaire, so a client with several questionnaires
  // would keep the last one inserted.
  db.Execute("UPDATE OSB SET ID_VPRASALNIK = :ID WHERE SfOsb = :SFOSB", params);
  // The suited instrument groups come from the chosen class's groups list; class 1 lists none, so
  // an incomplete questionnaire gets no rows here.
  for (const TClass& c : kClasses) {
    if (c.id != klass) continue;
    for (int group : c.groups) {
      if (group == 0) continue;
      InsertDemoRow(db, "OSB_VPRASALNIK_REZULTAT",
                    {{"ID_OVR_REZULTAT", Int(NextKey(db, "OSB_VPRASALNIK_REZULTAT"))},
                     {"ID_VPRASALNIK", Int(id)},
                     {"ID_SKUPINE_FIN", Int(group)}});
    }
  }
  // The per-group results, as the bank's own scoring writes them: a group that questions
  // score gets the class its points reach; the others none.
  for (size_t g = 0; g < kFinGroups.size(); ++g) {
    // Bonds and funds have no kGroupClasses rows, so they stay null. In the first entry, shares
    // reach 10 (row 2, "D") and derivatives 25 (row 4, "D").
    const TGroupClass* reached = nullptr;
    for (const TGroupClass& c : kGroupClasses) {
      if (c.group == kFinGroups[g] && c.from <= group_points[g] && group_points[g] <= c.to)
        reached = &c;
    }
    InsertDemoRow(db, "OSB_PROFILI_SKUPINEFI",
                  {{"ID_OSB_PROFILI", Int(id * 10 + kFinGroups[g])},
                   {"ID_VPRASALNIK", Int(id)},
                   {"ID_SKUPINE_FIN", Int(kFinGroups[g])},
                   {"ID_RAZREDA_FIN", reached ? Int(reached->id) : Null()},
                   {"USTREZNOST", reached ? Text(reached->suits) : Null()},
                   {"TOCKE", Int(group_points[g])},
                   {"STTOCKOVANIHVPRASANJ", Int(group_asked[g])},
                   {"STODGTOCKOVANIHVPRASANJ", Int(group_answered[g])}});
  }
}

}  // namespace

void InsertDemoProfile(TDbConnection& db, TDateTime today) {
  InsertDefinition(db);
  TMemTable clients = db.Query("SELECT SfOsb FROM OSB WHERE KrtBnk IS NOT NULL ORDER BY SfOsb", {});
  const std::vector<TFilled>& filled = DemoQuestionnaires();
  size_t i = 0;
  // At most five clients get a questionnaire; with fewer clients, the later entries go unused.
  for (clients.First(); !clients.Eof() && i < filled.size(); clients.Next(), ++i) {
    // Client i answers 30 - 3i days before today at 9 + i hours and 15 minutes: the third client
    // (i = 2) answered 24 days back at 11:15. today's own time of day is dropped by Encode.
    const TDateParts day = today.AddDays(-30 + static_cast<int64_t>(i) * 3).Decode();
    const TDateTime when =
        TDateTime::Encode(day.year, day.month, day.day, 9 + static_cast<int>(i), 15, 0);
    InsertQuestionnaire(db, clients.FieldByName("SfOsb").AsInteger(), filled[i], when);
  }
}

}  // namespace zoras
