#include "services/branch/profile_operations.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/messages.h"
#include "clients/osb.h"
#include "clients/packet_layout.h"
#include "clients/profil.h"
#include "packet/multi_packet.h"
#include "packet/request.h"
#include "services/register_log.h"

namespace zoras {
namespace {

constexpr std::string_view kRequest = "AXMLDPREQUEST";
constexpr std::string_view kResponse = "AXMLMPDPRESPONSE";

// The call's response, emptied first (a failure answers none), and the request's KrtBnk.
// Throws "INTERNAL ERROR !" for an unreadable request, "Field 'KrtBnk' not found".
std::string& StartResponse(TOperationScope& scope, std::string* krt_bnk) {
  TInvocation& call = scope.Call();
  std::string& response = call.Var(kResponse);
  response.clear();
  *krt_bnk = LoadRequest(call.Str(kRequest)).Text("KrtBnk");
  return response;
}

// One of the evaluated profile's forms: its section and the module's call that fills it.
using TProfileForm = std::string (TPROFILBODM::*)(int64_t sf_osb);

// The client `krt_bnk` names, as section OSB, then the section `name` of that client's
// evaluated profile; a key that names nobody gives the profile of client 0, which is
// empty, and no OSB section.
void AnswerProfileForm(TOperationScope& scope, std::string_view name, TProfileForm form) {
  std::string krt_bnk;
  std::string& response = StartResponse(scope, &krt_bnk);

  TMultiPacketWriter sections;
  int64_t sf_osb = 0;
  auto persons = TBODM::CreateOnConnection<TOSBBODM>(scope.Connection());
  if (!krt_bnk.empty()) {
    const std::string person = persons->GetOsbByKrtBnk(krt_bnk);
    if (!person.empty()) {
      sections.Add("OSB", person);
      sf_osb = FieldKey(persons->CurrentOsb(), "SfOsb");
    }
  }
  auto profile = TBODM::CreateOnConnection<TPROFILBODM>(scope.Connection());
  sections.Add(name, ((*profile).*form)(sf_osb));
  response = sections.Text();
}

}  // namespace

void GetProfilWork(TOperationScope& scope) {
  std::string krt_bnk;
  std::string& response = StartResponse(scope, &krt_bnk);

  TMultiPacketWriter sections;
  int64_t sf_osb = 0;
  if (!krt_bnk.empty()) {
    // The form shows the client as the bank's register knows it today.
    const int64_t imported = OpenBankRegister(scope.Connection())->ImportClient(krt_bnk);
    auto persons = TBODM::CreateOnConnection<TOSBBODM>(scope.Connection());
    if (!persons->LocateOsb(imported))
      ThrowInternalError("OSB " + std::to_string(imported) + " not found after its import");
    sections.Add("OSB", persons->GetOsbByKrtBnk(krt_bnk));
    sf_osb = FieldKey(persons->CurrentOsb(), "SfOsb");
  }
  auto profile = TBODM::CreateOnConnection<TPROFILBODM>(scope.Connection());
  sections.Add("PROFIL_VPR", profile->GetQuestions());
  sections.Add("PROFIL_ODG", profile->GetClientAnswersOrTemplate(sf_osb));
  response = sections.Text();
}

void GetProfilCalcWork(TOperationScope& scope) {
  AnswerProfileForm(scope, "PROFIL_CALC", &TPROFILBODM::GetProfileSummary);
}

void GetProfilCalc2SplosnoWork(TOperationScope& scope) {
  AnswerProfileForm(scope, "PROFIL_CALC2Splosno", &TPROFILBODM::GetGeneralProfile);
}

void GetProfilCalc2UstrezneSkupineWork(TOperationScope& scope) {
  AnswerProfileForm(scope, "PROFIL_CALC2UstrezneSkupine", &TPROFILBODM::GetSuitableGroups);
}

void SaveProfilWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  TBODM::CreateOnConnection<TPROFILBODM>(scope.Connection())
      ->SaveClientQuestionnaire(call.Str("AKrtBnk"), call.Str("AXMLVpras"));
}

void CheckUstreznostClient(const TInvocation& call) {
  if (call.Int("ASfOsb") <= 0) throw EZoras(Msg(msg::ecInternalErrorSfOsb));
}

void GetUstreznostWork(TOperationScope& scope) {
  TInvocation& call = scope.Call();
  call.SetResult(TBODM::CreateOnConnection<TPROFILBODM>(scope.Connection())
                     ->IsSuitable(call.Int("ASfOsb"), call.Int("ASfVp")));
}

}  // namespace zoras
