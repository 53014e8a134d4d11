// TNETNRCBODM: the orders of the order packages (table NETNRC). An order is one
// instruction of a package: a buy or sell of a security, a fund purchase, sale or switch,
// an accession statement, an account opening, a transfer, a pledge, a takeover, or the
// cancellation or change of an earlier order. Branches and the portal enter orders,
// headquarters confirm or refuse them, the back office carries confirmed ones on.
//
// Status: "0" new, "V" entered, "Z" refused, "P" confirmed, "B" taken by the broker, "D"
// partly executed, "S" cancelled, "N" expired, "R" executed, "C" changed. SfSnr: "O" not
// revised, "C" superseded by a change, "S" cancelled.
//
// Every operation runs on the calling request's connection and in its transaction, if
// any: the module never begins or commits one, so a caller that writes several rows (a
// save with its number, a revision with its copy and the package summary) runs it inside
// RunInTransaction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "clients/pos.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"
#include "packet/request.h"
#include "settings/codelists.h"

namespace zoras {

class TNETPaketBODM;
class TOrderLookups;

// Summary of a package's orders: the group names of its counted orders, ","-joined, the
// number of those orders and of the refused or cancelled ones among them.
struct TOrderSummary {
  std::string description;
  int64_t refused = 0;
  int64_t count = 0;
};

// What ReviseOrder made: the new order (-1 when none) and the order it reports as
// revised.
struct TRevision {
  int64_t new_order = -1;
  int64_t revised_order = 0;
};

class TNETNRCBODM : public TBODM {
 public:
  // --- Finding orders (netnrc.cc) ---

  // Finds order `id`; it becomes the current order. With TFilter::TLock::kForUpdate the
  // order stays locked against another caller's lock until the transaction ends (a
  // decision on it is taken once). Throws the database's error, and "tblNETNRC: rows can
  // be locked only in a transaction" for a lock outside one.
  bool FindOrder(int64_t id, TFilter::TLock lock = TFilter::TLock::kNone);
  // Finds the orders of kind `kind` in package `id_net_paket` (the first becomes the
  // current order). Throws the database's error.
  bool FindOrderOfKind(int64_t id_net_paket, std::string_view kind);
  // The row FindOrder found (closed before any look-up); no display fields.
  const TMemTable& CurrentOrder() const;
  // The single-order packet of order `id`, display fields computed; "" when there is no
  // such order. Throws the database's error.
  std::string GetOrder(int64_t id);

  // --- Saving orders (netnrc.cc) ---

  // Inserts an order of kind `kind` in package `id_net_paket` (entered now, status "0",
  // not revised) under the next "NETNRC.IDNETNRC" key, and returns its id, the current
  // order then. Throws EZoras "INTERNAL ERROR !" when the row cannot be found again,
  // "Vrednost polja %s je predolga ..." for a kind longer than its column, and the key
  // generator's, database's and trail's errors.
  int64_t NewOrder(int64_t id_net_paket, std::string_view kind);
  // Stores the one-row request into the order its IdNetNrc names and returns that id. Each column
  // is copied only for the kinds that carry it (cleared for the others); a field the packet lacks
  // leaves its column alone. A refusal (Status "Z") needs a note and nothing else; any other status
  // is checked by kind and numbered (buy and sell orders). Throws EZoras "INTERNAL ERROR !" when
  // the order does not exist, each check's message (the first failing check ends the save, nothing
  // written), the request reader's errors for a value its column cannot take, and the
  // key generator's, database's and trail's errors.
  int64_t SaveOrder(const TRequest& request);
  // SaveOrder for a request packet; 0 for an empty one. Throws the packet reader's
  // errors too.
  int64_t SaveOrder(std::string_view request_packet);
  // Deletes order `id`; nothing when it does not exist. Throws the database's and
  // trail's errors.
  void RemoveOrder(int64_t id);
  // Gives the order being inserted or edited, of kind N or P, the number unit code + "-"
  // + year + "/" + the next value of "OEN-" (buy) or "OEP-" (sell) + unit code +
  // ".StNrcInt"; nothing for other kinds or a unit without code. Throws EZoras
  // "INTERNAL ERROR !" when no order is being inserted or edited, and the key
  // generator's errors.
  void AssignOrderNumber();
  // Decimals of the nominal currency of security `sf_vp`; 2 when unknown. Throws EZoras
  // "TNETNRCBODM.GetVltDec:%s\r\n%s" (statement, database message) on a database failure.
  int64_t GetVltDec(int64_t sf_vp);

  // --- Revising orders (netnrc_revision.cc) ---

  // Revises order `id` into package `id_net_paket`: kind "S" supersedes it by a copy in
  // status "V" (numbered anew), "C" enters a cancellation of it, "Q" cancels it in place
  // (and recomputes its package's summary through `packages` when given); any other kind
  // does nothing. Throws EZoras "INTERNAL ERROR !" when the order does not exist, and
  // the key generator's, database's and trail's errors.
  TRevision ReviseOrder(int64_t id, int64_t id_net_paket, TNETPaketBODM* packages,
                        std::string_view kind);
  // Whether order `id` may still be cancelled or changed: a buy or sell order (N, P) in
  // status V, P or B, not revised, and with no revision of it waiting (a change or a
  // cancellation entry that was not refused). False when there is no such order. Throws
  // the database's error.
  bool IsStornable(int64_t id);
  // Whether an order of kind `kind` in status `status` with revision state `revised`
  // (SfSnr) may be cancelled or changed as far as its own row tells: IsStornable without
  // the look-up of a waiting revision.
  static bool IsStornableState(std::string_view kind, std::string_view status,
                               std::string_view revised);

  // --- Listings and sums of orders (netnrc_lists.cc) ---

  // The package's orders in the statuses of `status_list` (quoted one-character codes,
  // 'V','P'), ordered by `sort` (NETNRC columns, each optionally ASC or DESC; default
  // IdNetPaket, Vneseno; ties in key order), with display fields; "" for package 0, an
  // empty list or no rows. Throws EZoras "INTERNAL ERROR !" for a malformed status list,
  // "Neveljaven vrstni red: %s" for another sort, and the database's error.
  std::string ListPackageOrders(int64_t id_net_paket, std::string_view status_list,
                                std::string_view sort);
  // The keys of every order of package `id_net_paket`, whatever its status, by entry time
  // (ties in key order). Throws the database's error.
  std::vector<int64_t> PackageOrderIds(int64_t id_net_paket);
  // The package's entered orders (status "V") of the kinds of `kind_list` (quoted codes;
  // empty: every kind), sorted as ListPackageOrders; "" for package 0 or no rows. Throws
  // as ListPackageOrders.
  std::string ListEnteredOrders(int64_t id_net_paket, std::string_view kind_list,
                                std::string_view sort);
  // The orders of contract `id_pog`'s packages dated from `date_from` (up to `date_to`
  // when it is not zero), of kind `kind` (empty: buy and sell orders), of security
  // `sf_vp` (when above 0) and status `status` (when not empty), by entry time, with
  // their security code, the names of their price, validity and condition codes, the
  // money account and the package's user; "" when none. Kind and status are bound, so
  // any text only finds nothing. Throws the database's error.
  std::string ListContractOrders(int64_t id_pog, std::string_view kind, std::string_view status,
                                 int64_t sf_vp, TDateTime date_from, TDateTime date_to);
  // The lots of security `sf_vp` that contract `id_pog` has in open sell orders on
  // `date`: package sell orders not passed on, not revised and not closed (refused,
  // cancelled, expired, executed or changed), plus the back office's open sell orders.
  // Throws the database's error.
  double GetOpenSellLots(int64_t id_pog, int64_t sf_vp, TDateTime date);
  // The number of the package's orders, whatever their status. Throws the database's
  // error.
  int64_t CountPackageOrders(int64_t id_net_paket);
  // The summary of the package's orders in the statuses V, Z, P, B, D, S, N, R, in
  // listing order. Throws the database's error.
  TOrderSummary GetOrderSummary(int64_t id_net_paket);

  // --- Constant code lists (netnrc_lists.cc) ---

  // The order kinds (SIF, GRP, NZV), the kind groups (GRP, NZV) and the owner roles
  // (SIF, NZV) whose codes are among the letters of `codes`, ordered by the ';'-separated
  // fields of `order` (default: the code); "" when none matches. Throws EZoras
  // "Neveljaven vrstni red: %s" for an order naming another field.
  static std::string ListTransactionKinds(std::string_view codes, std::string_view order = {});
  static std::string ListTransactionGroups(std::string_view codes, std::string_view order = {});
  static std::string ListOwnerRoles(std::string_view codes);
  // The name of order kind `kind`, of its group, of status `status`, of owner role `role`;
  // "" for another code.
  static std::string KindName(std::string_view kind);
  static std::string KindGroupName(std::string_view kind);
  static std::string StatusName(std::string_view status);
  static std::string OwnerRoleName(std::string_view role);

  // --- Third-right listings (netnrc_thirdright.cc) ---

  // The package's third-right entries, their securities, beneficiaries and further
  // persons, ordered by the column `sort` when given; "" for package 0 or no rows.
  // Throws EZoras "Neveljaven vrstni red: %s" for a sort that is no column name, and the
  // database's error.
  std::string ListNetPt(int64_t id_net_paket, std::string_view sort);
  std::string ListNetPtVp(int64_t id_net_paket, std::string_view sort);
  std::string ListNetPtUpr(int64_t id_net_paket, std::string_view sort);
  std::string ListNetPtUprDns(int64_t id_net_paket, std::string_view sort);

 private:
  // The display fields read the module's tables through it (netnrc_fields.cc).
  friend class TOrderLookups;

  // --- Shared by the parts (netnrc.cc) ---

  // The owned modules work on this module's connection.
  void ConnectOwned();
  // FindOrder, failing with EZoras "INTERNAL ERROR !" when there is no order `id`.
  void RequireOrder(int64_t id);
  // IDPOG of package `id_net_paket` when it names a contract; 0 otherwise.
  int64_t PackageContract(int64_t id_net_paket);

  // --- The save path (netnrc.cc), on the row tblNETNRC holds in insert or edit ---

  // Starts a new order's row in tblNETNRC with its defaults; the guard cancels it unless
  // it is posted.
  std::unique_ptr<TPendingRow> InsertDefaults();
  // Gives the inserted row of `pending` its key and stores it; returns the key.
  int64_t PostNew(TPendingRow& pending);
  // Copies the request's columns that the row's kind carries.
  void CopyRequest(const TMemTable& request);
  // The checks, in the order they refuse in, then the completion of a row that passed.
  void CheckRow(const TMemTable& request);
  void CheckSubject(const TMemTable& request);
  void CheckAccession();
  void CheckFundOrder();
  void ComputeValueOrder(std::string_view sf_vln);
  void CheckTerms();
  void CheckParties();
  void Complete();
  // Whether another order of kind I for the security exists in the package.
  bool HasAccession(int64_t id_net_paket, int64_t sf_vp, int64_t except_order);

  // --- Revisions (netnrc_revision.cc) of order `id`, read as its packet into `source` ---

  int64_t SupersedeOrder(int64_t id, int64_t id_net_paket, const TMemTable& source);
  int64_t EnterCancellation(int64_t id, int64_t id_net_paket, const TMemTable& source);
  void CancelInPlace(int64_t id, TNETPaketBODM* packages);

  // --- Packets ---

  // The packet of `rows` in the single-order layout or the listing's, display fields
  // computed (netnrc_fields.cc).
  std::string OrderPacket(TSqlDataSet& rows, bool listing);
  // The listing packet of the package's orders meeting `condition` (an SQL clause of this
  // module's own) whose status, or kind when there is a condition, is among the quoted
  // codes of `list` (netnrc_lists.cc).
  std::string ListOrders(int64_t id_net_paket, std::string_view condition, std::string_view list,
                         std::string_view sort);
  // The rows of `sql` for the package, ordered by `sort` and then by the entry key `key`
  // (netnrc_thirdright.cc).
  std::string ThirdRightListing(std::string_view sql, int64_t id_net_paket, std::string_view sort,
                                std::string_view key);

  // --- Tables, statements and owned modules ---

  TFilter tblNETNRC{this, "tblNETNRC", "NETNRC", "IdNetNrc"};
  TFilter tblNETNRCKind{this, "tblNETNRCKind", "NETNRC", "IdNetPaket;Transakcija"};
  TFilter tblORG{this, "tblORG", "ORG", "SfOrg"};
  TFilter tblSFVP{this, "tblSFVP", "SFVP", "SfVP"};
  TFilter tblVLT{this, "tblVLT", "VLT", "SFVLT"};
  TFilter tblPOG{this, "tblPOG", "POG", "IdPog"};
  TFilter tblRCN{this, "tblRCN", "RCN", "SfRcn"};
  TFilter tblNETRCN{this, "tblNETRCN", "NETRCN", "IdNetRcn"};
  TFilter tblOSB{this, "tblOSB", "OSB", "SfOsb"};
  TFilter tblBNT{this, "tblBNT", "BNT", "SfBnt"};
  TFilter tblNETPAKET{this, "tblNETPAKET", "NETPAKET", "IdNetPaket"};
  TFQuery qOrder{this, "qOrder"};
  TFQuery qLookup{this, "qLookup"};
  TFilter* current_ = &tblNETNRC;
  TSIFBODM codes_;
  TPOSBODM positions_;
};

// --- Text forms of numbers (netnrc_numbers.cc) ---

// `value` with the format pattern "#,###.########" (no digit required before the
// decimal separator, at most 8 after it) or "#,###.00######" (at least 2 after it), in
// the server's separators.
std::string FormatOrderNumber(double value, int min_decimals);
// The whole number `n` in Slovenian words, as an order's lot count is written out.
std::string NumberInWords(int64_t n);

}  // namespace zoras
