// The print data of the branch's documents.
#pragma once

#include "services/frame.h"

namespace zoras {

// GetPrintdata(AXMLDPREQUEST): the data of the branch document PRINT as a multi-packet
// response, the print recorded in the activity trail. Order documents (NAKUPPRODAJA,
// PRENOS, PREVZEM, ZASTAVA, PRISTOPNAIZJAVA) are keyed by IDNETNRC, contract documents
// (POGODBA, POGODBANEMAT) by IdNetPaket, the third-right form (THIRDRIGHT) by IdNetPT,
// the investor-profile form (PROFIL) by the bank register key KrtBnk. Throws EZoras
// "Shrani podatke in ponovi tiskanje. " when there is nothing saved to print (no client
// of an order or contract document, a third-right entry that does not exist, any other
// PRINT), "INTERNAL ERROR !" for an unreadable request and for an order or contract
// document whose package does not exist, "Field '%s' not found" for a request without
// PRINT or the document's key, and the conversion message for a key that is no number.
// A refused print records nothing.
void GetPrintdataWork(TOperationScope& scope);

}  // namespace zoras
