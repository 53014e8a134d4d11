// A branch's order entry over SOAP: the service fixture with a realistic client and what
// a clerk works with. Client 7 (Žiga Kovač, register key 1007) holds trading contract 3
// (domestic markets, default money account 31, the fund TSGROW) and fund contract 4;
// firm 8 (Ilirika) opens a new contract. Securities KRKG and PETG trade on the Ljubljana
// exchange (market 8), SAP on Xetra, the funds TSGROW (EUR) and TSJPN (JPY, no decimals)
// on the fund market; PETG is under a takeover offer. The consent check is on.
//
// Packages (all of unit 1):
//   5  ana, entered, contract 3, consent given: orders 101 N, 102 S, 107 I
//   6  ana, sent: orders 104 P, 106 b (to client 8, contract 4)
//   7  jnovak, entered: order 105 N
//   8  ana, new, consent refused
//   10 ana, entered, opening a contract for firm 8: order 103 O
//   11 ana, entered, contract 3, with package money account 41
//   12 ana, in processing, its contract opened (3): order 108 O
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "e2e/service_fixture.h"
#include "packet/multi_packet.h"
#include "packet/packet_reader.h"
#include "packet/text_packet.h"
#include "support/request_packet.h"

namespace zoras {

using TRequestFields = std::vector<std::pair<std::string, std::string>>;

// One answer of GetTransaction.
struct TOrderScreenReply {
  testing::TSoapReply reply;
  std::string mode;
  std::string text;  // the multi-packet response
  TMultiPacket packets;

  // The packet names, in order, " "-joined.
  std::string Names() const {
    std::string out;
    for (const TMultiPacket::TEntry& e : packets.Entries())
      out += (out.empty() ? "" : " ") + e.name;
    return out;
  }
  // A field of the RESPONSE row.
  std::string Response(const std::string& field) const {
    TMemTable row = LoadPacket(packets.Packet("RESPONSE"));
    row.First();
    return row.FieldByName(field).AsString();
  }
  // The named field of every row of a packet, ","-joined.
  std::string Column(const std::string& packet, const std::string& field) const {
    const std::string& text = packets.Packet(packet);
    if (text.empty()) return {};
    TMemTable rows = LoadPacket(text);
    std::string out;
    for (rows.First(); !rows.Eof(); rows.Next()) {
      out += (out.empty() ? "" : ",") + rows.FieldByName(field).AsString();
    }
    return out;
  }
};

class TOrderEntryTest : public TServiceTest {
 protected:
  void SetUp() override {
    TServiceTest::SetUp();
    if (IsSkipped()) return;
    db_->Run(
        "INSERT INTO INISET (KLJUC, Vrednost) VALUES ('PreverjanjeSoglasja', 'D'), "
        "('SfRcv_TRR', 'T');\n"
        "INSERT INTO VLT (SFVLT, KRT, NZV, DEC) VALUES ('E', 'EUR', 'Evro', 2), "
        "('U', 'USD', 'Ameriški dolar', 2), ('J', 'JPY', 'Japonski jen', 0);\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES "
        "('NRCTCJ', 'L', 'L', 'Limitirano'), ('NRCTCJ', 'T', 'T', 'Tržno'), "
        "('NRCTCJ', 'p', 'p', 'Po najboljši ceni'), ('NRCTCJ', 'X', 'X', 'Ni v izboru'), "
        "('NRCTRM', 'D', 'D', 'Dnevno'), ('NRCTRM', 'T', 'T', 'Do datuma'), "
        "('NRCTRM', 'O', 'O', 'Odprto'), "
        "('NRCPGJ', 'm', 'm', 'Minimalna količina'), ('NRCPGJ', 'A', 'A', 'Vse ali nič'), "
        "('NRCPGJ', 'P', 'P', 'Delna izvršitev'), ('NRCPGJ', 'V', 'V', 'Vrednostno'), "
        "('PIR', 'D', 'D', 'Da'), ('PIR', 'N', 'N', 'Ne'), "
        "('PRO', 'K', 'K', 'Konzervativen'), ('PRO', 'D', 'D', 'Dinamičen'), "
        "('PRI', 'A', 'A', 'Neprofesionalna stranka'), ('PRI', 'B', 'B', 'Profesionalna stranka'), "
        "('ENT', 'E', 'EUR', 'Evro'), ('ENT', 'U', 'USD', 'Dolar'), ('ENT', 'J', 'JPY', 'Jen'), "
        "('POS', 'S', 'S', 'Vrednostni papir'), ('POS', 'N', 'N', 'Nakupi'), "
        "('POS', 'R', 'R', 'Registrski');\n"
        "INSERT INTO RCV (SfRcv, Krt, Nzv) VALUES ('T', 'TRR', 'Transakcijski račun');\n"
        "INSERT INTO OBVESTILA (SIF, NAZIV) VALUES ('1', 'Borza bo 24. 6. zaprta.');\n");
    db_->Run(
        "INSERT INTO OSB (SfOsb, Nzv, Ime, SfSos, KrtBnk, Nsl, Pst, Mst, SfDrz, Akt, "
        "ID_VPRASALNIK) VALUES "
        "(7, 'Kovač', 'Žiga', 'F', '1007', 'Trubarjeva 3', '1000', 'Ljubljana', 'S', 'D', 1), "
        "(8, 'Ilirika d.d.', NULL, 'P', '2008', 'Slovenska 1', '1000', 'Ljubljana', 'S', 'D', "
        "NULL), "
        "(9, 'NLB d.d.', NULL, 'B', NULL, 'Trg republike 2', '1000', 'Ljubljana', 'S', 'D', "
        "NULL);\n"
        "INSERT INTO POG (IdPog, SfOsb, SfOrg, SfDjv, Krt, KrtKDD, Nzv, DanPog, SfTrg, SfRcn, "
        "PogDmc, PogTT) VALUES "
        "(3, 7, 1, 'N', '1001', 'K-1001', 'KOVAČ ŽIGA', '2020-01-10', 8, 31, 'D', 'N'), "
        "(4, 7, 1, 'X', '1002', 'K-1002', 'KOVAČ ŽIGA', '2021-03-01', 20, NULL, 'D', 'N'), "
        "(50, 100, 1, 'A', '9001', 'K-9001', 'HIŠA BORZA', '2015-01-01', 8, NULL, 'D', 'N'), "
        "(51, 100, 1, 'A', '9002', 'K-9002', 'HIŠA TUJINA', '2015-01-01', 9, NULL, 'N', 'D');\n"
        "INSERT INTO RCN (SfRcn, SfOsbBnk, Rcn, IdPog, SfOsb, SfOrg, SfRcv, SfVlt, IBAN, Akt) "
        "VALUES (31, 9, '0510-0000-1234-567', 3, 7, 1, 'T', 'E', 'SI56', 'D');\n"
        "INSERT INTO POS (IdPos, IdPog, SfPos, Krt, SfVp) VALUES (1, 3, 'S', 'TSGROW-1', 20);\n"
        "INSERT INTO KATOSB (KATOSBID, SFOSB, IDPOG, SFCFI, SFPRO, SFPRI, DANOD) VALUES "
        "(1, 7, NULL, 'ES', 'K', 'A', '2026-01-01 00:00:00');\n"
        "INSERT INTO OSB_VPRASALNIK (ID_VPRASALNIK, SFOSB, TOCKE, ID_RAZREDA, DATUM) VALUES "
        "(1, 7, 12, 1, '2026-05-04');\n"
        "INSERT INTO OSB_VPRASALNIK_REZULTAT (ID_OVR_REZULTAT, ID_VPRASALNIK, ID_SKUPINE_FIN) "
        "VALUES (1, 1, 1), (2, 1, 3);\n");
    db_->Run(
        "INSERT INTO FIS (SfFis, NZV) VALUES ('P', 'Vrednostni papirji');\n"
        "INSERT INTO FIN (SfFin, NZV, SFLST, SFFIS) VALUES ('D', 'Delnice', 'L', 'P'), "
        "('O', 'Obveznice', 'D', 'P'), ('T', 'Investicijski kuponi', 'T', 'P');\n"
        "INSERT INTO TRG (SfTrg, Nzv, Krt, SfTrz, SfDrzTrg) VALUES "
        "(8, 'Ljubljanska borza', 'LJSE', '2', 'S'), (9, 'Xetra', 'XETR', '2', 'D'), "
        "(20, 'Vzajemni skladi', 'VS', 'S', 'S'), (30, 'Prevzemne ponudbe', 'PRV', 'P', 'S');\n"
        "INSERT INTO SFVP (SfVP, SfOsbIzd, SfFin, SfGlvEnt, Krt, Nzv, GlvNmn, SfVltNmn, CFI, "
        "NetPrikaz, ID_SKUPINE_FIN) VALUES "
        "(12, 8, 'D', 'E', 'KRKG', 'Krka', 1, 'E', 'ESVUFR', 'D', 1), "
        "(13, 8, 'D', 'E', 'PETG', 'Petrol', 1, 'E', 'DBFTFB', 'D', 2), "
        "(14, 8, 'D', 'U', 'SAP', 'SAP SE', 1, 'U', 'ESVUFR', 'D', 1), "
        "(20, 8, 'T', 'E', 'TSGROW', 'Sklad Rast', 1, 'E', 'EUOMSR', 'D', 3), "
        "(21, 8, 'T', 'J', 'TSJPN', 'Sklad Japonska', 1, 'J', 'EUOMSR', 'D', 3);\n"
        "INSERT INTO KTC (SfKtc, SfVp, SfTrg, Dan) VALUES (1, 12, 8, '2020-01-01'), "
        "(2, 13, 8, '2020-01-01'), (3, 14, 9, '2020-01-01'), (4, 20, 20, '2020-01-01'), "
        "(5, 21, 20, '2020-01-01');\n"
        "INSERT INTO SFVPSKL (SfVP, PvzIn, PvzOut, SpIzj, STOPNKP) VALUES "
        "(20, 1.5, 0.5, 'Dnevno', 'N'), (21, 2, 1, 'Dnevno', 'N');\n"
        "INSERT INTO TCN (IdTcn, SfTrg, SfVp, Dan, Tcj, DanSpr) VALUES "
        "(1, 20, 20, '2026-06-12', 10.5, NULL), (2, 20, 21, '2026-06-12', 1200, NULL), "
        "(3, 30, 13, '2026-06-10', 31.2, '2026-07-31');\n");
    db_->Run(
        "INSERT INTO NETPAKET (IdNetPaket, Usr, Vneseno, SfOrg, SfOsb, IdPog, Status, Krt, SfDjv, "
        "PogDMC, PogTT, SfSgs, SfPri, SfPro) VALUES "
        "(5, 'ana', '2026-06-15 09:00:00', 1, 7, 3, 'V', 'LJ-2026/5', 'N', 'D', 'N', 'D', 'A', "
        "'K'), "
        "(6, 'ana', '2026-06-12 09:00:00', 1, 7, 3, 'P', 'LJ-2026/6', 'N', 'D', 'N', 'D', 'A', "
        "'K'), "
        "(7, 'jnovak', '2026-06-15 08:00:00', 1, 7, 3, 'V', 'LJ-2026/7', 'N', 'D', 'N', 'D', 'A', "
        "'K'), "
        "(8, 'ana', '2026-06-15 09:30:00', 1, 7, 3, '0', 'LJ-2026/8', 'N', 'D', 'N', 'N', 'A', "
        "'K'), "
        "(10, 'ana', '2026-06-15 09:40:00', 1, 8, -1, 'V', 'LJ-2026/10', 'N', 'D', 'D', 'D', "
        "'B', 'D'), "
        "(11, 'ana', '2026-06-15 09:50:00', 1, 7, 3, 'V', 'LJ-2026/11', 'N', 'D', 'N', 'D', 'A', "
        "'K'), "
        "(12, 'ana', '2026-06-01 09:00:00', 1, 7, 3, 'O', 'LJ-2026/12', 'N', 'D', 'N', 'D', 'A', "
        "'K');\n"
        "INSERT INTO NETRCN (IdNetRcn, SfRcv, Rcn, SfOsbBnk, Prenos, IdNetPaket, IBAN) VALUES "
        "(41, 'T', '0510-0000-7654-321', 9, 'N', 11, 'SI56');\n"
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, Lot, "
        "GlvTcj, SfNrcTcj, SfNrcTrm, SfRcn, IdPogPsr, SfPri, SfPro, BestExec, SfSnr) VALUES "
        "(101, 5, '2026-06-15 09:05:00', 'N', 'V', 12, 10, 25.5, 'L', 'D', 31, 50, 'A', 'K', "
        "'D', 'O'), "
        "(104, 6, '2026-06-12 09:05:00', 'P', 'V', 13, 5, NULL, 'T', 'D', 31, NULL, 'A', 'K', "
        "'D', 'O'), "
        "(105, 7, '2026-06-15 08:05:00', 'N', 'V', 13, 3, 30, 'L', 'D', NULL, NULL, 'A', 'K', "
        "'D', 'O');\n"
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, VrdNrc, "
        "PvzPrj, PvzPrjVrd, InvVrdNrc, SfNrcPgj, SfSnr) VALUES "
        "(102, 5, '2026-06-15 09:06:00', 'S', 'V', 20, 1000, 1.5, 14.78, 985.22, 'V', 'O');\n"
        "INSERT INTO NETNRC (IdNetNrc, IdNetPaket, Vneseno, Transakcija, Status, SfVP, SfSnr, "
        "TxtNsl, SfOsb2, IdPog2) VALUES "
        "(103, 10, '2026-06-15 09:41:00', 'O', 'V', NULL, 'O', 'Slovenska 1, Ljubljana', NULL, "
        "NULL), "
        "(106, 6, '2026-06-12 09:06:00', 'b', 'V', 20, 'O', NULL, 8, 4), "
        "(107, 5, '2026-06-15 09:07:00', 'I', 'V', 20, 'O', NULL, NULL, NULL), "
        "(108, 12, '2026-06-01 09:01:00', 'O', 'P', NULL, 'O', 'Trubarjeva 3', NULL, NULL);\n");
    // A natural person of the bank's register who is not a client yet.
    db_->Run(
        "INSERT INTO KOMITENT (KOMITENT_ID, VR_KOM_ISKOM, DAVC_ZAVEZ, DDV_ID, DAVCNA, EMSO, "
        "DOMICIL, KLASIFIKACIJA, SKIS_ID, DRZ_ROJ, KOM_STAT) VALUES "
        "(5001, '2', 'N', 'SI5001', '15001001', '0101990500017', 705, 'A', 'S.14', 705, '1');\n"
        "INSERT INTO OBCANI (EMSO, PRIIMEK, IME, ULICA, PTT, KRAJ, DRZ_NSL_ID, DAT_ROJ) VALUES "
        "('0101990500017', 'Zupan', 'Mojca', 'Celovška 10', '1000', 'Ljubljana', 705, "
        "'1990-01-01 00:00:00');\n");
    AddUser("jnovak", "Novak2026!", "063");
    // The consent switch is read when the server starts.
    StartServer(10);
  }

  // A one-row request packet of text fields.
  static std::string Request(const TRequestFields& fields) { return RequestPacket(fields); }

  // GetTransaction with the request `fields`, as `cookie`'s clerk.
  TOrderScreenReply Screen(const std::string& cookie, const TRequestFields& fields) {
    return ScreenOf(Branch("GetTransaction",
                           {{"AXMLDPREQUEST", Request(fields)}, {"AXMLMPDPRESPONSE", ""}}, cookie));
  }
  // A screen's answer: the mode it returns and the multi-packet response in the var
  // parameter `response` (each interface spells it its own way).
  static TOrderScreenReply ScreenOf(testing::TSoapReply reply,
                                    const std::string& response = "AXMLMPDPRESPONSE") {
    TOrderScreenReply screen;
    screen.reply = std::move(reply);
    if (screen.reply.fault) return screen;
    screen.mode = screen.reply.Result();
    screen.text = screen.reply.values[response];
    screen.packets = TMultiPacket::Parse(screen.text);
    return screen;
  }

  std::string Ana() { return LogIn("ana", "Ana2026!"); }
  std::string Novak() { return LogIn("jnovak", "Novak2026!"); }
  // A headquarters session of `user` ("centrala", or a user a test adds with the same
  // password); a test failure when the login is refused.
  std::string Centrala(const std::string& user = "centrala") {
    const testing::TSoapReply r = Hq("Login", {{"AUsername", user}, {"APassword", "Centrala1"}});
    EXPECT_FALSE(r.fault) << r.body;
    return testing::Cookie(testing::SidOf(r.Result()), user);
  }

  std::string OrderCount() { return Value("SELECT COUNT(*) FROM NETNRC"); }
};

}  // namespace zoras
