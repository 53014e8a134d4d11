"""zeep against the real server in a demo folder: the example of a clerk's profile
interview (examples/branch_profile_interview.py) runs whole, twice, each time with a new
client of the register, and what it was told is what the server holds."""

import os
import sys
import unittest

from zeep_login_test import DemoServerTest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
import branch_profile_interview  # noqa: E402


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


if __name__ == "__main__":
    unittest.main(verbosity=2)
