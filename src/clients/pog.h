// TPOGBODM: the contracts of the clients with the house (table POG). A contract is opened
// from a request packet together with its standard positions, its party fields (default
// money account, authorised person, correspondence address) change later; contracts are
// looked up singly and listed per client, per kind and market, or per client-register
// key. Every contract packet carries the contract's columns and its display fields.
//
// A contract is active while its closing date DanPrp is empty or after today. Its kind
// SfDjv is one of "N" trading, "X" fund marketing, "U" asset management, "L" the house's
// own portfolio; a session sees the kinds of its SfDjvList, all four when that is empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clients/osb.h"
#include "clients/pogbon.h"
#include "clients/pos.h"
#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"
#include "settings/codelists.h"

namespace zoras {

// A list of contracts: its packet (empty when no contract qualifies), the number of
// contracts and the IdPog of the first one (0 and 0 for none).
struct TPogList {
  std::string packet;
  int64_t rows = 0;
  int64_t first_id_pog = 0;
};

// What a new contract is opened with. An empty text leaves its column empty; the texts
// are stored as they are (an address keeps its CR LF line breaks).
struct TNewPog {
  int64_t sf_osb = 0;   // the client (SfOsb)
  std::string krt_kdd;  // the depository account (KrtKDD)
  std::string krt;      // the contract number (Krt)
  std::string sf_djv;   // the kind (SfDjv): "N", "X", "U" or "L"
  std::string pog_dmc;  // trades at home, "D" or "N" (PogDmc; empty: "N")
  std::string pog_tt;   // trades abroad, "D" or "N" (PogTT; empty: "N")
  std::string usr;      // who entered it (UsrPog)
  std::string sf_org;   // the organisation unit (SfOrgPog and SfOrg)
  std::string krt_bis;  // the client's bank client code (KrtBIS)
  std::string txt_nsl;  // the correspondence address (TxtNsl)
  std::string opomba;   // the note (Txt)
};

// The party fields of a contract to store. A field left unset stays as it is; one set to
// null or the empty text is cleared; any other value is converted to its column's type.
struct TPogParties {
  int64_t id_pog = 0;
  std::optional<TValue> sf_rcn;   // the default money account (SfRcn)
  std::optional<TValue> id_poo;   // the authorised person (IdPoo)
  std::optional<TValue> txt_nsl;  // the correspondence address (TxtNsl)
};

class TPOGBODM : public TBODM {
 public:
  // Opens a contract from `pog` for the client pog.sf_osb, named after the client in
  // upper case, dated today, with the next "IdPog" key; a contract that is not a
  // fund-marketing one ("X") gets its positions "N" and "R" before its row is stored.
  // Returns the new IdPog, which is then the current contract. Runs in the caller's
  // transaction: a failure leaves positions without their contract until the caller
  // rolls back. Throws EZoras "INTERNAL ERROR !" for a client that does not exist or a
  // row that cannot be found again, "Vrednost polja %s je predolga (največ %s znakov)."
  // for a text longer than its column, the conversion error for a unit that is no
  // number, and the key counter's, database's and trail's errors.
  int64_t CreatePog(const TNewPog& pog);

  // Stores the party fields of `parties` in the contract parties.id_pog and returns that
  // IdPog, the current contract then. Throws EZoras "INTERNAL ERROR !" when the contract
  // does not exist, the conversion error for a value its column cannot take, the width
  // message as CreatePog, and the database's and trail's errors. A refused save writes
  // nothing.
  int64_t SavePogParties(const TPogParties& parties);

  // Find the contract `id_pog`, or the one with the depository account `krt_kdd` (the
  // lowest IdPog of several); it becomes the current contract. Throw the database's
  // error.
  bool LocatePog(int64_t id_pog);
  bool LocatePogByKrtKDD(std::string_view krt_kdd);
  // The row the last look-up found (closed before any look-up).
  const TMemTable& CurrentPog() const;

  // The contract packet of contract `id_pog`; empty when there is none.
  std::string GetPog(int64_t id_pog);

  // Whether client `sf_osb` has an active contract of kind `sf_djv` among the kinds the
  // session sees; false for client 0. Throws EZoras "Neveljaven seznam šifer: %s" for a
  // malformed SfDjvList of the session, and the database's error.
  bool HasActivePog(int64_t sf_osb, std::string_view sf_djv);

  // Client `sf_osb`'s contracts of the kinds the session sees, by depository account:
  // the active ones for `state` "active", the closed ones for "closed", all for "".
  // `with_status` lists only contracts whose client exists. Empty for client 0. Throws
  // EZoras "Neznano stanje pogodbe '%s'." for any other state (before any statement),
  // as HasActivePog for the session's list, and the database's error.
  TPogList GetClientPogs(int64_t sf_osb, std::string_view state, bool with_status);

  // The contract packet of the active contracts of kind `sf_djv` on market `sf_trg`, by
  // name, whatever kinds the session sees. Throws the database's error.
  std::string GetPogsByDjvTrg(std::string_view sf_djv, int64_t sf_trg);

  // The contract packet of the contracts, by depository account, of the client whose
  // client-register key is `krt_bnk`, in `state` as GetClientPogs, of the kind that
  // `activity` names ("market" trading, "fund" fund marketing, "manage" asset
  // management, "" the four kinds, any other text every kind) whatever kinds the session
  // sees; empty for an empty key or when no client has it. Throws EZoras "Neznano stanje
  // pogodbe '%s'." for an unknown state (before any statement), and the database's
  // error.
  std::string GetClientPogsByKrtBnk(std::string_view krt_bnk, std::string_view state,
                                    std::string_view activity);

 private:
  enum class TState { kAll, kActive, kClosed };
  // The state a state text names. Throws EZoras "Neznano stanje pogodbe '%s'.".
  static TState ParseState(std::string_view state);
  // Binds the owned modules to the module's connection.
  void ConnectOwned();
  // Gives the new contract in `tblPOG` its key and, unless it is a fund-marketing one,
  // its positions "N" and "R" that it does not have yet.
  void BeforeInsertPog();
  // The contract packet of the rows of `rows`, derived fields computed; "" when none.
  std::string ContractPacket(TSqlDataSet& rows);
  // Fills the derived fields of the packet's current row.
  void CalcContractFields(TMemTable* row);
  // The name of member `sf_bnt`; nothing when it does not exist.
  std::optional<std::string> MemberName(int64_t sf_bnt);
  // The name of market `sf_trg`; empty when it does not exist.
  std::string MarketName(int64_t sf_trg);
  // The kinds of the session's SfDjvList, or the four kinds when it names none. Throws
  // EZoras "Neveljaven seznam šifer: %s" for a malformed list.
  std::vector<std::string> VisibleKinds() const;

  TFilter tblPOG{this, "tblPOG", "POG", "IdPog"};
  TFilter tblPOGByKrtKDD{this, "tblPOGByKrtKDD", "POG", "KrtKDD;IdPog"};
  TFilter tblTRG{this, "tblTRG", "TRG", "SfTrg"};
  TFQuery qPOG{this, "qPOG"};
  TOSBBODM clients_;
  TBNTBODM members_;
  TPOGBONBODM member_history_;
  TPOSBODM positions_;
  const TFilter* current_ = nullptr;
};

}  // namespace zoras
