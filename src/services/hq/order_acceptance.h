// Headquarters' decision on one order or one third-right entry of a package under review:
// confirming ("ACCEPT") or refusing ("REFUSE") it. Confirming an account opening creates
// the client's contract from the package; confirming the other orders carries the
// package's money accounts and authorised persons over to the contract.
#pragma once

#include <string_view>

#include "db/dm.h"
#include "services/frame.h"

namespace zoras {

// Confirms or refuses the order IdNetNrc of the request packet, or else its third-right
// entry IdNetPT (neither: nothing). The request also carries the order's fields as the
// reviewer edited them, and PogKrtKDD, SfBnt (an account opening's depository account
// and credit-rating group) and OpombaC (a refusal's note); each is read only when sent.
// The order or entry is locked for the caller's transaction first, so of two callers
// deciding it at once the second finds it decided. Runs on `connection` inside the
// caller's transaction, which must undo everything on a failure (the steps write several
// rows). Throws EZoras "INTERNAL ERROR !" for an unreadable request, a missing order,
// entry or package and a `status` other than "ACCEPT" or "REFUSE"; "Naročilo %s je že
// obdelano ..." / "Vpis tretje pravice %s je že obdelan ..." for one decided before;
// "KDD številka ni vpisana !", "Manjka bonitetna skupina !" and "Trgovalni račun s to
// številko že obstaja v ZOR Mastru !" for an account opening (checked before anything is
// written); "Pogodba ni kreirana!" for an accession without contract; and the messages
// of the order save, the contract, position, package, transfer and trail modules.
void DecideTransaction(TDM& connection, std::string_view status, std::string_view request_packet);

// ChangeTransactionStatus(AStatus, AXMLDPREQUEST): DecideTransaction on the call's
// connection. Runs in one transaction (TTransaction::kOne).
void ChangeTransactionStatusWork(TOperationScope& scope);

// GetTransaction(AXMLDPRequest, var AXMLMPDPResponse): one order of a package under
// review (the request's IdNetPaket, IdNetNrc, Transakcija, SfOsb, KrtBnk and SfRcn must
// be present; IdNetNrc names the order). The result is "EDIT" when the order is entered
// ("V") and the caller holds its package, else "BROWSE". Packets, each when it applies:
// NETNRC; for an account opening POG (browsing) or NETPAKET and BNT (editing); POS (the
// contract's security positions, for Transakcija "I"); OSB and POGOSB (the receiving
// party of a transfer); RCN (the order's, else the package's money account); RESPONSE
// (the default credit-rating group of an account opening being edited). Throws EZoras
// "INTERNAL ERROR !" for an unreadable request, an empty IdNetNrc, a missing order or
// package; "Otvoritev trg. računa ni realizirana !" when the caller would edit an order
// of a package whose account opening has not created its contract yet; "Field '%s' not
// found" for a missing field.
void HqGetTransactionWork(TOperationScope& scope);

// GetTransactionRealization(AXMLDPREQUEST, var AXMLMPDPRESPONSE): what became of the order
// IDNETNRC (packet NETNRC, and PSL, the back office's trades, for the traded kinds) or
// else of the third-right entry IDNETPT (NETPT with its lookups); with neither, empty.
// The result is "EDIT" when the order or entry is entered ("V") and the caller holds its
// package, else "BROWSE". Throws EZoras "INTERNAL ERROR !" for an unreadable request and
// a missing order, entry or package, "Field '%s' not found" for a request without the
// two fields, and the conversion message for an id that is no number.
void HqGetTransactionRealizationWork(TOperationScope& scope);

// GetPrintdata(AXMLDPREQUEST): the data of the headquarters document PRINT, as a
// multi-packet response. Order documents (NAKUPPRODAJA, PRENOS, PREVZEM, ZASTAVA) are
// keyed by IDNETNRC, package documents (POGODBA, SEZNAMTRANSAKCIJ) by IdNetPaket; the
// packets are NETPAKET, OSB, POG, RCN, SFVP, USR, POO, NETPOO, NETNRC and the package's
// third-right rows, as the document needs them. Each print is recorded in the activity
// trail; any other PRINT answers the empty text and records nothing. Throws EZoras
// "INTERNAL ERROR !" for an unreadable request and a missing order or package, "Field
// '%s' not found" for a request without PRINT or the document's key, and the conversion
// message for a key that is no number.
void HqGetPrintdataWork(TOperationScope& scope);

// GetDepository(AXMLDPREQUEST, var AXMLMPDPResponse): accepts a readable request and
// answers nothing. Throws EZoras "INTERNAL ERROR !" for an unreadable one.
void HqGetDepositoryWork(TOperationScope& scope);

}  // namespace zoras
