// TPROFILBODM: the investor profile. The questionnaire's definition (questions, answer
// options with their points, profile classes and the instrument groups that suit each
// class) is maintained outside the server and only read here; a client's filled
// questionnaires are stored with their total points, class and suitable groups, and the
// last one saved is the client's current one (OSB.ID_VPRASALNIK). A security suits a
// client when its instrument group is among the groups stored with that questionnaire.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"

namespace zoras {

// What a filled questionnaire text may hold: more is refused, nothing stored.
inline constexpr int kMaxProfileQuestions = 101;
inline constexpr int kMaxProfileEntries = 100;
// Characters of the text that may follow any question or answer entry read.
inline constexpr int kMaxProfileRestChars = 15000;

class TPROFILBODM : public TBODM {
 public:
  // The question groups, each as a heading row (question 0, order -1), with their valid
  // questions: ID_VPRASANJA, ZAP_STEVILKA, NAZIV, ODPRTO_VPR, VEC_ODGOVOROV, ID_GRUPE.
  // Empty text when there is none. Throws the database's error.
  std::string GetQuestions();

  // Every option of every question (a question without options as one row) with the
  // client's choices in its latest questionnaire ("Checked") and the free texts stored:
  // ID_ODGOVOR, NAZIV, ID_VPRASANJA, TEKST_ODG, Checked, ODGOVOR. Without any question,
  // the answer template. Throws the database's error.
  std::string GetClientAnswers(int64_t sf_osb);

  // The valid questions with their options and empty answers: the fields of
  // GetClientAnswers, then ZAP_STEVILKA, ODPRTO_VPR, VEC_ODGOVOROV, ID_GRUPE,
  // ID_SKUPINE_FIN. Empty text when there is none. Throws the database's error.
  std::string GetAnswerTemplate();

  // Reads a filled questionnaire text, checks it, and stores it for client `sf_osb` with
  // its points, class and suitable groups as the client's current questionnaire. Starts
  // no transaction: the caller runs it in one, so that a failure leaves nothing behind.
  // Throws EZoras "Prosim, odgovorite na vsa vprašanja." when the first question is
  // answered "NE" and a scored or open question is left unanswered; "INTERNAL ERROR :
  // IdVprasanja!" for a question key without a number after "_"; the conversion message
  // for an option number that is no integer; "Vprašalnik ima več kot %s vprašanj.",
  // "Vprašanje %s ima več kot %s odgovorov.", "Besedilo vprašalnika je predolgo ..." and
  // "Vrednost polja %s je predolga (največ %s znakov)." for a text beyond what is held;
  // "Odgovor %s ni med možnostmi vprašanja %s." for an answer to a closed question whose
  // option does not exist or belongs to another question; "Stranka %s ne obstaja." for a
  // client without an OSB row. All of these come before
  // anything is written. Otherwise the database's, the sequences' and the trail's errors.
  void SaveQuestionnaire(int64_t sf_osb, std::string_view questionnaire);

  // The questionnaire form of client `sf_osb`: the client's answers (GetClientAnswers)
  // when the client has a current questionnaire, otherwise the empty answer template
  // (GetAnswerTemplate), also for client 0 or a client that does not exist. Throws the
  // database's error.
  std::string GetClientAnswersOrTemplate(int64_t sf_osb);

  // SaveQuestionnaire for the client whose bank register key is `krt_bnk` (of several,
  // the one with the lowest SfOsb). Throws EZoras "Stranka s šifro komitenta '%s' ne
  // obstaja; vprašalnik ni shranjen." when no client has that key (an empty key
  // included), before anything is read or written; otherwise what SaveQuestionnaire
  // throws.
  void SaveClientQuestionnaire(std::string_view krt_bnk, std::string_view questionnaire);

  // The general result of the client's current questionnaire and its per-group results:
  // SKUPINA, RAZRED, PROFIL, USTREZNOST. Empty text when there is none.
  std::string GetProfileSummary(int64_t sf_osb);
  // The class and points of the client's current questionnaire: PROFIL, RAZRED, TOCKE.
  // Empty text when there is none.
  std::string GetGeneralProfile(int64_t sf_osb);
  // The names (NAZIV) of the instrument groups that the class of the client's current
  // questionnaire suits, as the class definitions say today. Empty text when none.
  std::string GetSuitableGroups(int64_t sf_osb);
  // Whether the instrument group of security `sf_vp` is among the groups stored with the
  // client's current questionnaire; false without either.
  bool IsSuitable(int64_t sf_osb, int64_t sf_vp);
  // "NE" when the client's current questionnaire answers its first question "NE"
  // (letter case and blanks ignored), else "DA".
  std::string GetFirstQuestionAnswer(int64_t sf_osb);

 private:
  struct TQuestion;
  // The question's definition row in qVprasanje; false when there is none.
  bool FindQuestion(int64_t id_vprasanja);
  // Whether question `id_vprasanja` is open (answered with free text).
  bool IsOpen(int64_t id_vprasanja);
  // Whether question `id_vprasanja` has an option worth points.
  bool IsScored(int64_t id_vprasanja);
  // Marks the questions that the chosen options make unnecessary.
  void MarkSkipped(std::vector<TQuestion>* questions);
  // Refuses a questionnaire that leaves a scored or open question unanswered.
  void CheckAllAnswered(const std::vector<TQuestion>& questions);
  // Refuses an answer to a closed question with an option that is not one of its own.
  void CheckOptions(const std::vector<TQuestion>& questions);
  // Stores one question with its answers, adding the options' points to `points` and
  // taking one from `unanswered` for each answer row; returns whether it got one.
  bool StoreQuestion(int64_t id_vprasalnik, const TQuestion& question, int64_t* points,
                     int64_t* unanswered);
  // The class of a complete questionnaire with `points`; 0 when none qualifies.
  int64_t ClassOf(int64_t points);
  // The next key of `table` from its sequence.
  int64_t NextKey(std::string_view table);

  TFQuery qList{this, "qList"};
  TFQuery qVprasanje{this, "qVprasanje"};
  TFQuery qScored{this, "qScored"};
  TFQuery qSkip{this, "qSkip"};
  TFQuery qRazred{this, "qRazred"};
  TFQuery qRezultat{this, "qRezultat"};
  TFQuery qOdgovor{this, "qOdgovor"};
  TFilter tblOSB{this, "tblOSB", "OSB", "SFOSB"};
  TFilter tblVprasalnik{this, "tblVprasalnik", "OSB_VPRASALNIK", "ID_VPRASALNIK"};
  TFilter tblVprasanje{this, "tblVprasanje", "OSB_VPRASANJE", "ID_OSB_VPRASANJE"};
  TFilter tblOdgovori{this, "tblOdgovori", "OSB_ODGOVORI", "ID_OSB_ODGOVORI"};
  TFilter tblRezultat{this, "tblRezultat", "OSB_VPRASALNIK_REZULTAT", "ID_OVR_REZULTAT"};
};

}  // namespace zoras
