// The small reference tables the screens and checks rely on: the generic code lists
// (SIF), the banks (BNT), the brokers (BRK), the currencies (VLT) and the executions of
// an order (PSL). Each module finds one row by its key and gives its table, or a part of
// it, as a data packet. Not found is never an error here: the callers decide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/datetime.h"
#include "db/bodm.h"
#include "db/table.h"

namespace zoras {

class TSIFBODM : public TBODM {
 public:
  TSIFBODM();

  // Finds the code `code` of the list `list`; true when it exists, and Nzv() and Krt()
  // then give its texts. Throws the database's error.
  bool FindCode(std::string_view list, std::string_view code);
  // The name (NZV) and short text (KRT) of the code FindCode found.
  std::string Nzv() const;
  std::string Krt() const;

  // The codes of `list` as a packet, every row. A non-empty `codes` is a text of
  // one-character codes and only those rows are given. `order` is a comma-separated list
  // of SIF's columns, each optionally followed by ASC or DESC; empty orders by the code.
  // Gives "" when no row is found. Throws EZoras "Neveljaven vrstni red: <order>" for any
  // other order, and the database's error.
  std::string CodeListPacket(std::string_view list, std::string_view codes = {},
                             std::string_view order = {});

 private:
  TFilter tblSIF{this, "tblSIF", "SIF", "SSF;SIF"};
};

class TBNTBODM : public TBODM {
 public:
  TBNTBODM();

  // Finds the bank `bank`; true when it exists, and BankField() then reads its columns.
  // Throws the database's error.
  bool FindBank(int64_t bank);
  // A column of the bank FindBank found. Throws EZoras "Field '%s' not found".
  TFieldView BankField(std::string_view column) const;

  // Every bank (only those with Akt = 'D' when `active_only`) ordered by name, as a
  // packet; "" when there is none. Throws the database's error.
  std::string BankListPacket(bool active_only);

 private:
  TFilter tblBNT{this, "tblBNT", "BNT", "SfBnt"};
};

class TBRKBODM : public TBODM {
 public:
  TBRKBODM();

  // Finds the broker `broker`; true when it exists, and BrokerField() then reads its
  // columns. Throws the database's error.
  bool FindBroker(int64_t broker);
  // A column of the broker FindBroker found. Throws EZoras "Field '%s' not found".
  TFieldView BrokerField(std::string_view column) const;

  // The broker as a one-row packet with SFDELLKP, the name of its SfDel in the code list
  // DEL (empty when the code is not there); "" when the broker does not exist. Throws the
  // database's error.
  std::string BrokerPacket(int64_t broker);

 private:
  TFilter tblBRK{this, "tblBRK", "BRK", "SfBrk"};
};

class TVLTBODM : public TBODM {
 public:
  TVLTBODM();

  // Finds the currency `code`; true when it exists, and CurrencyField() then reads its
  // columns. Throws the database's error.
  bool FindCurrency(std::string_view code);
  // A column of the currency FindCurrency found. Throws EZoras "Field '%s' not found".
  TFieldView CurrencyField(std::string_view column) const;

  // Every currency (only those with AKT = 'D' when `active_only`) as a packet, in
  // `order` (a comma-separated list of VLT's columns, each optionally followed by ASC or
  // DESC) or by the code when `order` is empty; "" when there is none. Throws EZoras
  // "Neveljaven vrstni red: <order>" for any other order, and the database's error.
  std::string CurrencyListPacket(std::string_view order, bool active_only);

  // The home currency of `date` by the process's euro changeover (euro.h): the euro
  // period's code on or after the changeover day, "S" before it.
  static std::string HomeCurrencyCode(TDateTime date);
  // "EUR" on or after the changeover day, "SIT" before it.
  static std::string HomeCurrencyLabel(TDateTime date);

 private:
  TFilter tblVLT{this, "tblVLT", "VLT", "SFVLT"};
};

class TPSLBODM : public TBODM {
 public:
  TPSLBODM();

  // The executions of the order `order_key` by day and time, each with SfBrkLKP, its
  // broker's name (empty when the broker does not exist), as a packet; "" when the key is
  // 0 or there are none. Throws the database's error.
  std::string ExecutionsPacket(int64_t order_key);
};

}  // namespace zoras
