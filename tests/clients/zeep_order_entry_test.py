"""zeep against the real server in a demo folder: the examples of a branch clerk's order
entry (examples/branch_order_entry.py) and of the whole workflow with headquarters'
review (examples/headquarters_review.py) run whole, and what they were told is what the
server holds. The two share the demo server; the entry takes an open package of the
demo's, the workflow a package and a client of its own on every run."""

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

    def test_the_workflow_runs_again_and_again_each_time_on_a_new_client(self):
        keys = set()
        for run in (1, 2):
            with self.subTest(run=run):
                told = []
                result = headquarters_review.run(self.server.base, say=told.append)
                self.assertTrue(all("\n" not in line for line in told), told)
                entered = result["entered"]
                keys.add((entered["register_key"], entered["package"], entered["client"]))
                self.check_branch_entry(entered)
                contract = self.check_review(entered, result["reviewed"])
                self.check_clerks_view(entered, contract, result["seen"])
                right = result["seen"]["rights"][0]["IDPT"]
                self.assertIn("Contract %s now holds pledge %s as registered right %s (10 lots "
                              "of " % (contract["IdPog"], entered["pledge"], right),
                              "\n".join(told))
        self.assertEqual(len({k[0] for k in keys}), 2, keys)
        self.assertEqual(len({k[1] for k in keys}), 2, keys)

    def check_branch_entry(self, entered):
        # A new package for a client without contract; saving it opened the account.
        self.assertEqual(entered["entry_mode"], "INSERT")
        self.assertEqual(entered["orders_mode"], "EDIT")
        for key in ("package", "client", "account", "opening", "buy", "large", "pledge",
                    "person"):
            self.assertTrue(entered[key], key)

    def check_review(self, entered, reviewed):
        """The checks of headquarters' part; returns the new contract."""
        self.assertIn(entered["package"], reviewed["sent"])
        # The first to open holds the package; the second reviewer only browses.
        self.assertEqual(reviewed["mode"], "EDIT")
        self.assertEqual(reviewed["other_mode"], "BROWSE")
        self.assertEqual(
            [(o["IdNetNrc"], o["Transakcija"], o["Status"]) for o in reviewed["orders"]],
            [(entered["opening"], "O", "V"), (entered["buy"], "N", "V"),
             (entered["large"], "N", "V")])
        # The holder edits the opening; decided, it is only shown, with its contract.
        self.assertEqual(reviewed["opening_mode"], "EDIT")
        self.assertEqual(reviewed["opened_mode"], "BROWSE")
        contract = reviewed["contract"]
        self.assertNotIn(contract.get("IdPog"), (None, "", "-1"))
        self.assertEqual(contract.get("SfOsb"), entered["client"])
        self.assertEqual(contract.get("KrtKDD"), "K-%s" % entered["register_key"])
        self.assertEqual(contract.get("SfDjv"), "N")
        # The correspondence address the clerk entered on the opening, both lines.
        self.assertEqual(contract.get("TxtNsl"), headquarters_review.ADDRESS)
        # The package's money account became the contract's.
        account = reviewed["opened_account"]
        self.assertEqual(account.get("IdNetRcn"), entered["account"])
        self.assertTrue(account.get("SfRcn"))
        self.assertEqual(account.get("SfRcn"), contract.get("SfRcn"))
        # With the contract open, the holder edits the buy order too.
        self.assertEqual(reviewed["buy_mode"], "EDIT")
        self.assertEqual(reviewed["pledge"].get("STATUS"), "R")
        printout = reviewed["print"]
        self.assertEqual(list(printout), ["NETPAKET", "OSB", "POG", "RCN", "POO", "NETPOO"])
        self.assertEqual(headquarters_review.row(printout["POG"]).get("IdPog"),
                         contract["IdPog"])
        self.assertIn(entered["person"],
                      [p["SfOsb"] for p in headquarters_review.rows(printout["POO"])])
        return contract

    def check_clerks_view(self, entered, contract, seen):
        stored = seen["stored"]
        # The opening is carried out, the buy order goes on to the back office paid from
        # the contract's account, the refused one keeps its note.
        self.assertEqual(stored[entered["opening"]].get("Status"), "R")
        self.assertEqual(stored[entered["buy"]].get("Status"), "P")
        self.assertEqual(stored[entered["buy"]].get("SfRcn"), contract["SfRcn"])
        self.assertEqual(stored[entered["large"]].get("Status"), "Z")
        self.assertEqual(stored[entered["large"]].get("OpombaC"),
                         headquarters_review.REFUSAL_NOTE)
        self.assertEqual([(p["IDNETPT"], p["STATUS"]) for p in seen["pledges"]],
                         [(entered["pledge"], "R")])
        # The pledge was entered before the contract existed (on contract -1); accepted
        # after the opening, its registered right and its entry both name the contract.
        rights = seen["rights"]
        self.assertEqual([(r.get("IDPOG"), r.get("SFPT"), r.get("SFDJV")) for r in rights],
                         [(contract["IdPog"], "1", "N")])
        self.assertEqual([(vp.get("SFVP"), vp.get("Lot")) for vp in rights[0]["securities"]],
                         [(entered["pledged"], "10")])
        self.assertEqual(seen["pledge_entry"].get("IDPOG"), contract["IdPog"])
        self.assertEqual([a.get("SfRcn") for a in seen["accounts"]], [contract["SfRcn"]])
        self.assertEqual([(p["SfOsb"], p["IdPog"]) for p in seen["persons"]],
                         [(entered["person"], contract["IdPog"])])
        # Entered (a save a step), sent, then under review (a save a decision).
        statuses = [line["STATUS"] for line in seen["history"]]
        changes = [s for i, s in enumerate(statuses) if i == 0 or statuses[i - 1] != s]
        self.assertEqual(changes, ["V", "P", "O"], statuses)
        self.assertEqual(seen["history"][-1]["STATUSLKP"], "V obdelavi")


if __name__ == "__main__":
    unittest.main(verbosity=2)
