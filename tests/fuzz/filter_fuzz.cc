// The filter expression reader on any text: it parses, binds to a table of every column
// type and evaluates each row, or refuses the text with EZoras.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "packet/filter.h"
#include "packet/mem_table.h"

namespace {

// MakeTable gives the fuzzed filter one column of each field type, plus A, B and IN, for its names
// to bind to. Row 0 holds a set value in every column, and the IN text holds an apostrophe. Row 1
// is a default-constructed TValue in every column, so each input is also evaluated on a row
// without set values.
zoras::TMemTable MakeTable() {
  using zoras::TFieldType;
  using zoras::TValue;
  zoras::TMemTable t;
  t.AddField({"ID", TFieldType::kI4});
  t.AddField({"SIF", TFieldType::kString, 5});
  t.AddField({"ZNESEK", TFieldType::kR8});
  t.AddField({"VRD", TFieldType::kFixed, 10, 2});
  t.AddField({"DAN", TFieldType::kDate});
  t.AddField({"CAS", TFieldType::kDateTime});
  t.AddField({"AKT", TFieldType::kBoolean});
  t.AddField({"OPIS", TFieldType::kMemo});
  t.AddField({"A", TFieldType::kI4});
  t.AddField({"B", TFieldType::kString, 10});
  t.AddField({"IN", TFieldType::kString, 5});
  t.Open();
  t.AppendRow({TValue::Integer(1), TValue::Text("N"), TValue::Float(1.5), TValue::Decimal("12.50"),
               TValue::Date(zoras::TDateTime::Encode(2008, 3, 5)),
               TValue::DateTime(zoras::TDateTime::Encode(2008, 3, 5, 14, 2, 11, 250)),
               TValue::Boolean(true), TValue::Text("opis"), TValue::Integer(1), TValue::Text("x"),
               TValue::Text("it's")});
  t.AppendRow(std::vector<TValue>(t.FieldDefs().size()));
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The table is static, so it is built once per process and shared by every input. The fuzzer
  // only reads it, through FieldDefs and StoredRow.
  static const zoras::TMemTable table = MakeTable();
  try {
    zoras::TFilterExpr e =
        zoras::TFilterExpr::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    e.Bind(table.FieldDefs());
    // r covers exactly the two rows MakeTable appends. An EZoras from Parse, Bind or Matches ends
    // the input quietly. Any other exception leaves the function, and the fuzz driver reports it
    // as a finding.
    for (size_t r = 0; r < 2; ++r) e.Matches(table.StoredRow(r));
  } catch (const zoras::EZoras&) {
  }
  return 0;
}
