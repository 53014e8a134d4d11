"""zeep calling the portal's PrepareResponse on the real server, in a `zorasctl demo` folder.

The result travels in the portal's transport form: one character per byte of the UTF-8
response, the character that byte denotes in Windows-1250, with every "&" as "!?~?!".
The peer maps the characters back to bytes, reads them as UTF-8 and restores the "&"s.
"""

import os
import sqlite3
import sys
import unittest

from zeep_login_test import DemoServerTest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
import portal_session  # noqa: E402

PORTAL = "IRAVOravuv"
# The five bytes Windows-1250 leaves undefined travel as the C1 controls of their value.
UNDEFINED = {0x81, 0x83, 0x88, 0x90, 0x98}


def to_bytes(text):
    """The Windows-1250 bytes of a transported text."""
    out = bytearray()
    for ch in text:
        if ord(ch) < 0x80 or ord(ch) in UNDEFINED:
            out.append(ord(ch))
        else:
            out += ch.encode("cp1250")
    return bytes(out)


def from_bytes(data):
    """The transported text of bytes: what a peer writes into a request."""
    return "".join(chr(b) if b < 0x80 or b in UNDEFINED else bytes([b]).decode("cp1250")
                   for b in data)


def read_response(transported):
    return to_bytes(transported).decode("utf-8").replace("!?~?!", "&")


DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
ERROR_2000 = "<Response><ResponseError><ErrorCode>2000</ErrorCode><ErrorMessage>"


def error_2000(message):
    return ERROR_2000 + message + "</ErrorMessage></ResponseError></Response>"


class ZeepPortalTest(DemoServerTest):
    INTERFACE = PORTAL

    def ask(self, request):
        return read_response(self.service.PrepareResponse(request))

    def test_unknown_request(self):
        for request in ("<Request><RequestNothing/></Request>",
                        "<Request><requestuserdata/></Request>"):
            with self.subTest(request=request):
                self.assertEqual(self.ask(request), error_2000("Function not supported !"))

    def test_request_not_built_yet(self):
        for root in ("Request", "Anything"):
            with self.subTest(root=root):
                self.assertEqual(
                    self.ask("<%s><RequestSecurities><UserId>42</UserId></RequestSecurities></%s>"
                             % (root, root)),
                    error_2000("Request RequestSecurities is not implemented yet"))

    def test_malformed_document(self):
        for request, message in (
            ("<Request><RequestUserData></Request>",
             "Zahteva ni pravilno oblikovan dokument XML: "),
            ("<Request/>", "Korenski element zahteve nima elementa zahteve."),
            ('<!DOCTYPE R [<!ENTITY e "x">]><R><A>&e;</A></R>',
             "Zahteva ne sme vsebovati deklaracije tipa dokumenta (DOCTYPE)."),
        ):
            with self.subTest(request=request):
                answer = self.ask(request)
                self.assertTrue(answer.startswith(ERROR_2000 + message), answer)

    def test_non_ascii_text_round_trip(self):
        # A request text in transport form: the UTF-8 bytes of "Kovač šž € Á" as characters
        # (Á is C3 81, and 81 has no Windows-1250 character: it travels as U+0081).
        text = from_bytes("Kova\u010d \u0161\u017e \u20ac \u00c1".encode("utf-8"))
        self.assertEqual(
            text,
            "Kova\u00c4\u0164 \u0139\u02c7\u0139\u013e \u00e2\u201a\u00ac \u0102\u0081")
        self.assertEqual(
            self.ask("<R><RequestUserData><UserId>%s</UserId></RequestUserData></R>" % text),
            DECLARATION + "<Response><ResponseUserData/></Response>")
        # A response text with "č": its bytes C4 8D arrive as the characters Ä and Ť.
        transported = self.service.PrepareResponse("<R>" + "<a/>" * 10001 + "</R>")
        self.assertIn("ve\u00c4\u0164 kot 10000", transported)
        self.assertEqual(read_response(transported),
                         error_2000("Zahteva ima ve\u010d kot 10000 elementov."))

    def query(self, sql, *params):
        """Rows of the demo database, read beside the server."""
        db = sqlite3.connect(os.path.join(self.server.home, "zoras.db"))
        try:
            db.create_collation("zoras_sl", lambda a, b: (a > b) - (a < b))
            return db.execute(sql, params).fetchall()
        finally:
            db.close()

    def test_portal_session_of_the_example(self):
        """The example's session for the demo client answers what the database holds."""
        sf_osb, nzv, ime = self.query(
            "SELECT SfOsb, Nzv, Ime FROM OSB WHERE KrtBnk = ?", portal_session.DEMO_CLIENT)[0]
        self.query("UPDATE OSB SET SfSgs = 'N' WHERE SfOsb = ?", sf_osb)
        answers = portal_session.session(self.server.base, out=lambda text: None)

        open_ids = [str(r[0]) for r in self.query(
            "SELECT IdPog FROM POG WHERE SfOsb = ? AND (DanPrp IS NULL OR DanPrp > DATE('now'))"
            " ORDER BY KrtKDD", sf_osb)]
        listed = [d.findtext("DepositoryId")
                  for d in answers["contracts"].findall("DepositoryData")]
        self.assertEqual(listed, open_ids)

        # The totals are the rows' amounts added up; the total is value and interest.
        balance = answers["balance"]
        details = balance.findall("DepositorySaldoDetail")
        self.assertGreater(len(details), 0)
        total = sum(float(d.findtext("Value")) for d in details)
        interest = sum(float(d.findtext("InterestValue")) for d in details)
        self.assertAlmostEqual(float(balance.findtext("Value")), total, places=6)
        self.assertAlmostEqual(float(balance.findtext("InterestValue")), interest, places=6)
        self.assertAlmostEqual(float(balance.findtext("TotalValue")), total + interest, places=6)

        events = answers["transactions"].findall("DepositoryTransaction")
        dates = [e.findtext("TransactionDate") for e in events]
        self.assertEqual(dates, sorted(dates))
        self.assertTrue(all(answers["transactions"].findtext("DateStart") <= d
                            <= answers["transactions"].findtext("DateEnd") for d in dates))

        default = self.query("SELECT SfRcn FROM POG WHERE IdPog = ?", int(listed[0]))[0][0]
        marked = [a.findtext("MoneyAccountId")
                  for a in answers["money accounts"].findall("MoneyAccount")
                  if a.findtext("IsDefault") == "true"]
        self.assertEqual(marked, [str(default)])

        self.assertEqual(answers["client"].findtext("SurNameName"), "%s %s" % (nzv, ime))
        self.assertEqual(answers["consent"].findtext("ActionConfirmed"), "True")
        self.assertEqual(self.query("SELECT SfSgs FROM OSB WHERE SfOsb = ?", sf_osb), [("D",)])
        self.assertEqual(
            self.query("SELECT Usr, SfApp, SfAct FROM ACT WHERE Tbl = 'OSB' AND Id = ?",
                       str(sf_osb)),
            [("RAVORAVUV", "X", "^")])

    def test_balance_on_a_coupon_day(self):
        """A bond a contract holds through one of its coupon days (not its last, and
        with no movement of the bond's lots around it): listed with the same lots the day before, on the
        day and after, with the totals its rows add up to."""
        candidates = self.query(
            "SELECT DISTINCT D.IdPog, V.Krt, K.ZdnDan FROM KPN K JOIN SFVP V ON V.SfVp = K.SfVp"
            " JOIN DOG D ON D.SfVp = K.SfVp AND D.Vp <> 0 AND D.Dan < K.ZdnDan"
            " WHERE K.ZdnDan <= DATE('now')"
            " AND K.ZdnDan < (SELECT MAX(K2.ZdnDan) FROM KPN K2 WHERE K2.SfVp = K.SfVp)"
            " AND NOT EXISTS (SELECT 1 FROM DOG E WHERE E.IdPog = D.IdPog AND E.SfVp = K.SfVp"
            " AND E.Vp <> 0 AND E.Dan BETWEEN DATE(K.ZdnDan, '-1 day') AND DATE(K.ZdnDan, '+1 day'))"
            " ORDER BY K.ZdnDan DESC, D.IdPog")

        def bond_in(id_pog, krt, date):
            _, balance = portal_session.ask(self.service, "RequestDepositorySaldo",
                                            DepositoryId=id_pog, SaldoDate=date)
            self.assertEqual(balance.findtext("DepositoryDate"), date)
            details = balance.findall("DepositorySaldoDetail")
            self.assertAlmostEqual(float(balance.findtext("Value")),
                                   sum(float(d.findtext("Value")) for d in details), places=6)
            return [d.findtext("Volume") for d in details if d.findtext("SecurityCode") == krt]

        def shifted(day, days):
            return self.query("SELECT DATE(?, ?)", day, "%+d day" % days)[0][0]

        for id_pog, krt, day in candidates:
            before = bond_in(id_pog, krt, shifted(day, -1))
            if not before:  # sold before the coupon day
                continue
            self.assertEqual(bond_in(id_pog, krt, day), before)
            self.assertEqual(bond_in(id_pog, krt, shifted(day, 1)), before)
            return
        self.fail("no demo contract holds a bond through a coupon day")

    def test_consent_outside_the_code_list_is_refused(self):
        before = self.query("SELECT SfSgs FROM OSB WHERE KrtBnk = ?", portal_session.DEMO_CLIENT)
        self.assertEqual(
            self.ask("<R><RequestChangeConsent><UserId>%s</UserId><ConsentCode>X</ConsentCode>"
                     "</RequestChangeConsent></R>" % portal_session.DEMO_CLIENT),
            error_2000("Neznana koda soglasja 'X'."))
        self.assertEqual(
            self.query("SELECT SfSgs FROM OSB WHERE KrtBnk = ?", portal_session.DEMO_CLIENT),
            before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
