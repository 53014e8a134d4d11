// Headquarters' screen of one order of a package under review.
#pragma once

#include "services/frame.h"

namespace zoras {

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

}  // namespace zoras
