"""zeep calling the portal's PrepareResponse on the real server, in a `zorasctl demo` folder.

The result travels in the portal's transport form: one character per byte of the UTF-8
response, the character that byte denotes in Windows-1250, with every "&" as "!?~?!".
The peer maps the characters back to bytes, reads them as UTF-8 and restores the "&"s.
"""

import unittest

from zeep_login_test import DemoServerTest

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
                    self.ask("<%s><RequestUserData><UserId>42</UserId></RequestUserData></%s>"
                             % (root, root)),
                    error_2000("Request RequestUserData is not implemented yet"))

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
            error_2000("Request RequestUserData is not implemented yet"))
        # A response text with "č": its bytes C4 8D arrive as the characters Ä and Ť.
        transported = self.service.PrepareResponse("<R>" + "<a/>" * 10001 + "</R>")
        self.assertIn("ve\u00c4\u0164 kot 10000", transported)
        self.assertEqual(read_response(transported),
                         error_2000("Zahteva ima ve\u010d kot 10000 elementov."))


if __name__ == "__main__":
    unittest.main(verbosity=2)
