// TOSBBODM: the persons of the back office (table OSB): look-ups by key and by the bank's
// client-register key, person packets with their derived display fields, the
// know-your-client details a branch office maintains, the bank list and the portal's
// consent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/bodm.h"
#include "db/query.h"
#include "db/table.h"
#include "packet/mem_table.h"
#include "packet/request.h"

namespace zoras {

class TOSBBODM : public TBODM {
 public:
  // Finds the person with key `sf_osb`; it becomes the current person (CurrentOsb) with
  // its derived fields. Throws the database's error.
  bool LocateOsb(int64_t sf_osb);
  // As LocateOsb, by the person's key in the bank's client register (KrtBnk); of several
  // persons with that key, the one with the lowest SfOsb.
  bool LocateOsbByKrtBnk(std::string_view krt_bnk);
  // The person packet of that person; empty when there is none.
  std::string GetOsb(int64_t sf_osb);
  std::string GetOsbByKrtBnk(std::string_view krt_bnk);

  // The current person as one row in the layout of the person packet (closed when the
  // last look-up found nobody).
  const TMemTable& CurrentOsb() const { return person_; }

  // Stores the know-your-client fields that the request carries into the person named by
  // its SfOsb (a field sent empty stores null, a field not sent stays; the first consent
  // time is never overwritten) and returns that SfOsb; 0 for a request without rows.
  // Throws EZoras "INTERNAL ERROR !" when the person does not exist, the request reader's
  // errors for a malformed packet or SfOsb or a value its column cannot take, EZoras
  // "Vrednost polja %s je predolga (največ %s znakov)." for a text longer than its
  // column, and the database's and trail's errors. A refused save writes nothing.
  int64_t SaveOsb(const TRequest& request);
  // SaveOsb for a request packet; 0 for an empty one. Throws the packet reader's errors
  // too.
  int64_t SaveOsbFromPacket(std::string_view request_packet);

  // The active banks of the home country, by name; empty when there are none.
  std::string GetBanks();

  // Sets the consent code of the persons whose KrtBnk is the register key `id_komitent`
  // (a key the register KOMITENT holds) and answers whether a person was changed (the
  // consent time stays). Every change is recorded in the activity trail ("^" of the OSB
  // row); the caller runs it in a transaction so that the change and its trail stand or
  // fall together. Throws EZoras "Neznana koda soglasja '%s'." for a code that is not in
  // the code list SGS (nothing is written), and the database's and trail's errors.
  bool SetConsentByKomitent(int64_t id_komitent, std::string_view sf_sgs);

 private:
  // Makes `row` (the found row of a person table) the current person, derived fields
  // computed; true.
  bool TakeFoundPerson(const TMemTable& row);
  // The name NZV of code `code` in code list `list`; nothing when it is not there.
  std::optional<std::string> CodeName(std::string_view list, std::string_view code);
  std::optional<std::string> CountryName(std::string_view country);

  TFilter tblOSB{this, "tblOSB", "OSB", "SfOsb"};
  TFilter tblOSBKrtBnk{this, "tblOSBKrtBnk", "OSB", "KrtBnk;SfOsb"};
  TFilter tblSIF{this, "tblSIF", "SIF", "SSF;SIF"};
  TFilter tblDRZ{this, "tblDRZ", "DRZ", "SfDrz"};
  TFQuery qBanks{this, "qBanks"};
  TFQuery qConsent{this, "qConsent"};
  TMemTable person_;
};

}  // namespace zoras
