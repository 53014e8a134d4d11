"""zeep against the real server in a demo folder: the examples of a branch clerk's order
entry (examples/branch_order_entry.py) and of the whole workflow with headquarters'
acceptance (examples/headquarters_review.py) run whole, and what they were told is what
the server holds. The two share the demo server; each takes an open package of its own."""

import os
import sys
import unittest

from zeep_login_test import DemoServerTest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
import branch_order_entry  # noqa: E402
import headquarters_review  # noqa: E402


class ZeepOrderEntryTest(DemoServerTest):

    def test_the_example_enters_saves_and_sends_a_buy_order(self):
        told = []
        result = branch_order_entry.run(self.server.base, say=told.append)
        self.assertEqual(result["mode"], "INSERT")
        self.assertEqual(result["saved"], "OK")
        self.assertEqual(result["sections"][-1], "RESPONSE")
        for name in ("VLT", "SFVP", "SFVP2", "RCN", "SIFPROF", "SIFPRIM"):
            self.assertIn(name, result["sections"])
        stored = result["stored"]
        self.assertEqual(stored["IdNetNrc"], result["order"])
        self.assertEqual(stored["IdNetPaket"], result["package"])
        self.assertEqual(stored["Transakcija"], "N")
        self.assertEqual(stored["Status"], "V")
        self.assertEqual(len(told), 8, told)

    def test_headquarters_accepts_what_the_branch_sent(self):
        told = []
        result = headquarters_review.run(self.server.base, say=told.append)
        self.assertIn(result["package"], result["sent"])
        self.assertEqual(result["mode"], "EDIT")
        self.assertEqual([(o["IdNetNrc"], o["Status"]) for o in result["orders"]],
                         [(result["order"], "V")])
        self.assertEqual(result["status"], "P")
        self.assertEqual(result["history"][0].get("STATUSLKP"), "Poslano")


if __name__ == "__main__":
    unittest.main(verbosity=2)
