// Headquarters' review of the order packages that branches and the portal have sent:
// the listing, a package opened for review (which takes it into the caller's processing
// hold), its orders and status history, the bulk confirmation that moves it on, and the
// release of the hold. The screen mode in the results is "EDIT" when the caller holds the
// package and may change it, "BROWSE" otherwise.
#pragma once

#include "services/frame.h"

namespace zoras {

// GetOrders(AXMLDPRequest, var AXMLMPDPResponse): the branch listing's request, across
// every unit, filtered on and ordered by the day sent; packets NETPAKET (one page) and
// RESPONSE (DATEFROM, DATETO, PAGES). The result is empty. Throws EZoras "INTERNAL ERROR
// !" for a request that does not open or a status list other than quoted one-character
// codes, "Začetni datum je večji od končnega." when the first date follows the last.
void HqGetOrdersWork(TOperationScope& scope);

// GetOrderAccount(AXMLDPRequest, var AXMLMPDPResponse): opens package IDNETPAKET. When it
// is not closed and nobody else holds it, the caller takes it (UsrPrj, status "O"; a
// copy that opens a contract gets the contract of the package it copies) and the result
// is "EDIT"; otherwise "BROWSE" and nothing is written. Packets OSB, POG, RCN (the
// package's money account, when it names one) and RESPONSE (Krt, PogDmcLKPOpis,
// PogTTLKPOpis, SfBntLkp, SfBntTTLkp, Locked, SfDjv, SfOsbPoo: the authorised person's
// name). Runs in one transaction. Throws EZoras "INTERNAL ERROR !" for a request that
// does not open, a package, copied package or authorised person that does not exist,
// and the package save's errors.
void HqGetOrderAccountWork(TOperationScope& scope);

// GetOrderTransactions(AXMLDPRequest, var AXMLMPDPResponse): the orders of package
// IDNETPAKET; "EDIT" when it is not closed and the caller holds it, else "BROWSE".
// Packets OSB, POG, NETNRC (the orders past entry), NETPT (third-right entries) and
// RAZZAV (the refusal reasons). Throws EZoras "INTERNAL ERROR !" for a request that does
// not open and a package that does not exist.
void HqGetOrderTransactionsWork(TOperationScope& scope);

// ChangeOrderStatus(AStatus, AXMLDPREQUEST): "SAVE" keeps the request's package in
// processing ("O"), "FINISH" closes it ("Z"); first every entered order of the package is
// confirmed (DecideTransaction "ACCEPT", in listing order) and its third-right entries
// that are not refused are confirmed. Runs in one transaction: a failure anywhere leaves
// every order, entry and the package as they were. Throws EZoras "INTERNAL ERROR !" for
// another status, a request that does not open and a package that does not exist;
// "Najprej potrdite transakcijo "Otvoritev trg. računa!"" while the package's account
// opening is entered, or when no order is entered but one is in status "O";
// DecideTransaction's messages ("Naročilo %s je že obdelano ..." for an order another
// caller decided meanwhile); and the package save's ("Vse transakcije še niso obdelane
// !").
void HqChangeOrderStatusWork(TOperationScope& scope);

// GetOrderRevision(AIdNetPaket, var AXMLMPDPRESPONSE): packet REVISION, the package's
// status history. "EDIT" when the package is new or entered ("0", "V") and the caller
// holds it, else "BROWSE". Throws EZoras "INTERNAL ERROR !" when the key is no integer or
// names no package, or the history cannot be read.
void HqGetOrderRevisionWork(TOperationScope& scope);

// UnlockOrder(AIdNetPaket): releases the package's hold, whoever holds it; the status
// stays. Throws EZoras "'%s' is not a valid integer value" for a key that is no integer,
// "INTERNAL ERROR !" for a package that does not exist.
void HqUnlockOrderWork(TOperationScope& scope);

}  // namespace zoras
