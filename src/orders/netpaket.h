// TNETPaketBODM: the order packages (table NETPAKET). A package is one submission for one
// client: a branch clerk or the portal opens it, fills it with orders, saves it and sends
// it to headquarters, which takes it into processing and closes it. A package that opens
// a new contract (IdPog -1) carries that contract's kind, markets, credit-rating groups,
// address and number until headquarters creates the contract.
//
// Status: "0" new, "V" entered, "P" sent, "O" in processing, "Z" closed. The module does
// not restrict transitions; it enforces the rules tied to the status a save carries.
// Every operation runs on the calling request's connection and in its transaction, if
// any: the module never begins or commits one, so a caller that needs several rows
// written all or nothing (RefusePackageOrders, CopyPackage with its children, a delete
// with its orders) runs it inside RunInTransaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "clients/osb.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"
#include "settings/codelists.h"

namespace zoras {

// One page of a package listing: its packet ("" when nothing matches) and the number of
// pages of the whole listing (0 when nothing matches).
struct TPackageList {
  std::string packet;
  int64_t pages = 0;
};

class TNETPaketBODM : public TBODM {
 public:
  // Rows of a listing page.
  static constexpr int64_t kPageSize = 10;

  // Finds package `id`; it becomes the current package (CurrentPackage) that the other
  // operations then work on. Throws the database's error.
  bool FindPackage(int64_t id);
  // The row FindPackage found (closed before any look-up); no display fields.
  const TMemTable& CurrentPackage() const;

  // The single-package packet of package `id`, display fields computed; "" when there is
  // no such package. Throws the database's error.
  std::string GetPackage(int64_t id);

  // Inserts a package entered now by the session's user and unit, status "0" (a portal
  // package, user "RAVORAVUV", also counts as sent today), with the next
  // "NETPAKET.IDNETPAKET" key, and returns its id; it is then the current package.
  // Throws EZoras "INTERNAL ERROR !" when the row cannot be found again, and the key
  // generator's, database's and trail's errors.
  int64_t NewPackage();

  // Stores the one-row request packet into the package its IdNetPaket names and returns
  // that id (the current package then); 0 for an empty request. A field the packet does
  // not carry leaves its column alone, one sent empty clears it. Sending (Status "P") for
  // the first time dates the package today; a package opening a contract gets its
  // number. Throws EZoras "INTERNAL ERROR !" when the package does not exist (an
  // IdNetPaket that is no integer names none), "Za papir %s ni vnešen prenos iz reg.
  // računa !" when a first-privatisation sale has no transfer of the same security in
  // the package, "Dejavnost ni izbrana !" and "Tip računa ni izbran !" for a new
  // contract without kind or market, "Vse transakcije še niso obdelane !" when closing
  // (Status "Z") while an order is still entered; the request reader's errors for a
  // value its column cannot take; and the person save's, key generator's, database's
  // and trail's errors. The checks all run before anything is written: a refused save
  // writes nothing.
  int64_t SavePackage(const TRequest& request);
  // SavePackage for a request packet; 0 for an empty one. Throws the packet reader's
  // errors too.
  int64_t SavePackage(std::string_view request_packet);

  // Takes the package IdNetPaket of the one-row request into processing by the session's
  // user and stores the request there as SavePackage does. The hold (UsrPrj = the user)
  // is taken with one conditional update, only where nobody else holds the package and
  // it is not closed ("Z"), so of two users taking a free package at once exactly one
  // gets it; the save then records the trail row. Returns whether the user holds the
  // package: false writes nothing. The request's UsrPrj, when sent, must be the user.
  // Throws EZoras "INTERNAL ERROR !" when the package does not exist, and what
  // SavePackage throws (the caller's transaction then undoes the hold).
  bool HoldPackage(const TRequest& request);

  // Names person `sf_osb_poo` (0: nobody) as the package's authorised person and stores
  // it at once. Throws EZoras "INTERNAL ERROR !" when the package does not exist, and the
  // database's and trail's errors.
  void SetAuthorisedPerson(int64_t id, int64_t sf_osb_poo);

  // Deletes package `id` alone (its orders are the caller's); nothing when it does not
  // exist. Throws the database's and trail's errors.
  void DeletePackage(int64_t id);

  // A page (from 1; below 1 counts as 1) of the packages in the statuses of
  // `status_list`, a comma-separated list of quoted one-character codes ('V','P'),
  // ordered by `sort` ("N.VNESENO DESC": comma-separated package columns, each with the
  // alias N. or none, optionally ASC or DESC; rows that tie come in key order).
  // Restricted to the client whose register key is `krt_bnk` and the clients whose name
  // begins with `name_prefix` (each when not empty), to the session's unit for a branch
  // session ("P"), to the packages entered (sent, for headquarters "C") from `date_from`
  // up to and including the day `date_to` (each when not zero), and to the packages
  // whose contract's kind (a new contract's own kind; packages without a contract always
  // pass) is among the session's permitted activities when it names any. An empty
  // status list gives an empty listing without a statement. Throws EZoras "INTERNAL
  // ERROR !" for any other status list, "Neveljaven vrstni red: %s" for another sort,
  // "Neveljaven seznam šifer: %s" for a malformed activity list of the session, and the
  // database's error.
  TPackageList ListPackages(std::string_view status_list, std::string_view krt_bnk,
                            std::string_view name_prefix, int64_t page, TDateTime date_from,
                            TDateTime date_to, std::string_view sort);

  // Recomputes the package's description (the group names of its orders, and of its
  // third-right entries when `with_third_rights`), its count of orders and of refused
  // ones; a portal package keeps a description it has. Throws EZoras "INTERNAL ERROR !"
  // when the package does not exist, and the database's and trail's errors.
  void UpdatePackageSummary(int64_t id, bool with_third_rights);

  // Refuses (status "Z", headquarters' note `note`) every order of the package that is
  // past status "0" and not changed. Throws EZoras "INTERNAL ERROR !" when the package
  // does not exist or has no such order, "Napaka! Vpisati je potrebno opombo." for a
  // blank note (nothing written), and the database's and trail's errors: a failure after
  // the first order leaves the caller's transaction to undo the orders refused before.
  void RefusePackageOrders(int64_t id, std::string_view note);

  // Inserts a copy of package `source_id` (status "V", new entry data and number,
  // IdNetPaketGen = the source, no summary, not sent, not held) and returns its id, the
  // current package then. The package's orders, persons and accounts are the caller's
  // to copy. Throws EZoras "INTERNAL ERROR !" when the source does not exist, and the
  // key generator's, database's and trail's errors.
  int64_t CopyPackage(int64_t source_id);

  // Gives the package being inserted or edited the number Krt = unit code + "-" + year
  // + "/" + the next value of the generator "OE-" + unit code + ".IDKRT" for the
  // session's unit; nothing when the unit has no code. Throws EZoras "INTERNAL ERROR !"
  // when no package is being inserted or edited, and the key generator's errors.
  void AssignPackageNumber();

  // The package status code list: fields SIF and NZV, one row per status.
  static std::string StatusCodeList();

 private:
  // The name of status `status`; "" for any other code.
  static std::string StatusName(std::string_view status);
  // Binds the owned modules to the module's connection.
  void ConnectOwned();
  // Finds package `id` or throws EZoras "INTERNAL ERROR !".
  void RequirePackage(int64_t id);
  // Gives a new package's row the defaults of the session.
  void SetDefaults(TMemTable& row);
  // Gives the inserted row its key and posts it; returns the key, the current package.
  int64_t PostNew(TPendingRow& pending);
  // The first security (its Krt) of a first-privatisation sale of the package that no
  // entered transfer from the registry account covers; "" when none.
  std::string UncoveredPrivatisationSale(int64_t id);
  // Whether the package has an order still in status "V".
  bool HasEnteredOrders(int64_t id);
  // The order (and, with `with_third_rights`, third-right) summary of the package.
  struct TSummary {
    std::string description;
    int64_t count = 0;
    int64_t refused = 0;
  };
  TSummary OrderSummary(int64_t id);
  TSummary ThirdRightSummary(int64_t id);
  // The packet of the rows of `rows` in the single-package layout or the listing's.
  std::string PackagePacket(TSqlDataSet& rows, bool listing);
  // Fills the display fields of the packet's current row.
  void CalcPackageFields(TMemTable* row, bool listing);
  // "Nzv Ime" of person `sf_osb`; "" when there is none.
  std::string PersonName(const TFieldView& sf_osb);
  // "Nzv Ime" of the person of user `usr`; "" when there is none.
  std::string UserPersonName(std::string_view usr);
  // The name of bank `sf_bnt` when it is above 0; "" otherwise or when there is none.
  std::string BankName(const TFieldView& sf_bnt);
  // The address of the package's contract (or its own address for a new contract) on
  // one line.
  std::string ContractAddress(const TMemTable& row);

  TFilter tblNETPAKET{this, "tblNETPAKET", "NETPAKET", "IdNetPaket"};
  TFilter tblORG{this, "tblORG", "ORG", "SfOrg"};
  TFilter tblUSR{this, "tblUSR", "USR", "Usr"};
  TFilter tblOSB{this, "tblOSB", "OSB", "SfOsb"};
  TFilter tblPOG{this, "tblPOG", "POG", "IdPog"};
  TFilter tblNETNRC{this, "tblNETNRC", "NETNRC", "IdNetNrc"};
  TFQuery qPaket{this, "qPaket"};
  TFQuery qCount{this, "qCount"};
  TFQuery qOrders{this, "qOrders"};
  TOSBBODM clients_;
  TSIFBODM codes_;
  TBNTBODM banks_;
};

}  // namespace zoras
