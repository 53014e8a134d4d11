// The portal's requests about a client and the client's contracts, over SOAP on both
// drivers: the contracts of a user, balances on both of their sources, transactions of a
// period, money accounts, the user's data and the consent change with its trail. The
// clients' names hold č, š, ž, '&' and '<', which must read back as they were stored.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/service_fixture.h"
#include "packet/portal_document.h"
#include "packet/portal_transport.h"

namespace zoras {
namespace {

// Checks the portal's client and contract requests end to end. Each test sends a request document
// over SOAP through Ask, which decodes the transport form, and compares the whole answer with one
// built by PortalResponse, PortalEmptyResponse or PortalError2000. SetUp fills one database with
// code lists, persons, three contracts, money accounts, two closed days of holdings history, three
// depository events and a price, and every test reads that data, some after adding rows of their
// own. The suite runs once per driver, so each expected document must come out the same on SQLite
// and PostgreSQL.
constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The DepositoryData of the fixture's contracts.
const std::string kContract1 =
    "<DepositoryData><DepositoryId>1</DepositoryId><CSDAccountCode>KD1</CSDAccountCode>"
    "<DepositoryDescription>";
// Only the start of each DepositoryData, so a search can match a contract whatever its
// description, dates and state.
const std::string kContract2 =
    "<DepositoryData><DepositoryId>2</DepositoryId><CSDAccountCode>KD2</CSDAccountCode>"
    "<DepositoryDescription>";

// The shared fixture: the base gives the server, the database and Value; this class adds the
// portal's data and helpers that send a request and read back the decoded answer.
class PortalDepositoryTest : public TServiceTest {
 protected:
  // Expected documents in every test depend on these rows: contract 1 (KD1) is open and owned by
  // client 4711, contract 2 (KD2) is closed by its DanPrp, and contract 3 belongs to client 4713,
  // whose only contract is closed.
  void SetUp() override {
    TServiceTest::SetUp();
    // When the base set-up has skipped the test, for instance for a driver that is not available,
    // there is no database to fill.
    if (IsSkipped()) return;
    // One script so that every test starts from the same rows; the SIF codes under SGS ('D', 'N')
    // are the only consent codes the ChangeConsent test can store.
    db_->Run(
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('SGS', 'D', 'DA', 'Soglaša');\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('SGS', 'N', 'NE', 'Ne soglaša');\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('SOS', 'F', 'FO', 'Fizična oseba');\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('ENT', 'E', 'EUR', 'Evro');\n"
        "INSERT INTO SIF (SSF, SIF, KRT, NZV) VALUES ('ENT', '%', '%', 'Odstotek');\n"
        "INSERT INTO DRZ (SfDrz, NZV) VALUES ('S', 'Slovenija');\n"
        "INSERT INTO KOMITENT (KOMITENT_ID) VALUES (4711);\n"
        "INSERT INTO KOMITENT (KOMITENT_ID) VALUES (4712);\n"
        "INSERT INTO KOMITENT (KOMITENT_ID) VALUES (4713);\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, Nsl, Pst, Mst, SfDrz, SfSos, Tel, EMail, KrtBnk, "
        "SfSgs, Akt) VALUES (200, 'Šuštar & Žnidaršič', 'Črt <mali>', 'Čopova 5', '1000', "
        "'Ljubljana', 'S', 'F', '01 234 56 78', 'crt@primer.si', '4711', 'N', 'D');\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, KrtBnk, Akt) VALUES (201, 'Brez', 'Pogodbe', '4712', "
        "'D');\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, KrtBnk, EMail, Akt) VALUES (202, 'Zaprt', 'Račun', "
        "'4713', 'z@primer.si', 'D');\n"
        "INSERT INTO OSB (SfOsb, Nzv, Ime, Akt) VALUES (300, 'Banka & Co', '', 'D');\n"
        "INSERT INTO POG (IdPog, SfOsb, KrtKDD, SfDjv, DanPog, SfRcn, TxtNsl) VALUES (1, 200, "
        "'KD1', 'N', '2025-01-10', 11, 'Čopova 5');\n"
        "INSERT INTO POG (IdPog, SfOsb, KrtKDD, SfDjv, DanPog, DanPrp) VALUES (2, 200, 'KD2', "
        "'N', '2024-01-10', '2025-01-01');\n"
        "INSERT INTO POG (IdPog, SfOsb, KrtKDD, SfDjv, DanPog, DanPrp) VALUES (3, 202, 'KD3', "
        "'N', '2024-01-10', '2025-01-01');\n"
        "INSERT INTO RCV (SfRcv, Krt, Nzv) VALUES ('T', 'TRR', 'Transakcijski račun');\n"
        "INSERT INTO INISET (KLJUC, Vrednost) VALUES ('SfRcv_TRR', 'T');\n"
        "INSERT INTO RCN (SfRcn, IdPog, SfOsb, SfRcv, Rcn, SfOsbBnk) VALUES (11, 1, 200, 'T', "
        "'1000 2000', 300);\n"
        "INSERT INTO RCN (SfRcn, IdPog, SfOsb, SfRcv, Rcn, SfOsbBnk) VALUES (12, 1, 200, 'T', "
        "'1000 3000', 300);\n"
        "INSERT INTO RCN (SfRcn, IdPog, SfOsb, SfRcv, Rcn) VALUES (13, 2, 200, 'T', '9');\n"
        // Securities and money with the holdings history of two closed days.
        "INSERT INTO FIN (SfFin, SFFIS) VALUES ('D', 'P');\n"
        "INSERT INTO FIN (SfFin, SFFIS) VALUES ('O', 'G');\n"
        "INSERT INTO FIN (SfFin, SFFIS) VALUES ('B', 'B');\n"
        "INSERT INTO SFVP (SfVp, Krt, Nzv, SfFin, SfGlvEnt) VALUES (1, 'KRKG', 'Krka & Co', "
        "'D', 'E');\n"
        "INSERT INTO SFVP (SfVp, Krt, Nzv, SfFin, SfGlvEnt) VALUES (2, 'EUR', 'Evro', 'O', "
        "'E');\n"
        "INSERT INTO SFVP (SfVp, Krt, Nzv, SfFin, SfGlvEnt) VALUES (3, 'DEP1', 'Depozit', 'B', "
        "'%');\n"
        "INSERT INTO ZDNHST (SfDjv, Dan, VRDOK) VALUES ('N', '2026-05-29', 'D');\n"
        "INSERT INTO ZDNHST (SfDjv, Dan, VRDOK) VALUES ('N', '2026-06-12', 'D');\n"
        "INSERT INTO VPSHST (IdPog, SfVp, Dan, SfDjv, SFSVP, Lot, GlvTcj, Glv, Obr, Zst) VALUES "
        "(1, 1, '2026-05-29', 'N', 'L', 10, 90, 90, 0, 0);\n"
        "INSERT INTO VPSHST (IdPog, SfVp, Dan, SfDjv, SFSVP, Lot, GlvTcj, Glv, Obr, Zst) VALUES "
        "(1, 1, '2026-06-12', 'N', 'L', 1, 100, 100, 0, 1);\n"
        "INSERT INTO VPSHST (IdPog, SfVp, Dan, SfDjv, SFSVP, Lot, GlvTcj, Glv, Obr, Zst) VALUES "
        "(1, 2, '2026-06-12', 'N', 'L', 50.5, 1, 1, 0.04, 0);\n"
        "INSERT INTO VPSHST (IdPog, SfVp, Dan, SfDjv, SFSVP, Lot, GlvTcj, Glv, Obr, Zst) VALUES "
        "(1, 3, '2026-06-12', 'N', 'L', 2, 100, 1000, 0.1, 0);\n"
        // Depository events: two in May, one in June.
        "INSERT INTO OBD (IDOBD, DAN) VALUES (1, '2026-01-01');\n"
        "INSERT INTO SFDOG (SFDOG, NZV) VALUES (1, 'Nakup');\n"
        "INSERT INTO SFDOG (SFDOG, NZV) VALUES (4, 'Vplačilo & prenos');\n"
        "INSERT INTO DOG (IdDog, IdPog, IdObd, Dan, SfDog, SfPdg, IdPsl, IdNrc, SfVp, SfDjv, "
        "SFFIS, SfGlvEnt, Lot, GlvTcj, GlvVlt, ObrVlt, TcjVlt, Vp, Rez) VALUES (1, 1, 1, "
        "'2026-05-04', 1, 'N', 10, 100, 1, 'N', 'P', 'E', 10, 90, 90, 0, 1, 10, 0);\n"
        "INSERT INTO DOG (IdDog, IdPog, IdObd, Dan, SfDog, SfPdg, SfVp, SfDjv, Lot, GlvTcj, "
        "GlvVlt, ObrVlt, TcjVlt, SfVpGot, Got, Obv, Ter) VALUES (2, 1, 1, '2026-05-04', 4, 'N', 2, "
        "'N', 50.5, 1, 1, 0, 1, 2, 50.5, 0, 0);\n"
        "INSERT INTO DOG (IdDog, IdPog, IdObd, Dan, SfDog, SfPdg, IdPsl, IdNrc, SfVp, SfDjv, "
        "SFFIS, SfGlvEnt, Lot, GlvTcj, GlvVlt, ObrVlt, TcjVlt, Vp, Rez) VALUES (3, 1, 1, "
        "'2026-06-02', 1, 'N', 30, 300, 1, 'N', 'P', 'E', -9, 100, 100, 0.5, 1, -9, 1);\n"
        // The security's valuation market and a price there.
        "INSERT INTO VPKRO (SfVpKro, SfVp, SfTrgVrd, Dan, SfVrd) VALUES (1, 1, 8, '2026-01-01', "
        "'D');\n"
        "INSERT INTO TCN (IdTcn, SfTrg, SfVp, Dan, Tcj) VALUES (1, 8, 1, '2026-06-10', 101.25);\n"
        "INSERT INTO VLN (SfVlt, SfVln, Dan, Tcj, Stv) VALUES ('E', '0', '2026-01-02', 1, 1);\n");
  }

  // The response document to `request`, read back from its transport form as the peer
  // does.
  std::string Ask(const std::string& request) {
    // The request goes as the single ARequest argument of PrepareResponse; the reply carries the
    // answer in its transport encoding.
    const testing::TSoapReply r = testing::CallSoap(server_->Port(), "IRAVOravuv",
                                                    "PrepareResponse", {{"ARequest", request}});
    // EXPECT rather than ASSERT, so a failing call still lets the caller's own comparison print
    // the document.
    EXPECT_FALSE(r.fault) << r.body;
    // The answer travels encoded (see the raw checks in UserDataEscapesTheClientsTexts), so it is
    // decoded the way the peer would before any comparison.
    const std::optional<std::string> document = DecodePortalTransport(r.Result());
    EXPECT_TRUE(document.has_value()) << r.Result();
    // An answer that cannot be decoded becomes "", which then fails the caller's equality check
    // instead of throwing.
    return document.value_or("");
  }

  // Counts the occurrences of `part` in `text`, overlapping ones included; an empty `text` gives
  // 0.
  static size_t Count(std::string_view text, std::string_view part) {
    size_t n = 0;
    // Searching again from at + 1 steps past each match, so "aa" in "aaa" counts 2.
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }

  // The response element `element` holding `content`.
  static std::string Answer(std::string_view element, std::string_view content) {
    // Wraps PortalResponse so that expected answers read alike throughout the tests.
    return PortalResponse(element, content);
  }
};

// Filters on contract state and activity: active means no DanPrp, closed means one is set. Both
// contracts have SfDjv 'N', which "market" keeps and "fund" drops, while an unknown activity word
// leaves the list unfiltered.
TEST_P(PortalDepositoryTest, UserDepositoriesByStateAndActivity) {
  struct TCase {
    std::string params;
    std::vector<std::string> contracts;  // the DepositoryData beginnings, in order
  } cases[] = {
      {"<UserId>4711</UserId>", {kContract1, kContract2}},
      {"<UserId>4711</UserId><DepositoryStatus>active</DepositoryStatus>", {kContract1}},
      {"<UserId>4711</UserId><DepositoryStatus>closed</DepositoryStatus>", {kContract2}},
      {"<UserId>4711</UserId><Activity>market</Activity>", {kContract1, kContract2}},
      {"<UserId>4711</UserId><Activity>fund</Activity>", {}},
      {"<UserId>4711</UserId><Activity>anything</Activity>", {kContract1, kContract2}},
      {"<UserId>4712</UserId>", {}},             // a client without a contract
      {"<UserId>99</UserId>", {}},               // no client has the key
      {"", {}},                                  // no key at all
      {"<UserId>4711' OR '1'='1</UserId>", {}},  // text is a value, never SQL
      {"<UserId>4713</UserId><DepositoryStatus>active</DepositoryStatus>", {}},  // closed only
  };
  // SCOPED_TRACE names the failing case by its parameters, because all cases share one loop.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.params);
    const std::string document = Ask("<Request><RequestUserDepositories>" + c.params +
                                     "</RequestUserDepositories></Request>");
    // Each kind of request that finds nothing, whether no client, no key or no matching contract,
    // must give exactly the empty response, not an error.
    if (c.contracts.empty()) {
      EXPECT_EQ(document, PortalEmptyResponse("ResponseUserDepositories"));
      continue;
    }
    // Searching from the response element on keeps a match from landing in anything before it.
    size_t at = document.find("<ResponseUserDepositories>");
    ASSERT_NE(at, std::string::npos) << document;
    // Each search starts where the last contract was found, so the contracts must appear in the
    // listed order; if contract 2 came first, searching for contract 1 and then contract 2 would
    // fail.
    for (const std::string& contract : c.contracts) {
      at = document.find(contract, at);
      ASSERT_NE(at, std::string::npos) << document;
    }
    // The order check allows extra contracts, so the count pins the number exactly.
    EXPECT_EQ(Count(document, "<DepositoryData>"), c.contracts.size()) << document;
  }  // A state the contracts do not know is refused before any statement runs.
  // The root element here is <R>, not <Request>. An unknown state gives error 2000 with the word
  // quoted, before any statement runs.
  EXPECT_EQ(Ask("<R><RequestUserDepositories><UserId>4711</UserId><DepositoryStatus>open"
                "</DepositoryStatus></RequestUserDepositories></R>"),
            PortalError2000("Neznano stanje pogodbe 'open'."));
}

// The full DepositoryData of contract 1 as the saldo and transaction answers give it: OpenDate is
// DanPog, and Active is true because DanPrp is NULL.
const std::string kContract1Data =
    "<DepositoryData><DepositoryId>1</DepositoryId><CSDAccountCode>KD1</CSDAccountCode>"
    "<DepositoryDescription>TRGOVANJE</DepositoryDescription><OpenDate>2025-01-10</OpenDate>"
    "<DepositoryActive>true</DepositoryActive></DepositoryData>";
// The totals of an answer without holdings, all written as 0.
const std::string kNoBalance =
    "<Value>0</Value><InterestValue>0</InterestValue><TotalValue>0</TotalValue>";

// Builds one holding in the exact element order of the answer, since the comparison is a
// whole-string equality. Texts are passed already escaped.
std::string SaldoDetail(std::string_view code, std::string_view name, std::string_view fiscal,
                        std::string_view lots, std::string_view pledged, std::string_view price,
                        std::string_view value, std::string_view interest, std::string_view total,
                        std::string_view unit) {
  return "<DepositorySaldoDetail><SecurityCode>" + std::string(code) +
         "</SecurityCode><SecurityDescription>" + std::string(name) +
         "</SecurityDescription><FiscalInstrument>" + std::string(fiscal) +
         "</FiscalInstrument><Volume>" + std::string(lots) + "</Volume><MortgageVolume>" +
         std::string(pledged) + "</MortgageVolume><Price>" + std::string(price) +
         "</Price><Value>" + std::string(value) + "</Value><InterestValue>" +
         std::string(interest) + "</InterestValue><TotalValue>" + std::string(total) +
         "</TotalValue><PriceUnit>" + std::string(unit) + "</PriceUnit></DepositorySaldoDetail>";
}

// From the 2026-06-12 row of security 2: Value = Lot × Glv = 50.5 × 1, InterestValue = Lot × Obr =
// 50.5 × 0.04 = 2.02, TotalValue = 52.52, and Price is GlvTcj.
const std::string kMoney12 =
    SaldoDetail("EUR", "Evro", "currency", "50.5", "0", "1", "50.5", "2.02", "52.52", "EUR");
// The 2026-06-12 row of security 1: 1 lot at 100 gives 100. MortgageVolume 1 is the row's Zst, and
// the escaped & shows the name going through XML escaping.
const std::string kKrka12 =
    SaldoDetail("KRKG", "Krka &amp; Co", "security", "1", "1", "100", "100", "0", "100", "EUR");
// The bank instrument: Value 2 × 1000 (Glv, not the price 100) = 2000, interest 2 × 0.1 = 0.2, and
// the price unit is the '%' entity code from SIF ENT.
const std::string kDeposit12 =
    SaldoDetail("DEP1", "Depozit", "bankinstrument", "2", "0", "100", "2000", "0.2", "2000.2", "%");
// The 2026-05-29 row: 10 lots at 90 give 900.
const std::string kKrka0529 =
    SaldoDetail("KRKG", "Krka &amp; Co", "security", "10", "0", "90", "900", "0", "900", "EUR");

// The holdings history: the last closed day on or before the date, the requested date in
// the answer, totals from the rows' amounts.
TEST_P(PortalDepositoryTest, SaldoFromTheHoldingsHistory) {
  // The default date is the server's today, 2026-06-15; the last closed day on or before it is
  // 2026-06-12. A missing FiscalInstrument lists money and securities (150.5 = 50.5 + 100) but not
  // the bank instrument, which needs an explicit bankinstrument.
  struct TCase {
    std::string params;
    std::string date;
    std::string totals_and_details;
  } cases[] = {
      {"", "2026-06-15",
       "<Value>150.5</Value><InterestValue>2.02</InterestValue><TotalValue>152.52</TotalValue>" +
           kMoney12 + kKrka12},
      {"<SaldoDate>2024-13-40</SaldoDate>", "2026-06-15",
       "<Value>150.5</Value><InterestValue>2.02</InterestValue><TotalValue>152.52</TotalValue>" +
           kMoney12 + kKrka12},
      {"<SaldoDate>2026-06-12</SaldoDate><FiscalInstrument>currency</FiscalInstrument>",
       "2026-06-12",
       "<Value>50.5</Value><InterestValue>2.02</InterestValue><TotalValue>52.52</TotalValue>" +
           kMoney12},
      {"<FiscalInstrument>bankinstrument</FiscalInstrument>", "2026-06-15",
       "<Value>2000</Value><InterestValue>0.2</InterestValue><TotalValue>2000.2</TotalValue>" +
           kDeposit12},
      {"<FiscalInstrument>security</FiscalInstrument><SaldoDate>2026-06-11</SaldoDate>",
       "2026-06-11",
       "<Value>900</Value><InterestValue>0</InterestValue><TotalValue>900</TotalValue>" +
           kKrka0529},
      {"<FiscalInstrument>anything' OR ''='</FiscalInstrument>", "2026-06-15", kNoBalance},
      // Before the first closed day with holdings.
      {"<SaldoDate>2026-05-28</SaldoDate>", "2026-05-28", kNoBalance},
  };
  // Every case has the same shape: contract 1's data, the requested or default date echoed back,
  // then totals and details.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(Ask("<Request><RequestDepositorySaldo><DepositoryId>1</DepositoryId>" + c.params +
                  "</RequestDepositorySaldo></Request>"),
              Answer("ResponseDepositorySaldo", kContract1Data + "<DepositoryDate>" + c.date +
                                                    "</DepositoryDate>" + c.totals_and_details));
  }
  // An unknown, empty or non-numeric contract id gives the same error 2000 text.
  for (const std::string id : {"9", "", "x"}) {
    EXPECT_EQ(Ask("<R><RequestDepositorySaldo><DepositoryId>" + id +
                  "</DepositoryId></RequestDepositorySaldo></R>"),
              PortalError2000("Ni pogodbe!"));
  }
}

// The depository valuation of the events: the money at 1, the security at its market price
// (none yet before its first price, so valued at 0), nothing before the contract's first
// event, no bank instruments, and an unknown word selects nothing.
TEST_P(PortalDepositoryTest, SaldoFromTheDepositoryValuation) {
  // The INISET flag switches the saldo from the holdings history to valuing the depository events.
  db_->Run("INSERT INTO INISET (KLJUC, Vrednost) VALUES ('PortalNovoVrednotenje', 'D')");
  // In this valuation money is priced at 1 and accrues no interest.
  const std::string money =
      SaldoDetail("EUR", "Evro", "currency", "50.5", "0", "1", "50.5", "0", "50.5", "EUR");
  // At 2026-06-15 security 1 holds 10 − 9 = 1 lot from events 1 and 3, priced at 101.25 from its
  // market 8 price of 2026-06-10. The total 151.75 is 101.25 + 50.5, and securities come before
  // money here.
  struct TCase {
    std::string params;
    std::string date;
    std::string totals_and_details;
  } cases[] = {
      {"", "2026-06-15",
       "<Value>151.75</Value><InterestValue>0</InterestValue><TotalValue>151.75</TotalValue>" +
           SaldoDetail("KRKG", "Krka &amp; Co", "security", "1", "1", "101.25", "101.25", "0",
                       "101.25", "EUR") +
           money},
      {"<SaldoDate>2026-05-31</SaldoDate>", "2026-05-31",
       "<Value>50.5</Value><InterestValue>0</InterestValue><TotalValue>50.5</TotalValue>" +
           SaldoDetail("KRKG", "Krka &amp; Co", "security", "10", "0", "0", "0", "0", "0", "EUR") +
           money},
      {"<FiscalInstrument>currency</FiscalInstrument>", "2026-06-15",
       "<Value>50.5</Value><InterestValue>0</InterestValue><TotalValue>50.5</TotalValue>" + money},
      {"<SaldoDate>2026-05-03</SaldoDate>", "2026-05-03", kNoBalance},  // before the first event
      {"<FiscalInstrument>bankinstrument</FiscalInstrument>", "2026-06-15", kNoBalance},
      {"<FiscalInstrument>nonsense</FiscalInstrument>", "2026-06-15", kNoBalance},
  };
  // The same comparison as the history test, so only the rows and the INISET flag differ.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(Ask("<Request><RequestDepositorySaldo><DepositoryId>1</DepositoryId>" + c.params +
                  "</RequestDepositorySaldo></Request>"),
              Answer("ResponseDepositorySaldo", kContract1Data + "<DepositoryDate>" + c.date +
                                                    "</DepositoryDate>" + c.totals_and_details));
  }
  // A closed contract still answers its balance.
  const std::string closed =
      Ask("<R><RequestDepositorySaldo><DepositoryId>2</DepositoryId></RequestDepositorySaldo></R>");
  // Contract 2 has no events; its answer must still carry Active false and the zero totals,
  // instead of an error as for an unknown id.
  EXPECT_NE(closed.find("<DepositoryActive>false</DepositoryActive></DepositoryData>"
                        "<DepositoryDate>2026-06-15</DepositoryDate>" +
                        kNoBalance + "</ResponseDepositorySaldo>"),
            std::string::npos)
      << closed;
}

// Builds one event in the answer's exact element order; PriceUnit is fixed at EUR for every event
// of the fixture. `ids` holds OrderId, DealId and TransactionCode as already written.
std::string Transaction(std::string_view code, std::string_view name, std::string_view fiscal,
                        std::string_view day, std::string_view kind, std::string_view lots,
                        std::string_view price, std::string_view value, std::string_view interest,
                        std::string_view total, std::string_view ids) {
  return "<DepositoryTransaction><SecurityCode>" + std::string(code) +
         "</SecurityCode><SecurityDescription>" + std::string(name) +
         "</SecurityDescription><FiscalInstrument>" + std::string(fiscal) +
         "</FiscalInstrument><TransactionDate>" + std::string(day) +
         "</TransactionDate><TransactionDescription>" + std::string(kind) +
         "</TransactionDescription><Volume>" + std::string(lots) + "</Volume><Price>" +
         std::string(price) + "</Price><PriceUnit>EUR</PriceUnit><Value>" + std::string(value) +
         "</Value><InterestValue>" + std::string(interest) + "</InterestValue><TotalValue>" +
         std::string(total) + "</TotalValue>" + std::string(ids) + "</DepositoryTransaction>";
}

TEST_P(PortalDepositoryTest, TransactionsOfAPeriod) {
  // Event 2 has no IdNrc or IdPsl, so its OrderId and DealId are empty elements. TransactionCode
  // is its SfDog 4, and the description is the escaped SFDOG name.
  const std::string money = Transaction(
      "EUR", "Evro", "currency", "2026-05-04", "Vpla\u010dilo &amp; prenos", "50.5", "1", "50.5",
      "0", "50.5", "<OrderId/><DealId/><TransactionCode>4</TransactionCode>");
  // Event 1: OrderId from IdNrc 100, DealId from IdPsl 10, and 10 lots at 90 give 900.
  const std::string buy = Transaction(
      "KRKG", "Krka &amp; Co", "security", "2026-05-04", "Nakup", "10", "90", "900", "0", "900",
      "<OrderId>100</OrderId><DealId>10</DealId><TransactionCode>1</TransactionCode>");
  // Event 3 sells 9: −9 × 100 = −900, interest −9 × ObrVlt 0.5 = −4.5, total −904.5.
  const std::string sale = Transaction(
      "KRKG", "Krka &amp; Co", "security", "2026-06-02", "Nakup", "-9", "100", "-900", "-4.5",
      "-904.5", "<OrderId>300</OrderId><DealId>30</DealId><TransactionCode>1</TransactionCode>");
  // A missing DateEnd or DateStart becomes today, 2026-06-15. A reversed range is echoed as sent
  // and finds nothing. A DateStart with slashes is read as that day, and an impossible DateEnd
  // (2026-02-30) falls back to today.
  struct TCase {
    std::string params;
    std::string first, last;
    std::string events;
  } cases[] = {
      {"<DateStart>2026-05-01</DateStart>", "2026-05-01", "2026-06-15", money + buy + sale},
      {"<DateStart>2026-05-04</DateStart><DateEnd>2026-05-04</DateEnd>", "2026-05-04", "2026-05-04",
       money + buy},
      {"<DateStart>2026-05-01</DateStart><FiscalInstrument>security</FiscalInstrument>",
       "2026-05-01", "2026-06-15", buy + sale},
      {"<DateStart>2026-05-01</DateStart><FiscalInstrument>currency</FiscalInstrument>",
       "2026-05-01", "2026-06-15", money},
      {"<DateStart>2026-05-01</DateStart><FiscalInstrument>x</FiscalInstrument>", "2026-05-01",
       "2026-06-15", ""},
      {"", "2026-06-15", "2026-06-15", ""},  // today: a period without events
      {"<DateStart>2026-06-30</DateStart><DateEnd>2026-05-01</DateEnd>", "2026-06-30", "2026-05-01",
       ""},
      {"<DateStart>2026/05/04</DateStart><DateEnd>2026-02-30</DateEnd>", "2026-05-04", "2026-06-15",
       money + buy + sale},
  };
  // The answer echoes the period in use before the events, which come in date order.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_EQ(Ask("<Request><RequestDepositoryTransactions><DepositoryId>1</DepositoryId>" +
                  c.params + "</RequestDepositoryTransactions></Request>"),
              Answer("ResponseDepositoryTransactions", kContract1Data + "<DateStart>" + c.first +
                                                           "</DateStart><DateEnd>" + c.last +
                                                           "</DateEnd>" + c.events));
  }
  // Here a bad contract id, SQL-like text included, gives the internal error text instead of an
  // empty list.
  for (const std::string id : {"9", "", "1 OR 1=1"}) {
    EXPECT_EQ(Ask("<R><RequestDepositoryTransactions><DepositoryId>" + id +
                  "</DepositoryId></RequestDepositoryTransactions></R>"),
              PortalError2000("INTERNAL ERROR !"));
  }
}

// The contract's SfRcn names its default account, which alone carries IsDefault true; the others
// omit the element.
TEST_P(PortalDepositoryTest, MoneyAccountsWithTheDefaultMarked) {
  // BankName joins the bank person's Nzv and Ime with a space, so its empty Ime leaves a trailing
  // space.
  const std::string account11 =
      "<MoneyAccount><MoneyAccountId>11</MoneyAccountId><MoneyAccountNumber>1000 2000"
      "</MoneyAccountNumber><BankName>Banka &amp; Co </BankName><IsDefault>true</IsDefault>"
      "</MoneyAccount>";
  // Account 12 has the same bank but is not the contract's SfRcn.
  const std::string account12 =
      "<MoneyAccount><MoneyAccountId>12</MoneyAccountId><MoneyAccountNumber>1000 3000"
      "</MoneyAccountNumber><BankName>Banka &amp; Co </BankName></MoneyAccount>";
  // The closed contract has an account but no default one.
  const std::string account13 =
      "<MoneyAccount><MoneyAccountId>13</MoneyAccountId><MoneyAccountNumber>9"
      "</MoneyAccountNumber><BankName></BankName></MoneyAccount>";
  // Contract 3 has no accounts, and unknown or empty ids also give this empty response instead of
  // an error.
  const std::string empty = PortalEmptyResponse("ResponseDepositoryMoneyAccounts");
  // Each id is sent in turn and its whole answer compared.
  struct TCase {
    std::string id;
    std::string expected;
  } cases[] = {
      {"1", Answer("ResponseDepositoryMoneyAccounts", account11 + account12)},
      {"2", Answer("ResponseDepositoryMoneyAccounts", account13)},
      {"3", empty},
      {"9", empty},
      {"", empty},
  };
  // Accounts are listed by contract, so the closed contract 2 still returns its account 13.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Ask("<R><RequestDepositoryMoneyAccounts><DepositoryId>" + c.id +
                  "</DepositoryId></RequestDepositoryMoneyAccounts></R>"),
              c.expected);
  }
}

// A client's own texts come back escaped and whole: č, š, ž, '&' and '<' in the name.
TEST_P(PortalDepositoryTest, UserDataEscapesTheClientsTexts) {
  // Escaping yields &amp;, &lt; and &gt;, while č, š and ž come back as themselves. The address
  // joins Nsl, Pst, Mst and the DRZ name, and UserType is the SIF SOS name of SfSos 'F'.
  const std::string expected =
      Answer("ResponseUserData",
             "<SurNameName>\u0160u\u0161tar &amp; \u017dnidar\u0161i\u010d \u010crt &lt;mali&gt;"
             "</SurNameName><Address>\u010copova 5, 1000 Ljubljana, Slovenija</Address>"
             "<ContactAddress>\u010copova 5 </ContactAddress><PhoneEmail>01 234 56 78, "
             "crt@primer.si</PhoneEmail><UserType>Fizi\u010dna oseba</UserType>");
  // Client 4711 is the KrtBnk of person 200.
  EXPECT_EQ(Ask("<R><RequestUserData><UserId>4711</UserId></RequestUserData></R>"), expected);

  // As it travels: '&' as !?~?!, č as the Windows-1250 characters of its UTF-8 bytes.
  const testing::TSoapReply r = testing::CallSoap(
      server_->Port(), "IRAVOravuv", "PrepareResponse",
      {{"ARequest", "<R><RequestUserData><UserId>4711</UserId></RequestUserData></R>"}});
  // This check reads the raw SOAP result, skipping Ask's decoding.
  ASSERT_FALSE(r.fault) << r.body;
  // In transport form '&' becomes !?~?!, so the escaped &amp; travels as !?~?!amp;.
  EXPECT_NE(r.Result().find("tar !?~?!amp; "), std::string::npos) << r.Result();
  // č is UTF-8 bytes C4 8D, sent as the Windows-1250 characters for those bytes, Ä (U+00C4) and Ť
  // (U+0164).
  EXPECT_NE(r.Result().find("Fizi\u00c4\u0164na"), std::string::npos) << r.Result();
  // No raw '&' may reach the transport form at all.
  EXPECT_EQ(r.Result().find('&'), std::string::npos) << r.Result();

  // The key travels the same way into the request: a key with č is read back as č.
  db_->Run("UPDATE OSB SET KrtBnk = 'Ž4711č' WHERE SfOsb = 200");
  // EncodePortalText puts the key into the same transport form, so a key with non-ASCII letters
  // still finds person 200.
  EXPECT_EQ(Ask("<R><RequestUserData><UserId>" + *EncodePortalText("Ž4711č") +
                "</UserId></RequestUserData></R>"),
            expected);

  // Only one of phone and e-mail.
  db_->Run("UPDATE OSB SET Tel = NULL WHERE SfOsb = 200");
  // With Tel NULL, PhoneEmail keeps only the e-mail, without the ", " separator.
  const std::string document = Ask("<R><RequestUserData><UserId>" + *EncodePortalText("Ž4711č") +
                                   "</UserId></RequestUserData></R>");
  EXPECT_NE(document.find("<PhoneEmail>crt@primer.si</PhoneEmail>"), std::string::npos);

  // Only a client with an open contract answers. 4713 owns only the closed contract 3, so it gets
  // the empty response like an unknown or empty key.
  for (const std::string user : {"4712", "4713", "99", ""}) {  // no contract, closed only, none
    SCOPED_TRACE(user);
    EXPECT_EQ(Ask("<R><RequestUserData><UserId>" + user + "</UserId></RequestUserData></R>"),
              PortalEmptyResponse("ResponseUserData"));
  }
}

// The consent is changed as the portal's write, with the trail row of the client's record;
// a code outside the list is refused before anything is written.
TEST_P(PortalDepositoryTest, ChangeConsent) {
  // The answer echoes the key and code as used, with True or False in that capital form.
  const auto answer = [](std::string_view user, std::string_view code, bool confirmed) {
    return PortalResponse("ResponseChangeConsent",
                          "<UserId>" + std::string(user) + "</UserId><ConsentCode>" +
                              std::string(code) + "</ConsentCode><ActionConfirmed>" +
                              (confirmed ? "True" : "False") + "</ActionConfirmed>");
  };
  // Captures Ask through `this`, so it sends the request to this test's server.
  const auto change = [&](std::string_view params) {
    return Ask("<R><RequestChangeConsent>" + std::string(params) + "</RequestChangeConsent></R>");
  };
  // Counts the trail rows for person 200 written by the portal: SfAct '^', user RAVORAVUV,
  // application 'X'.
  const std::string trail =
      "SELECT COUNT(*) FROM ACT WHERE Tbl = 'OSB' AND Id = '200' AND SfAct = '^' AND "
      "Usr = 'RAVORAVUV' AND SfApp = 'X'";

  // Refused codes: nothing stored, no trail.
  for (const std::string code : {"X", "", "DN", "'", "F", "&lt;b&gt;"}) {
    // Only the SGS codes D and N are accepted. 'F' is a code, but of another list (SOS), and a
    // two-letter, empty or quote code is refused as well.
    SCOPED_TRACE(code);
    // The escaped "&lt;b&gt;" is decoded before the check, so the error quotes it as <b>.
    EXPECT_EQ(change("<UserId>4711</UserId><ConsentCode>" + code + "</ConsentCode>"),
              PortalError2000("Neznana koda soglasja '" +
                              (code == "&lt;b&gt;" ? std::string("<b>") : code) + "'."));
  }
  // A missing ConsentCode is treated like an empty one.
  EXPECT_EQ(change("<UserId>4711</UserId>"), PortalError2000("Neznana koda soglasja ''."));
  // After all refusals the stored code and the trail are still as SetUp left them.
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 200"), "N");
  EXPECT_EQ(Value(trail), "0");

  // Client 4711 is in KOMITENT, so the change is confirmed.
  EXPECT_EQ(change("<UserId>4711</UserId><ConsentCode>D</ConsentCode>"), answer("4711", "D", true));
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 200"), "D");
  EXPECT_EQ(Value(trail), "1");
  // The row as it was stored: the new code beside the client's name.
  const std::string recorded = Value("SELECT Cnt FROM ACT WHERE Tbl = 'OSB'");
  // The trail's Cnt holds fields as |value#|column#| pairs, with the new code and the unescaped
  // Ime.
  EXPECT_NE(recorded.find("|D#|SfSgs#|"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("|\u010crt <mali>#|Ime#|"), std::string::npos) << recorded;

  // Every record of the key is changed, each with its trail row, together.
  db_->Run(
      "INSERT INTO OSB (SfOsb, Nzv, KrtBnk, SfSgs, Akt) VALUES (204, 'Drugi', '4711', 'D', 'D')");
  // Person 204 shares key 4711, so one request updates both records.
  EXPECT_EQ(change("<UserId>4711</UserId><ConsentCode>N</ConsentCode>"), answer("4711", "N", true));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM OSB WHERE KrtBnk = '4711' AND SfSgs = 'N'"), "2");
  // Three trail rows: one from the first change and one per record from this one.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ACT WHERE Tbl = 'OSB' AND SfAct = '^'"), "3");

  // Not changed: a register key without a client, a client not in the register, a key
  // that is no number (read as 0).
  db_->Run(
      "INSERT INTO OSB (SfOsb, Nzv, KrtBnk, SfSgs, Akt) VALUES (203, 'Izven', '5000', 'N', 'D')");
  // 4712 is a client in KOMITENT, so the request is confirmed.
  EXPECT_EQ(change("<UserId>4712</UserId><ConsentCode>N</ConsentCode>"), answer("4712", "N", true));
  // Key 5000 exists only on person 203, not in KOMITENT, so nothing is confirmed.
  EXPECT_EQ(change("<UserId>5000</UserId><ConsentCode>D</ConsentCode>"),
            answer("5000", "D", false));
  // A key that is not a number is read as 0, and the answer echoes 0 instead of the text sent; a
  // missing key gives the same answer.
  EXPECT_EQ(change("<UserId>abc</UserId><ConsentCode>D</ConsentCode>"), answer("0", "D", false));
  EXPECT_EQ(change("<ConsentCode>D</ConsentCode>"), answer("0", "D", false));
  // The unconfirmed request for 5000 left person 203's consent unchanged.
  EXPECT_EQ(Value("SELECT SfSgs FROM OSB WHERE SfOsb = 203"), "N");
}

// Every test runs once per driver, named by DriverTestName, against the same SetUp data.
INSTANTIATE_TEST_SUITE_P(Drivers, PortalDepositoryTest,
                         ::testing::Values(TDriverKind::kSQLite, TDriverKind::kPostgreSQL),
                         DriverTestName);

}  // namespace
}  // namespace zoras
