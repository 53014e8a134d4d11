/*
 * Checks each named field of the current row and throws for the first string whose length in UTF-8
 * characters is over its column width. Names the row lacks, non-string fields, null values and
 * widths of zero or less are skipped.
 */
#include "clients/text_width.h"

#include "base/errors.h"
#include "base/messages.h"
#include "base/utf8.h"

namespace zoras {

void CheckTextWidths(const TMemTable& row, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const int index = row.FindField(name);
    if (index < 0) continue;
    const TFieldDef& def = row.FieldDef(index);
    const TValue& value = row.Value(index);
    if (def.type != TFieldType::kString || def.width <= 0 || value.IsNull()) continue;
    if (Utf8Length(value.AsString()) > def.width) {
      throw EZoras(Msg(msg::ecValueTooLong, {def.name, std::to_string(def.width)}));
    }
  }
}

}  // namespace zoras
