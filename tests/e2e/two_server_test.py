"""Two zoras processes over one PostgreSQL database, as two application servers behind a
balancer: a session belongs to the database, not to the server that opened it, and what
one login does is seen by the other server's logins at once.
"""

import threading
import unittest

from outage_support import (NO_SESSION, WRONG_PASSWORD, Cluster, Server, call, login, logout,
                            make_home, prepare_database)

LOCKED = "Uporabnik zaklep je zaklenjen, zaradi večkratnega napačnega vnosa gesla !"


def at_once(calls):
    """Runs the calls on threads released together; returns their replies in order."""
    replies = [None] * len(calls)
    start = threading.Barrier(len(calls))

    def run(i):
        start.wait()
        replies[i] = calls[i]()

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(calls))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return replies


class TwoServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = Cluster()
        cls.servers = []
        try:
            boot = {"MAXCON": 5, "MINCON": 1, "REQTO": 5}
            homes = [make_home(cls.cluster, boot) for _ in range(2)]
            prepare_database(cls.cluster, homes[0][0])
            cls.servers = [Server(home, port) for home, port in homes]
        except Exception:
            cls.tearDownClass()
            raise
        cls.a, cls.b = (server.port for server in cls.servers)

    @classmethod
    def tearDownClass(cls):
        statuses = [server.stop() for server in cls.servers]
        cls.cluster.remove()
        for status, output in statuses:
            if status != 0:
                raise AssertionError("zoras ended with %s:\n%s" % (status, output))

    def test_a_session_opened_on_one_is_used_and_closed_on_the_other(self):
        opened = login(self.a, "ana", "Ana2026!")
        self.assertTrue(opened.ok, opened)
        sid = opened.sid()
        # A session-checked call on the other server: the password change is refused by
        # its rules, not by the session check.
        refused = call(self.b, "ChangePassword",
                       (("ANewPassword", "Novo2026a"), ("AConfirmPassword", "Novo2026b")),
                       sid, "ana")
        self.assertEqual(refused.fault, "Novo geslo in potrditev gesla sta različni !")
        self.assertTrue(logout(self.b, sid, "ana").ok)
        # The first server keeps nothing of the session: its next check, within the second
        # in which it would not write the renewal, already finds none.
        again = call(self.a, "ChangePassword",
                     (("ANewPassword", "Novo2026a"), ("AConfirmPassword", "Novo2026b")), sid, "ana")
        self.assertEqual(again.fault, NO_SESSION)
        self.assertEqual(logout(self.a, sid, "ana").fault, NO_SESSION)
        self.assertEqual(logout(self.b, sid, "ana").fault, NO_SESSION)

    def test_simultaneous_logins_on_both_get_distinct_working_sessions(self):
        ports = [self.a, self.b] * 4
        replies = at_once([lambda port=port: login(port, "ana", "Ana2026!") for port in ports])
        self.assertEqual([r.fault for r in replies], [None] * len(ports))
        sids = [r.sid() for r in replies]
        self.assertEqual(len(set(sids)), len(sids))
        # Each works on the server that did not open it, once.
        for port, sid in zip(ports, sids):
            other = self.b if port == self.a else self.a
            self.assertTrue(logout(other, sid, "ana").ok, sid)
            self.assertEqual(logout(port, sid, "ana").fault, NO_SESSION)

    def test_simultaneous_wrong_passwords_on_both_lock_after_exactly_three(self):
        # Fails while the wrong-password count is read and written without a lock:
        # simultaneous logins on two servers then each count from the same value.
        ports = [self.a, self.b] * 4
        replies = at_once([lambda port=port: login(port, "zaklep", "Napacno1") for port in ports])
        faults = sorted(r.fault for r in replies)
        self.assertEqual(faults.count(WRONG_PASSWORD), 3, faults)
        self.assertEqual(faults.count(LOCKED), len(ports) - 3, faults)
        self.assertEqual(self.cluster.psql("SELECT GslNap FROM USR WHERE Usr = 'zaklep'"),
                         [["3"]])
        self.assertEqual(login(self.a, "zaklep", "Zaklep2026").fault, LOCKED)


if __name__ == "__main__":
    unittest.main(verbosity=2)
