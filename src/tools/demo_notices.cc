/*
 * Inserts five fixed notices into OBVESTILA, one row each, holding a key (SIF) and the Slovenian
 * text (NAZIV), in the order of the array. The texts stay as string views over literals until a
 * row is written.
 */
#include "tools/demo_notices.h"

#include <array>
#include <string>
#include <string_view>

#include "tools/demo_rows.h"

namespace zoras {
namespace {

// One notice, its key and full text, both viewing string literals with static storage, so the
// table needs no allocation.
struct TNotice {
  std::string_view sif, naziv;
};

// The declared size must match the entries: more do not compile, and with fewer the rest stay
// empty views that the loop would still insert as rows.
constexpr std::array<TNotice, 5> kNotices = {{
    {"IZVRSEVANJE",
     "Naročila izvršujemo v skladu s politiko izvrševanja naročil, ki je objavljena na "
     "spletni strani in v vseh poslovalnicah. Naročilo posredujemo na mesto izvršitve, ki "
     "stranki praviloma zagotavlja najboljši izid ob upoštevanju cene, stroškov, hitrosti in "
     "verjetnosti izvršitve. Navodilo stranke ima prednost pred politiko izvrševanja."},
    {"TVEGANJA",
     "Naložbe v finančne instrumente so tvegane. Vrednost naložbe se lahko zmanjša ali "
     "poveča, pretekli donosi pa niso zagotovilo za prihodnje. Vlagatelj lahko izgubi del ali "
     "celoten vložek. Pri instrumentih, ki kotirajo v tuji valuti, je donos odvisen tudi od "
     "gibanja deviznega tečaja."},
    {"STROSKI",
     "Za izvršitev naročila zaračunamo provizijo po veljavnem ceniku, ki ji prištejemo "
     "stroške borze in klirinško depotne družbe. Skupni stroški in njihov vpliv na donos so "
     "navedeni na potrdilu o naročilu."},
    {"NASPROTJE",
     "Družba je sprejela politiko ravnanja z nasprotji interesov. Kadar nasprotja interesov "
     "ni mogoče preprečiti, stranko o njem pred sprejemom naročila pisno obvestimo."},
    {"PRITOZBE",
     "Pritožbo lahko stranka vloži pisno v poslovalnici ali po elektronski pošti. Odgovor "
     "prejme v osmih delovnih dneh. Če z odgovorom ni zadovoljna, se lahko obrne na "
     "izvensodnega izvajalca reševanja sporov."},
}};

}  // namespace

// Each view is copied into an owned string because a text value holds a std::string.
void InsertDemoNotices(TDbConnection& db) {
  for (const TNotice& notice : kNotices)
    InsertDemoRow(db, "OBVESTILA",
                  {{"SIF", TValue::Text(std::string(notice.sif))},
                   {"NAZIV", TValue::Text(std::string(notice.naziv))}});
}

}  // namespace zoras
