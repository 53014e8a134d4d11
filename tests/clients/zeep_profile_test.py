"""zeep against the real server in a demo folder: the example of a clerk's profile
interview (examples/branch_profile_interview.py) runs whole, twice, each time with a new
client of the register, and what it was told is what the server holds; every printed
document of the branch gathers its data from the demo's orders, packages, third right and
questionnaires, and each print is in the activity trail."""

import os
import sys
import unittest

from zeep_login_test import DemoServerTest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
import branch_profile_interview  # noqa: E402
from branch_order_entry import packet, rows, sections  # noqa: E402

import zeep  # noqa: E402


class ZeepProfileTest(DemoServerTest):

    def test_the_interview_profiles_a_new_client_each_time(self):
        clients = set()
        for run in (1, 2):
            with self.subTest(run=run):
                told = []
                result = branch_profile_interview.run(self.server.base, say=told.append)
                self.assertEqual(len(told), 7, told)
                clients.add(result["client"])
                # The form marks what was saved; the first question was answered "DA".
                self.assertEqual(result["marked"], result["chosen"])
                self.assertEqual(result["chosen"][0], "DA")
                # The last option of every question is the riskiest: the top class, whose
                # groups include shares, so the share suits; not the conservative client.
                self.assertEqual(result["general"]["PROFIL"], "Splošni profil")
                self.assertEqual(result["general"]["RAZRED"], "Dinamičen")
                self.assertEqual(result["summary"][0]["SKUPINA"], "Splošno")
                self.assertEqual(result["summary"][0]["RAZRED"], "Dinamičen")
                self.assertIn("Delnice", [g["NAZIV"] for g in result["groups"]])
                self.assertIs(result["suits"], True)
                self.assertIs(result["suits_careful"], False)
                self.assertEqual(result["printed"][:2], ["NETPAKET", "OSB"])
                self.assertIn("USR", result["printed"])
                self.assertIn("BRK", result["printed"])
        self.assertEqual(len(clients), 2, clients)

    def test_every_document_prints_from_the_demo(self):
        service = zeep.Client("%s/wsdl/IZORPoslovalnica" % self.server.base).service
        (session,) = rows(service.Login("ana", "Ana2026!"))
        header = {"TCookieSOAPHeader": {"Cookie": "SID=%s\r\nUSR=ana" % session["SID"]}}

        def first(sql):
            answer = service.GetSQL(packet({"SQL": sql}), "", _soapheaders=header)
            return list(rows(dict(sections(answer))["SQLRESULT"])[0].values())[0]

        buy = first("SELECT IdNetNrc FROM NETNRC WHERE Transakcija = 'N' ORDER BY IdNetNrc")
        transfer = first("SELECT IdNetNrc FROM NETNRC WHERE Transakcija = '+' "
                         "ORDER BY IdNetNrc")
        opening = first("SELECT IdNetPaket FROM NETPAKET WHERE IdPog = -1 ORDER BY IdNetPaket")
        right = first("SELECT IDNETPT FROM NETPT ORDER BY IDNETPT")
        profiled = first("SELECT KrtBnk FROM OSB WHERE ID_VPRASALNIK IS NOT NULL "
                         "ORDER BY SfOsb")
        before = int(first("SELECT COUNT(*) AS N FROM ACT WHERE Tbl = 'PRINT'"))
        cases = [
            ("NAKUPPRODAJA", "IDNETNRC", buy, ["OSB", "POG", "RCN", "SFVP", "USR", "BRK"]),
            # The demo's transfers name no receiving client.
            ("PRENOS", "IDNETNRC", transfer, ["OSB", "POG", "RCN", "USR"]),
            ("PREVZEM", "IDNETNRC", buy, ["OSB", "POG", "RCN", "SFVP", "USR"]),
            # A pledge form shows only an account its order names; the buy order names none.
            ("ZASTAVA", "IDNETNRC", buy, ["OSB", "POG", "USR", "BRK", "USROSB"]),
            ("PRISTOPNAIZJAVA", "IDNETNRC", buy, ["NETPAKET", "OSB", "POG", "POS", "RCN"]),
            ("POGODBA", "IdNetPaket", opening, ["NETPAKET", "OSB", "USR", "BRK", "USROSB"]),
            ("POGODBANEMAT", "IdNetPaket", "1", ["NETPAKET", "OSB", "POG", "RCN", "USR"]),
            ("THIRDRIGHT", "IdNetPT", right, ["THIRDRIGHT"]),
            ("PROFIL", "KrtBnk", profiled, ["USR", "BRK", "OSB", "PROFIL_VPR", "PROFIL_ODG",
                                            "PROFIL_CALC", "RESPONSE"]),
        ]
        for print_type, key, value, leading in cases:
            with self.subTest(print=print_type):
                request = {"PRINT": print_type, "IDNETNRC": "", "IdNetPaket": "", "IdNetPT": "",
                           "KrtBnk": ""}
                request[key] = value
                printed = sections(service.GetPrintdata(packet(request), _soapheaders=header))
                names = [name for name, _ in printed]
                self.assertEqual(names[:len(leading)], leading, names)
                self.assertEqual(len(names), len(set(names)), names)
                if key == "IDNETNRC":
                    self.assertEqual(names[-1], "NETNRC")
                    self.assertEqual(rows(dict(printed)["NETNRC"])[0]["IdNetNrc"], value)
        self.assertEqual(int(first("SELECT COUNT(*) AS N FROM ACT WHERE Tbl = 'PRINT'")),
                         before + len(cases))
        # The profile form of a client with a questionnaire: its class per instrument group.
        request = {"PRINT": "PROFIL", "KrtBnk": profiled}
        printed = dict(sections(service.GetPrintdata(packet(request), _soapheaders=header)))
        summary = rows(printed["PROFIL_CALC"])
        self.assertEqual(summary[0]["SKUPINA"], "Splošno")
        self.assertEqual(len(summary), 5, summary)


if __name__ == "__main__":
    unittest.main(verbosity=2)
