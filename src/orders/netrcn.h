// TNETRCNBODM: the money accounts of order packages (table NETRCN). A branch office names
// the accounts of the client and of the authorised person while entering a package; each
// account's payment reference (model and reference number) is checked whenever it is
// stored. When headquarters accept the package, its accounts are transferred into the
// contract's money accounts (table RCN) and the last of them becomes the contract's
// default account.
//
// Account numbers are entered as IBAN: the first four characters go into IBAN, the rest
// into Rcn. An account is untransferred while its Prenos is empty or "N"; the transfer
// marks it "D". Numbers passed as text read as 0 when they are no integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clients/osb.h"
#include "clients/pog.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"
#include "orders/netpaket.h"

namespace zoras {

// The verdict on a payment reference: valid, or not with the text that says why.
struct TReferenceCheck {
  bool valid = true;
  std::string error;
};

// The accounts a package's orders may name: the packet (empty when none) and its rows.
struct TAccountChoices {
  std::string packet;
  int64_t rows = 0;
};

class TNETRCNBODM : public TBODM {
 public:
  // Find an account by key; by number (Rcn as stored, without its IBAN characters) in a
  // package; the first of a package in key order; or by the contract account SfRcn it
  // became. The account found becomes the current account (CurrentNetRcn). Throw the
  // database's error.
  bool LocateNetRcn(int64_t id_net_rcn);
  bool LocateNetRcnByRcn(std::string_view rcn, std::string_view id_net_paket);
  bool LocateFirstNetRcn(int64_t id_net_paket);
  bool LocateNetRcnBySfRcn(int64_t id_net_paket, int64_t sf_rcn);
  // The row the last look-up found (closed before any look-up).
  const TMemTable& CurrentNetRcn() const;

  // The package-account packet of account `id_net_rcn`; empty when there is none.
  std::string GetNetRcn(int64_t id_net_rcn);
  // The package-account packet of package `id_net_paket`'s accounts by key: all of them
  // for an empty `prenos`, the untransferred ones for "N", those marked `prenos` for any
  // other one character (a longer text selects all). Empty for package 0 or when it has
  // none. Throws the database's error.
  std::string GetPaketRcns(int64_t id_net_paket, std::string_view prenos);
  // The authorised-person account packet of the package's accounts of its authorised
  // person; empty for package 0 or when there are none.
  std::string GetPaketPooRcns(int64_t id_net_paket);
  // The package's untransferred accounts, newest first, then the contract's default
  // account when `id_pog` is neither empty nor "-1"; nothing for an empty `id_net_paket`.
  TAccountChoices GetAccountChoices(std::string_view id_net_paket, std::string_view id_pog);
  // The account to preselect: `id_net_rcn` when it is a client account of the package,
  // else the package's client account with the lowest key; empty when it has none.
  std::string GetDefaultNetRcn(int64_t id_net_paket, int64_t id_net_rcn);

  // Adds the account of the request packet (IdNetPaket, Rcn, SfOsbBnk, Mdl, Skl, RcnPoo)
  // and returns its IdNetRcn. Throws EZoras "Račun %s že obstaja." when the package has the
  // number already, the reference check's text for an invalid payment reference, "Vrednost
  // polja %s je predolga (največ %s znakov)." for a text longer than its column, "INTERNAL
  // ERROR !" when the row cannot be found again, the request reader's errors, and the
  // generator's, database's and trail's errors. A refused add writes nothing.
  int64_t AddNetRcn(std::string_view request_packet);
  // Stores the request packet's fields (as AddNetRcn, a field not sent stays) in account
  // IdNetRcn and returns that key; 0 for an empty packet. Throws EZoras "INTERNAL ERROR !"
  // when the account does not exist, and as AddNetRcn (the number check ignores the
  // account itself). A refused save writes nothing.
  int64_t SaveNetRcn(std::string_view request_packet);
  // Deletes account `id_net_rcn`; false when there is none. Throws the database's and
  // trail's errors.
  bool DeleteNetRcn(int64_t id_net_rcn);

  // Transfers the package's untransferred accounts, in key order, into its contract's
  // accounts (a contract account with the same number is updated, else one is added),
  // makes each in turn the contract's default account, and marks the package account
  // transferred. Runs in the caller's transaction; the caller rolls back on failure.
  // Throws EZoras "INTERNAL ERROR! IdNetPaket not found." for a missing package,
  // "INTERNAL ERROR! IdPog not found." for a package without a contract, "INTERNAL ERROR
  // !" for a contract that does not exist, the reference check's text, and the key
  // counter's, database's and trail's errors.
  void TransferPaketRcns(std::string_view id_net_paket);

  // Checks payment reference model `mdl` with reference number `skl` (up to three parts
  // of digits separated by hyphens, each part ending in its control digit where the
  // model asks for one).
  static TReferenceCheck CheckReference(std::string_view mdl, std::string_view skl);

 private:
  void ConnectOwned();
  // The package-account packet of `rows`: for one account (`single`) or a list.
  std::string AccountPacket(TSqlDataSet& rows, bool single);
  // The bank's display name; empty when the bank is not found.
  std::string BankName(const TFieldView& sf_osb_bnk);
  // The name of account kind `sf_rcv`; nothing when it is not found.
  std::optional<std::string> KindName(std::string_view sf_rcv);
  // Throws "Račun %s že obstaja." (`entered` in place of %s) when package `id_net_paket`
  // has an account numbered `rcn` other than `except`.
  void CheckNumberIsNew(int64_t id_net_paket, std::string_view rcn, std::string_view entered,
                        int64_t except);
  // Stores `entered` split into IBAN and Rcn in the edited row of `table`.
  static void SetNumber(TMemTable* row, std::string_view entered);
  // The rule of every stored NETRCN row: a valid reference, RcnPoo "N" by default, a new
  // row's key; then posts it.
  void PostNetRcn(TPendingRow& pending);

  TFilter tblNETRCN{this, "tblNETRCN", "NETRCN", "IdNetRcn"};
  TFilter tblNETRCNByRcn{this, "tblNETRCNByRcn", "NETRCN", "Rcn;IdNetPaket"};
  TFilter tblPaketAccounts{this, "tblPaketAccounts", "NETRCN", "IdNetPaket;IdNetRcn"};
  TFilter tblNETRCNBySfRcn{this, "tblNETRCNBySfRcn", "NETRCN", "IdNetPaket;SfRcn"};
  TFilter tblRCNByPog{this, "tblRCNByPog", "RCN", "IdPog;Rcn"};
  TFilter tblRCV{this, "tblRCV", "RCV", "SfRcv"};
  TFQuery qNETRCN{this, "qNETRCN"};
  TOSBBODM persons_;
  TPOGBODM contracts_;
  TNETPaketBODM packages_;
  const TFilter* current_ = nullptr;
};

}  // namespace zoras
