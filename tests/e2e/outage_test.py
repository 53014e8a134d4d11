"""The real zoras binary over a PostgreSQL cluster that restarts, stops and freezes while
clients log in and out: every call answers within its bound, the server serves again
within a few seconds of the database's return without a restart of its own, and what the
database holds matches what the clients were told.
"""

import time
import unittest

from outage_support import (OVERLOADED, TOO_LONG, Clients, Cluster, Server, login, logout,
                            make_home, prepare_database)

REQTO = 3
# What a call may take beyond its bound: the first second of the wait for a connection,
# and a sanitized build's slowness.
SLACK = 1.5
# How soon after the database is back every call must succeed again.
RECOVERY = 3.0
CLIENTS = 4


class OutageTest(unittest.TestCase):
    def setUp(self):
        self.cluster = Cluster()
        self.addCleanup(self.cluster.remove)
        self.server = None

    def start_server(self, boot):
        home, port = make_home(self.cluster, boot)
        prepare_database(self.cluster, home)
        self.server = Server(home, port)
        self.addCleanup(self.stop_server)
        return port

    def stop_server(self):
        status, output = self.server.stop()
        self.assertEqual(status, 0, output)

    def act_rows(self):
        return int(self.cluster.psql("SELECT COUNT(*) FROM ACT")[0][0])

    def ses_sids(self):
        return {row[0] for row in self.cluster.psql("SELECT SID FROM SES")}

    def calibrate(self, port):
        """ACT rows one login and one logout write, from a call of each while all is well."""
        before = self.act_rows()
        reply = login(port, "ana", "Ana2026!")
        self.assertTrue(reply.ok, reply)
        after_login = self.act_rows()
        self.assertTrue(logout(port, reply.sid(), "ana").ok)
        return after_login - before, self.act_rows() - after_login

    def assert_recovered(self, replies, back, until, what):
        """Every call that started from `RECOVERY` seconds after `back` up to `until`
        succeeded, and one did."""
        late = [r for r in replies if back + RECOVERY <= r.started and r.ended <= until]
        self.assertTrue(late, "no call after the %s" % what)
        failed = [r for r in late if not r.ok]
        self.assertEqual(failed, [], "calls still failing %.1f s after the %s"
                         % (RECOVERY, what))
        first = min((r.ended for r in replies if r.ok and r.started >= back), default=None)
        self.assertIsNotNone(first)
        print("%s: first success %.2f s after the database was back" % (what, first - back))

    def test_restart_and_stop_of_the_database(self):
        port = self.start_server({"MAXCON": 5, "MINCON": 2, "REQTO": REQTO, "STMTTO": 10})
        act_per_login, act_per_logout = self.calibrate(port)
        act_before = self.act_rows()
        sids_before = self.ses_sids()

        clients = Clients(port, CLIENTS)
        time.sleep(1.5)
        self.cluster.restart()
        restarted = time.monotonic()
        time.sleep(RECOVERY + 2)
        down = time.monotonic()
        self.cluster.stop()
        time.sleep(4)
        self.cluster.start()
        started = time.monotonic()
        time.sleep(RECOVERY + 2)
        replies = clients.stop()

        self.assertTrue(self.server.running(), "zoras ended:\n" + self.server.output())
        print("calls: %d, the longest %.2f s" % (len(replies), max(r.seconds for r in replies)))
        slow = [r for r in replies if r.seconds > 1 + REQTO + SLACK]
        self.assertEqual(slow, [], "calls past 1 + REQTO seconds")
        self.assertTrue(any(not r.ok for r in replies if down <= r.started < started),
                        "no call failed while the database was stopped")
        self.assert_recovered([r for r in replies if r.started < down], restarted, down,
                              "restart")
        self.assert_recovered(replies, started, time.monotonic(), "stop and start")
        faults = {}
        for r in replies:
            if not r.ok:
                faults[r.fault] = faults.get(r.fault, 0) + 1
        print("faults: %s" % faults)

        # Nothing lost, nothing written that no client was told about, nothing twice.
        logins = [r for r in replies if r.operation == "Login" and r.ok]
        logouts = [r for r in replies if r.operation == "Logout" and r.ok]
        opened = [r.sid() for r in logins]
        self.assertEqual(len(opened), len(set(opened)))
        expected = sids_before | (set(opened) - {r.session for r in logouts})
        self.assertEqual(self.ses_sids(), expected)
        self.assertEqual(self.act_rows() - act_before,
                         act_per_login * len(logins) + act_per_logout * len(logouts))

    def test_freeze_of_the_database(self):
        stmtto = 2
        port = self.start_server({"MAXCON": 3, "MINCON": 2, "REQTO": 2, "STMTTO": stmtto})
        bound = max(1 + 2, stmtto + 1)  # the wait for a connection, or the statement's
        clients = Clients(port, CLIENTS)
        time.sleep(1.0)
        self.cluster.freeze()
        frozen = time.monotonic()
        # Long enough that each client's second call falls wholly inside the freeze: its
        # first may have started just before it and may take bound + SLACK.
        time.sleep(2 * (bound + SLACK) + 1)
        self.cluster.thaw()
        thawed = time.monotonic()
        time.sleep(RECOVERY + 3)
        replies = clients.stop()

        self.assertTrue(self.server.running(), "zoras ended:\n" + self.server.output())
        print("calls: %d, the longest %.2f s" % (len(replies), max(r.seconds for r in replies)))
        slow = [r for r in replies if r.seconds > bound + SLACK]
        self.assertEqual(slow, [], "calls past their bound of %d s" % bound)
        during = [r for r in replies if frozen <= r.started and r.ended <= thawed]
        self.assertTrue(during, "no call answered while the database was frozen")
        self.assertTrue(all(not r.ok for r in during))
        self.assertTrue({r.fault for r in during} <= {OVERLOADED, TOO_LONG},
                        {r.fault for r in during})
        self.assert_recovered(replies, thawed, time.monotonic(), "freeze")
        # What the clients were told was written is there. A logout whose answer did not
        # come in time may have been written: a backend stopped with its COMMIT received
        # but not answered commits it once it runs again, after the server has told the
        # client that the call took too long.
        opened = {r.sid() for r in replies if r.operation == "Login" and r.ok}
        closed = {r.session for r in replies
                  if r.operation == "Logout" and (r.ok or r.fault == TOO_LONG)}
        missing = (opened - closed) - self.ses_sids()
        self.assertEqual(missing, set(), [(r.operation, r.ok, r.fault) for r in replies
                                          if r.session in missing or
                                          (r.ok and r.operation == "Login" and r.sid() in missing)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
