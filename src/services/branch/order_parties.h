// The branch's order parties: the forms in which a clerk enters, beside a package's
// orders, the package's authorised persons, its money accounts, the correspondence
// address of the contract it opens, and third rights over the client's securities. The
// forms that answer a mode give "EDIT" when the caller entered the package and it is
// still entered ("0" or "V"), else "BROWSE"; the code lists for editing come with "EDIT"
// only.
#pragma once

#include "services/frame.h"

namespace zoras {

// The package's authorised persons (NETPOO, POO, OSB, POG and, to edit, SIFSPO); with a
// register key the register person is imported and added to the package first (RESPONSE
// leads). Throws EZoras "INTERNAL ERROR !" for a package that does not exist or an
// imported person that cannot be found, and the import's and AddNetPoo's refusals.
void GetOrderPooWork(TOperationScope& scope);
// Deletes a package's authorised person; a key that names none changes nothing.
void DeleteOrderPooWork(TOperationScope& scope);
// The package's money accounts, or the one named (NETRCN, OSB, OSBBNK to edit, POG).
// Throws EZoras "INTERNAL ERROR !" for a package that does not exist.
void GetOrderRcnWork(TOperationScope& scope);
// Adds a package money account, or stores the one named, and answers its key. Throws
// EZoras "Banka ni izbrana !" without a bank, and the account module's refusals.
void SaveOrderRcnWork(TOperationScope& scope);
// Deletes a package money account; a key that names none ends without the END line.
void DeleteOrderRcnWork(TOperationScope& scope);
// The contract's correspondence address (POG alone, without the END line, when the
// contract has one), else the package (NETPAKET) with its account opening (NETNRC); in
// "EDIT" an account opening of a package whose contract exists is removed. Throws EZoras
// "INTERNAL ERROR !" for a package that does not exist.
void GetOrderAddressWork(TOperationScope& scope);
// The third-right form: the command SF stores, deletes or lists an entry, its securities,
// beneficiaries and persons with a role, or a registered right, or opens the form. Throws
// EZoras "Vpisan je previsok skupni delež! Največ je lahko 100%." for shares above 100,
// its own texts for a security, quantity or date not given, "INTERNAL ERROR !" for a row
// to delete not named, and the third-right module's refusals.
void GetThirdRightWork(TOperationScope& scope);

}  // namespace zoras
