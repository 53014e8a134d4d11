// Headquarters' screens of a package's parties: the authorised persons (with a person
// added from the bank's client register), the client's classification codes, and one
// third-right entry. A screen opens in "EDIT" for the user who holds the package under
// review, unless the package is closed ("Z"); for everybody else in "BROWSE".
#pragma once

#include <string>
#include <string_view>

#include "packet/mem_table.h"
#include "services/frame.h"

namespace zoras {

// The mode of `package` (a NETPAKET row) for the headquarters user `caller`.
std::string_view HqPackageMode(const TMemTable& package, std::string_view caller);

// GetOrderPoo(AXMLDPREQUEST, var AXMLMPDPRESPONSE): the authorised persons of package
// IdNetPaket (NETPOO) and of contract IdPog, the package's when "0" (POO), the client
// SfOsb, the package's when empty or "0" (OSB), and the contract (POG); the result is the
// mode. With a KrtBnk of a known client, that person is refreshed from the bank's client
// register and added to the package as an authorised person of kind "P" first (a key of
// nobody known adds nobody). Writes in the caller's transaction. Throws EZoras "INTERNAL
// ERROR !" for an unreadable request or a missing package, "INTERNAL ERROR! Napaka pri
// prepisu iz DADARU vmesnika." when the refreshed person cannot be found, "Pooblaščena
// oseba je že vnešena." for a person the package or contract has already, "Field '%s'
// not found" for a missing field, and the register's refusals.
void HqGetOrderPooWork(TOperationScope& scope);

// GetOsbSif(AXMLDPREQUEST, var AXMLMPDPRESPONSE): the client SfOsb (the package's when
// empty) as OSB and, to edit, the code lists SIFSOS, SIFKDL and SIFBON; the result is the
// mode of package IdNetPaket. Throws EZoras "INTERNAL ERROR !" for an unreadable request
// or a missing package, "Field '%s' not found" for a missing field and the conversion
// message for an SfOsb that is no number.
void HqGetOsbSifWork(TOperationScope& scope);

// SaveOsbSif(AXMLDPREQUEST): stores the classification codes SfSos, SfBon and SfKdl of
// the client SfOsb (the client of package IdNetPaket when empty), whoever holds the
// package. Throws EZoras "INTERNAL ERROR !" for an unreadable request, a missing package
// or client, "Field '%s' not found" for a missing field, and the person save's refusals.
void HqSaveOsbSifWork(TOperationScope& scope);

// GetThirdRight(AXMLDPRequest, var AXMLMPDPResponse): the third-right entry IdNetPT for
// the review screens, by SF: "VP" its securities (Depo, PTVP_list, PT), "UPR" its
// beneficiaries (UPR_list), "UPR_DNS" its persons with a role (UPRDNS_list), anything
// else the entry with its lookups (NETPT). Throws EZoras "INTERNAL ERROR !" for an
// unreadable request, an entry or its package missing, "Field '%s' not found" for a
// missing field, and the conversion message for an IdNetPT that is no number.
void HqGetThirdRightWork(TOperationScope& scope);

}  // namespace zoras
