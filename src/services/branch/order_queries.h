// The branch's order queries: one page of the unit's packages, a package (or a new one)
// opened on the package screen with its client, contract and money accounts, the orders
// of a package, and a package's status history. Each answers a multi-packet response in
// its var parameter and the screen mode ("INSERT", "EDIT", "BROWSE") as its result;
// "EDIT" means the package is new ("0") or entered ("V") and the caller entered it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/frame.h"

namespace zoras {

// AXMLDPRequest (DATEFROM, DATETO, STATUSLIST, KRTBNK, NZV, PAGE) gives packets NETPAKET
// (one page, newest first) and RESPONSE (the dates used, PAGES); the result is empty.
// Throws EZoras "INTERNAL ERROR !" for a request that does not open or a status list
// other than quoted one-character codes, "Začetni datum je večji od končnega." when the
// first date follows the last, and the database's error.
void GetOrdersWork(TOperationScope& scope);

// AXMLDPREQUEST names a package (IdNetPaket; none: a new package is entered at once) and
// what the clerk chose (SfOsb or KrtBnk, IdPog, SfRcn "R"/"N" + key, ...); the response
// holds the package screen's packets, only RESPONSE when no client is known. A client
// named by KrtBnk is imported from the bank's register. Throws EZoras "INTERNAL ERROR !"
// for a request that does not open, a package that does not exist or a register key that
// gives no person, and the modules' and database's errors; the caller's transaction
// undoes what was written before.
void GetOrderAccountWork(TOperationScope& scope);

// AXMLDPRequest (IdNetPaket, SfOsb, IdPog, SfRcn, IdNetRcn, SfDjv; empty ones from the
// package) gives packets OSB, POG, NETNRC, NETPT, GRPTRANSAKCIJA and INISET. In mode
// "EDIT" the package's account-opening order is created or removed to match its
// contract. Throws EZoras "INTERNAL ERROR !" for a request that does not open, an
// IdNetPaket that is no integer or names no package, "Komitent ni izbran !", "Trgovalni
// račun ni izbran !" and "Denarni račun ni izbran !" (checked in that order), and the
// modules' and database's errors.
void GetOrderTransactionsWork(TOperationScope& scope);

// AIdNetPaket gives packet REVISION: each recorded save of the package past status "0"
// (who, day, time, status and its name, "?" for an unknown code), oldest first. Throws
// EZoras "INTERNAL ERROR !" when the key is no integer or names no package or the
// history cannot be read, and the database's error.
void GetRevisionWork(TOperationScope& scope);

}  // namespace zoras
