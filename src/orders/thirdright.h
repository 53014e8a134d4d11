// TTHIRDRIGHT: third rights (pledges, usufructs, pre-emption and redemption rights, bans
// on disposal) over a client's securities. A branch clerk records in an order package an
// entry (NETPT) that asks to register a new right (IZBRIS "N") or to delete a registered
// one (IZBRIS "D", the right IDPT), with the securities it covers (NETPTVP), its
// beneficiaries with their shares (NETPTUPR) and further persons with a role
// (NETPTUPRDNS). When headquarters accept the entry it is carried into the register (PT,
// PTVP, PTUPR, PTUPRDNS), or its registered right is marked deleted.
//
// The module starts no transaction: every write runs in the caller's, so a failure part
// way through a transfer or a delete leaves nothing once the caller rolls back. Rows are
// written through the table component, which records them in the activity trail.
// Beneficiaries and persons with a role draw their keys from one sequence (NETPTUPRDNS).
// The legal basis (SFPRTEM) is the text key of its code table everywhere.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"

namespace zoras {

// What the branch form stores in an entry (SaveNetPt). An optional amount or service
// that is not given keeps the stored value of an existing entry and leaves a new one's
// null.
struct TNetPtSave {
  int64_t sfpt = 0;                 // kind of right (SFPT)
  int64_t id_net_paket = 0;         // the package
  std::optional<int64_t> service;   // SFSTO
  std::optional<double> interest;   // OBRESTI
  std::optional<double> value;      // VRD
  std::optional<double> principal;  // GLAVNICA
  std::optional<double> price;      // GLVTCJODK
  std::string early_maturity;       // "da" or "ne"; any other text stores no PREDDOSP
  std::string status;
  std::string entitlement_type;       // TIPUPRAVICENJA, code of the list TIPUPRPT
  std::string legal_basis_note;       // PRTEMOPOMBA
  std::string deletion = "N";         // IZBRIS
  std::string charging_method = "K";  // NACINOBRACUNASTO
  std::string legal_basis;            // SFPRTEM
  std::string activity_kind;          // SFDJV
  std::optional<TDateTime> date_to;   // VELJADO
  TDateTime date_from;                // DAN
  int64_t member_contract = 0;        // IDPOGTRP, always stored
  int64_t depository_contract = 0;    // IDPOGDPT
  int64_t contract = 0;               // IDPOG
};

// A beneficiary (NETPTUPR) or a person with a role (NETPTUPRDNS) of an entry.
struct TNetPtPerson {
  std::string role;     // SFUPRDNS, code of the list UPRDNS; persons with a role only
  double share = 0;     // DELEZ, in percent
  std::string place;    // MTS
  std::string address;  // NSL
  std::string name;     // NZV
  std::string account;  // RCN
};

// The columns of a third-right packet in the order the forms read them: `key`, the
// right's subject and dates, `middle` (entries and registered rights order these
// differently), the money terms, then `closing`.
std::vector<std::string_view> ThirdRightColumns(std::string_view key,
                                                std::initializer_list<std::string_view> middle,
                                                std::initializer_list<std::string_view> closing);

// The third-right half of a package's summary.
struct TThirdRightSummary {
  std::string description;  // the entries' group texts joined by ","
  int64_t count = 0;
  int64_t refused = 0;
};

// The kinds of child row of an entry (DeleteNetPtChild).
enum class TNetPtChild { kSecurity = 1, kBeneficiary = 2, kRolePerson = 3 };

class TTHIRDRIGHT : public TBODM {
 public:
  // ---- Code lists and reference queries: each a packet, empty when there is no row.
  // Throw the database's error.

  // The active kinds of right by name.
  std::string GetSfPt();
  // The active legal bases (NZV, SFPRTEM) by name.
  std::string GetLegalBases();
  // The entitlement types (code list TIPUPRPT: NZV, SIF) by name.
  std::string GetEntitlementTypes();
  // The active roles of persons (code list UPRDNS: NZV, SIF) by name.
  std::string GetUprDnsKinds();
  // The open depository contracts (kind "R", not closed before today, not a sub-contract)
  // by name.
  std::string GetDepoContracts();
  // The open contracts of the depository's members (kind "A" on market 8), NZV and IDPOG,
  // by name.
  std::string GetKddMembers();
  // The active services (NZV, SFDOG) of activity kind `sfdjv` and service group `sfpdg`,
  // by name.
  std::string GetServices(std::string_view sfdjv, std::string_view sfpdg);
  // The securities (SFVP, KRT) of the instrument kinds of classes "P" and "B" that are
  // not due by today, by code.
  std::string GetPledgeableSecurities();

  // ---- Entries

  // Finds entry `id_net_pt`; it becomes the current entry (CurrentNetPt). With
  // TFilter::TLock::kForUpdate the entry stays locked against another caller's lock until
  // the transaction ends. Throws the database's error, and "tblNETPT: rows can be locked
  // only in a transaction" for a lock outside one.
  bool LocateNetPt(int64_t id_net_pt, TFilter::TLock lock = TFilter::TLock::kNone);
  // The entry the last look-up found (a closed table before any).
  const TMemTable& CurrentNetPt() const;
  // The next entry key. Throws the sequence's error.
  int64_t NewNetPtId();
  // Stores `entry` under `id_net_pt` and returns its key: an existing entry is updated; a
  // missing one is inserted under `id_net_pt`, or under a new key when it is 0. DANKNZ
  // becomes today. Throws EZoras "Vrednost polja %s je predolga (največ %s znakov)." for
  // a text longer than its column (nothing is written), and the sequence's, database's
  // and trail's errors.
  int64_t SaveNetPt(const TNetPtSave& entry, int64_t id_net_pt);
  // Sets the status of entry `id_net_pt` to `status`. Throws EZoras "INTERNAL ERROR !"
  // when the entry does not exist, "Vrednost polja %s je predolga ..." for a status
  // longer than its column, and the database's and trail's errors.
  void SetNetPtStatus(int64_t id_net_pt, std::string_view status);
  // The entry packet of `id_net_pt` (no row when there is none); `with_lookups` fills the
  // names of its codes and contracts and its first security and beneficiary. Throws the
  // database's error.
  std::string GetNetPt(int64_t id_net_pt, bool with_lookups);
  // The package's entries with their group text OpisGRP, of the statuses in
  // `status_list` (SQL literals, '0','V'; empty for all), ordered by `sort` (columns of
  // the packet, each optionally ASC or DESC; empty for the key); empty text for package 0
  // or when none qualifies. Throws EZoras "Neveljaven seznam šifer: %s" and "Neveljaven
  // vrstni red: %s" for a list or an order that is not of that form, and the database's
  // error.
  std::string GetPaketNetPts(int64_t id_net_paket, std::string_view status_list,
                             std::string_view sort = {});
  // The package's entries that count (every status but "0" and "C"), by key: their group
  // texts ("-izbris" after a deletion request) joined by ",", their number and how many
  // are refused ("Z"). Throws the database's error.
  TThirdRightSummary GetThirdRightSummary(int64_t id_net_paket);
  // Confirms the package's entries: those in "0" and "V" become "P"; registered ("R"),
  // refused ("Z") and others stay. Throws the database's and trail's errors.
  void ConfirmPaketNetPts(int64_t id_net_paket);
  // Deletes entry `id_net_pt` with its beneficiaries, persons with a role and securities,
  // whatever its status. Throws the database's and trail's errors.
  void DeleteNetPt(int64_t id_net_pt);

  // ---- The securities and persons of an entry

  // Adds security `sfvp` with `quantity` held on `depository_contract` to the entry and
  // returns the new IDNETPTVP. Throws the sequence's, database's and trail's errors.
  int64_t AddNetPtVp(int64_t id_net_pt, int64_t sfvp, double quantity, int64_t id_net_paket,
                     int64_t depository_contract);
  // The securities of the whole package when `id_net_paket` is not 0, else of the entry,
  // with the names of the security and of the depository contract; empty when none.
  // Throws the database's error.
  std::string GetNetPtVpList(int64_t id_net_paket, int64_t id_net_pt);
  // Whether `share` added to the entry's shares of the same kind (`role_rows`: persons
  // with a role, else beneficiaries) stays within 100. Throws the database's error.
  bool ShareFits(int64_t id_net_pt, bool role_rows, double share);
  // Adds a person with a role (`role_rows`) or a beneficiary to the entry and returns its
  // key. The share is not checked (ShareFits first). Throws EZoras "Vrednost polja %s je
  // predolga (največ %s znakov)." for a text longer than its column (nothing is written),
  // and the sequence's, database's and trail's errors.
  int64_t AddNetPtUpr(int64_t id_net_pt, int64_t id_net_paket, bool role_rows,
                      const TNetPtPerson& person);
  // The persons with a role (`role_rows`) or beneficiaries of the package (`id_net_paket`
  // not 0) or of the entry: NZV, NSL, MTS, RCN, DELEZ and the key; empty when none.
  // Throws the database's error.
  std::string GetNetPtUprList(int64_t id_net_paket, int64_t id_net_pt, bool role_rows);
  // Deletes one child row by its key; nothing when there is none. Throws EZoras "INTERNAL
  // ERROR !" for a kind that is none of the three, and the database's and trail's errors.
  void DeleteNetPtChild(TNetPtChild kind, int64_t key);

  // ---- The register

  // Carries accepted entry `id_net_pt` into the register: a new right becomes a PT row
  // with copies of the entry's securities and persons (the entry then names it in IDPT);
  // a deletion request marks its right deleted on the entry's DANIZBRISA. A new right of
  // an entry on a contract still to be opened (IDPOG -1) goes to its package's contract,
  // with the package's SfDjv when the entry has none, and the entry is changed to name
  // that contract too. Runs in the caller's transaction, the entry (and the right it
  // deletes) locked until it ends. Throws EZoras "tblNETPT: rows can be locked only in a
  // transaction" outside one, "INTERNAL ERROR !" when the entry, its package or the
  // right to delete does not exist, "Otvoritev trg. računa ni realizirana !" while the
  // package's contract is not opened, "Vpis tretje pravice %s je že prenesen v
  // register." for an entry carried before, "Pravica %s je v registru že izbrisana." for
  // a right deleted before (each of these before anything is written), and the
  // sequences', database's and trail's errors.
  void TransferNetPt(int64_t id_net_pt);
  // The packet of registered right `id_pt` with the names of its codes and contracts (no
  // row when there is none). Throws the database's error.
  std::string GetPt(int64_t id_pt);
  // The securities of the right with their names; empty when none. Throws the database's
  // error.
  std::string GetPtVpList(int64_t id_pt);
  // The persons with a role (`role_rows`) or beneficiaries of the right; empty when none.
  // Throws the database's error.
  std::string GetPtUprList(int64_t id_pt, bool role_rows);
  // Adds to package `id_net_paket` a request (status "V") to delete registered right
  // `id_pt` on `deletion_date`, carrying the right's codes, contracts and amounts (an
  // empty number as 0), and returns the new entry's key. Throws EZoras "INTERNAL ERROR !"
  // when the right does not exist, and the sequence's, database's and trail's errors.
  int64_t RequestPtDeletion(int64_t id_net_paket, int64_t id_pt, TDateTime deletion_date);

  // The short group text of kind `sfpt` in package summaries; empty for a kind without
  // one.
  static std::string GroupText(int64_t sfpt);

 private:
  // The name (NZV) of the row of `table` found by `key`; empty when there is none, or
  // when `active_only` and the row is not active (AKT "D").
  static std::string NameOf(TFilter& table, const std::vector<TValue>& key, bool active_only);
  // Opens qList on the package's entries of the statuses in `status_list`, ordered by
  // `sort` (see GetPaketNetPts); false, and closed, when there are none. Throws as
  // GetPaketNetPts.
  bool OpenPaketNetPts(int64_t id_net_paket, std::string_view status_list, std::string_view sort);
  // Fills the calculated fields of the entry packet's current row from `entry`.
  void SetEntryLookups(const TMemTable& entry, TMemTable* packet);
  // The packet of the code-list statement `sql` run alone (one parameter at most).
  std::string CodeList(std::string_view sql);
  // Copies each child row of the entry in `children` into `target` under the new right
  // `id_pt`, the columns `columns`, a key from `target`'s sequence each.
  void CopyChildren(TFilter& children, TFilter& target, std::string_view key_column,
                    std::initializer_list<std::string_view> columns, int64_t id_net_pt,
                    int64_t id_pt);
  // A package's contract (IdPog) and activity (SfDjv).
  struct TOpenedContract {
    int64_t id = 0;
    std::string activity;
  };
  // The opened contract of package `id_net_paket`. Throws EZoras "INTERNAL ERROR !" for a
  // package that does not exist and "Otvoritev trg. računa ni realizirana !" while its
  // contract is not opened (IdPog -1, 0 or null), and the database's error.
  TOpenedContract OpenedContract(const TValue& id_net_paket);
  // Deletes every row that `table` finds by `key`.
  static void DeleteFound(TFilter& table, const std::vector<TValue>& key);
  // The next value of the sequence of `table`.`column`.
  int64_t NextKey(std::string_view table, std::string_view column);

  TFilter tblNETPT{this, "tblNETPT", "NETPT", "IDNETPT"};
  TFilter tblPaketNetPts{this, "tblPaketNetPts", "NETPT", "IDNETPAKET;IDNETPT"};
  TFilter tblNETPTVP{this, "tblNETPTVP", "NETPTVP", "IDNETPTVP"};
  TFilter tblNETPTUPR{this, "tblNETPTUPR", "NETPTUPR", "IDNETPTUPR"};
  TFilter tblNETPTUPRDNS{this, "tblNETPTUPRDNS", "NETPTUPRDNS", "IDNETPTUPRDNS"};
  TFilter tblEntryVp{this, "tblEntryVp", "NETPTVP", "IDNETPT;IDNETPTVP"};
  TFilter tblEntryUpr{this, "tblEntryUpr", "NETPTUPR", "IDNETPT;IDNETPTUPR"};
  TFilter tblEntryUprDns{this, "tblEntryUprDns", "NETPTUPRDNS", "IDNETPT;IDNETPTUPRDNS"};
  TFilter tblPT{this, "tblPT", "PT", "IDPT"};
  TFilter tblPTVP{this, "tblPTVP", "PTVP", "IDPTVP"};
  TFilter tblPTUPR{this, "tblPTUPR", "PTUPR", "IDPTUPR"};
  TFilter tblPTUPRDNS{this, "tblPTUPRDNS", "PTUPRDNS", "IDPTUPRDNS"};
  TFilter tblSFPT{this, "tblSFPT", "SFPT", "SFPT"};
  TFilter tblSFPRTEM{this, "tblSFPRTEM", "SFPRTEM", "SFPRTEM"};
  TFilter tblSFDOG{this, "tblSFDOG", "SFDOG", "SFDOG"};
  TFilter tblSIF{this, "tblSIF", "SIF", "SSF;SIF"};
  TFilter tblPOG{this, "tblPOG", "POG", "IdPog"};
  TFQuery qList{this, "qList"};
  TFQuery qFirstChild{this, "qFirstChild"};
};

}  // namespace zoras
