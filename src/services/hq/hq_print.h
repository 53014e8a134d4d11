// The print data of the headquarters' documents.
#pragma once

#include "services/frame.h"

namespace zoras {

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

}  // namespace zoras
