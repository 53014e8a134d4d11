// The branch's investor-profile operations: the questionnaire form of a client named by
// the bank register key (KrtBnk), its save, the evaluated profile in its three forms, and
// whether a security suits a client. Every response section is written, an empty one too.
#pragma once

#include "services/frame.h"

namespace zoras {

// GetProfil(AXMLDPREQUEST; var AXMLMPDPRESPONSE): with a KrtBnk, the client imported (or
// refreshed) from the bank's register as section OSB; then PROFIL_VPR, the questions, and
// PROFIL_ODG, the client's answers or the empty template. Throws EZoras "Komitent %s ne
// obstaja v DadAru-u." for a key the register does not hold, "Field 'KrtBnk' not found"
// for a request without the field, "INTERNAL ERROR !" for an unreadable request.
void GetProfilWork(TOperationScope& scope);
// GetProfilCalc, GetProfilCalc2Splosno, GetProfilCalc2UstrezneSkupine(AXMLDPREQUEST; var
// AXMLMPDPRESPONSE): the client KrtBnk names as section OSB (none when it names nobody),
// then its profile summary (PROFIL_CALC), general profile (PROFIL_CALC2Splosno) or
// suitable instrument groups (PROFIL_CALC2UstrezneSkupine). No import from the register.
void GetProfilCalcWork(TOperationScope& scope);
void GetProfilCalc2SplosnoWork(TOperationScope& scope);
void GetProfilCalc2UstrezneSkupineWork(TOperationScope& scope);
// SaveProfil(AKrtBnk, AXMLVpras): stores the filled questionnaire for the client AKrtBnk
// names, as the client's current one. The frame's transaction holds every row: a refusal
// or failure leaves none. Throws what TPROFILBODM::SaveClientQuestionnaire throws.
void SaveProfilWork(TOperationScope& scope);
// GetUstreznost(ASfOsb, ASfVp): whether security ASfVp suits client ASfOsb.
void GetUstreznostWork(TOperationScope& scope);
// Refuses GetUstreznost for a client key of 0 or less with "INTERNAL ERROR
// [sfosb=null]!", before the session is checked.
void CheckUstreznostClient(const TInvocation& call);

}  // namespace zoras
