"""What the outage and two-server tests share: a throwaway PostgreSQL cluster they may
stop, freeze and restart, a home folder whose alias points at it, the real zoras binary
running there, and SOAP calls of the branch service with their timings.

The binaries come from $ZORAS_SERVER and $ZORASCTL (CTest sets them); the PostgreSQL
binaries from $ZORAS_PG_BIN (default /usr/lib/postgresql/15/bin). As root the cluster
runs as the postgres user, because initdb and postgres refuse root.
"""

import base64
import datetime
import http.client
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request
import xml.etree.ElementTree as ET

PG_BIN = os.environ.get("ZORAS_PG_BIN", "/usr/lib/postgresql/15/bin")
BRANCH = "IZORPoslovalnica"
BRANCH_NS = "urn:UZORPoslovalnicaIntf-" + BRANCH

OVERLOADED = "Strežnik je preobremenjen. Poskusite znova."
TOO_LONG = "Zahteva je trajala predolgo. Poskusite znova."
NO_SESSION = "Potrebna je ponovna prijava !"
WRONG_PASSWORD = "Vpisali ste napačno geslo !"


def binary(variable):
    path = os.environ.get(variable)
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("%s does not name an executable" % variable)
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def as_owner(args):
    """The command run as the cluster's owner."""
    return ["runuser", "-u", "postgres", "--"] + args if os.getuid() == 0 else args


class Cluster:
    """A PostgreSQL cluster in a temporary folder, reached over TCP on 127.0.0.1."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="zoras_outage_pg_")
        if os.getuid() == 0:
            shutil.chown(self.dir, "postgres")
        self.data = os.path.join(self.dir, "data")
        self.log = os.path.join(self.dir, "server.log")
        self.port = free_port()
        self._run(["initdb", "-D", self.data, "-U", "postgres", "--auth=trust", "-E", "UTF8",
                   "--no-locale", "--no-sync"])
        conf = (
            "listen_addresses = '127.0.0.1'\nport = %d\nunix_socket_directories = '%s'\n"
            "max_connections = 100\nfsync = off\nsynchronous_commit = off\n"
            "full_page_writes = off\n" % (self.port, self.dir)
        )
        subprocess.run(as_owner(["tee", os.path.join(self.data, "postgresql.auto.conf")]),
                       input=conf, text=True, stdout=subprocess.DEVNULL, check=True)
        self.start()
        self.psql("CREATE DATABASE zoras", database="postgres")

    def _run(self, args):
        args = as_owner([os.path.join(PG_BIN, args[0])] + args[1:])
        done = subprocess.run(args, capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("%s failed:\n%s%s" % (args, done.stdout, done.stderr))

    def start(self):
        self._run(["pg_ctl", "-D", self.data, "-l", self.log, "-w", "-t", "60", "start"])

    def stop(self):
        self._run(["pg_ctl", "-D", self.data, "-m", "fast", "-w", "-t", "60", "stop"])

    def restart(self):
        self._run(["pg_ctl", "-D", self.data, "-l", self.log, "-m", "fast", "-w", "-t", "60",
                   "restart"])

    def processes(self):
        """The postmaster and every process it started."""
        with open(os.path.join(self.data, "postmaster.pid")) as f:
            postmaster = int(f.readline())
        children = subprocess.run(["ps", "-o", "pid=", "--ppid", str(postmaster)],
                                  capture_output=True, text=True).stdout.split()
        return [postmaster] + [int(pid) for pid in children]

    def freeze(self):
        for pid in self.processes():
            os.kill(pid, signal.SIGSTOP)

    def thaw(self):
        for pid in self.processes():
            os.kill(pid, signal.SIGCONT)

    def psql(self, sql, database="zoras"):
        """Runs `sql`; returns the rows as lists of text."""
        done = subprocess.run(
            [os.path.join(PG_BIN, "psql"), "-h", "127.0.0.1", "-p", str(self.port), "-U",
             "postgres", "-d", database, "-X", "-q", "-A", "-t", "-F", "\t", "-v",
             "ON_ERROR_STOP=1", "-c", sql],
            capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("psql failed: %s\n%s" % (sql, done.stderr))
        return [line.split("\t") for line in done.stdout.splitlines() if line]

    def remove(self):
        if os.path.exists(os.path.join(self.data, "postmaster.pid")):
            try:
                self.thaw()
            except (OSError, ValueError):
                pass
            subprocess.run(as_owner([os.path.join(PG_BIN, "pg_ctl"), "-D", self.data, "-m",
                                     "immediate", "stop"]), capture_output=True)
        shutil.rmtree(self.dir, ignore_errors=True)


def stored_password(password):
    return base64.b64encode(password.encode("cp1250")).decode("ascii")


def prepare_database(cluster, home):
    """The schema, made by `zorasctl schema` through the home's alias, and the users of
    the tests: ana (Ana2026!) and zaklep (Zaklep2026), both branch clerks."""
    env = dict(os.environ, ZORAS_HOME=home)
    made = subprocess.run([binary("ZORASCTL"), "schema", "--alias", "PG"], env=env,
                          capture_output=True, text=True)
    if made.returncode != 0:
        raise RuntimeError("zorasctl schema failed: " + made.stdout + made.stderr)
    today = datetime.date.today().isoformat()
    statements = [
        "INSERT INTO SFRGT (SFRGT, NZV) VALUES ('063', 'Prijava v poslovalnico')",
        "INSERT INTO ORG (SfOrg, Krt, Nzv, Mst, Fax, SfOsb) VALUES "
        "(1, 'LJ', 'Poslovalnica Ljubljana', 'Ljubljana', '01 300 00 01', 900)",
        "INSERT INTO OSB (SfOsb, Nzv, Ime, Akt) VALUES (100, 'Kovač', 'Ana', 'D')",
        "INSERT INTO INI (IDINI, MinGsl, SprGslDni) VALUES (1, 6, 0)",
    ]
    for number, (user, password) in enumerate((("ana", "Ana2026!"), ("zaklep", "Zaklep2026"))):
        statements.append(
            "INSERT INTO USR (Usr, Gsl, Akt, GslNap, DanSprGsl, SfOrg, SfOsb) VALUES "
            "('%s', '%s', 'D', 0, '%s', 1, 100)" % (user, stored_password(password), today))
        statements.append("INSERT INTO RGT (IdRgt, Usr, SfRgt) VALUES (%d, '%s', '063')"
                          % (number + 1, user))
    cluster.psql(";\n".join(statements))


def make_home(cluster, boot):
    """A home folder whose alias PG is the cluster's database; `boot` holds the boot
    entries besides ASPORT and ALIAS. Returns (home, port)."""
    home = tempfile.mkdtemp(prefix="zoras_outage_home_")
    port = free_port()
    with open(os.path.join(home, "aliases.ini"), "w") as f:
        f.write("[PG]\nDriver=PostgreSQL\nDatabase=host=127.0.0.1 port=%d dbname=zoras\n"
                % cluster.port)
    ctl = binary("ZORASCTL")
    scrambled = [subprocess.run([ctl, "scramble", text], capture_output=True, text=True,
                                check=True).stdout.strip() for text in ("postgres", "trust")]
    with open(os.path.join(home, "ZOR.INI"), "w") as f:
        f.write("USERNAME=%s\r\nPASSWORD=%s\r\n" % tuple(scrambled))
    with open(os.path.join(home, "zoras.BOOT"), "w") as f:
        f.write("[ZORAS]\nASPORT=%d\nALIAS=PG\n" % port)
        for key, value in boot.items():
            f.write("%s=%s\n" % (key, value))
    return home, port


class Server:
    """The zoras binary running in `home`."""

    def __init__(self, home, port):
        self.home = home
        self.port = port
        env = dict(os.environ)
        env.pop("NOTIFY_SOCKET", None)
        env.update(ZORAS_HOME=home, ZORAS_LOCK_FILE=os.path.join(home, "ZORAS.lock"),
                   ZORAS_SYSTEMD_DIR=os.path.join(home, "systemd"))
        self._output = tempfile.TemporaryFile()
        self._proc = subprocess.Popen([binary("ZORAS_SERVER")], cwd=home, env=env,
                                      stdin=subprocess.DEVNULL, stdout=self._output,
                                      stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self._proc.poll() is not None:
                raise RuntimeError("zoras ended with %s:\n%s" % self.stop())
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/wsdl" % port, timeout=2) as r:
                    if r.status == 200:
                        return
            except OSError:
                pass
            time.sleep(0.1)
        raise RuntimeError("zoras did not answer GET /wsdl:\n" + self.stop()[1])

    def running(self):
        return self._proc.poll() is None

    def output(self):
        self._output.seek(0)
        return self._output.read().decode("utf-8", "replace")

    def stop(self):
        """SIGTERM (SIGKILL after 60 s); returns the exit status and the output, and
        removes the home folder."""
        if self._proc.poll() is None:
            self._proc.send_signal(signal.SIGTERM)
            try:
                self._proc.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait()
        output = self.output()
        self._output.close()
        shutil.rmtree(self.home, ignore_errors=True)
        return self._proc.returncode, output


def _xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace(
        "\r", "&#13;")


class Reply:
    """One call: when it started and ended (time.monotonic), and its result or fault."""

    def __init__(self, operation, started):
        self.operation = operation
        self.started = started
        self.ended = None
        self.fault = None  # the fault string; "transport: ..." when no answer came
        self.result = None  # the text of "return"
        self.session = None  # the SID a session-checked call was made with

    @property
    def ok(self):
        return self.fault is None

    @property
    def seconds(self):
        return self.ended - self.started

    def sid(self):
        at = (self.result or "").find('SID="')
        return self.result[at + 5:at + 37] if at >= 0 else None

    def __repr__(self):
        return "%s %.2fs %s" % (self.operation, self.seconds, self.fault or "ok")


def call(port, operation, params=(), sid=None, user=None, timeout=60):
    """Calls an operation of the branch service on a new connection."""
    body = ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">')
    if sid is not None:
        body += ('<soap:Header><TCookieSOAPHeader xmlns="urn:UCookieSOAPHeader"><Cookie>%s'
                 '</Cookie></TCookieSOAPHeader></soap:Header>'
                 % _xml_text("SID=%s\r\nUSR=%s" % (sid, user)))
    body += '<soap:Body><%s xmlns="%s">' % (operation, BRANCH_NS)
    for name, value in params:
        body += "<%s>%s</%s>" % (name, _xml_text(value), name)
    body += "</%s></soap:Body></soap:Envelope>" % operation
    reply = Reply(operation, time.monotonic())
    try:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
        try:
            connection.request("POST", "/soap/" + BRANCH, body.encode("utf-8"), {
                "Content-Type": "text/xml; charset=utf-8",
                "SOAPAction": '"%s#%s"' % (BRANCH_NS, operation)})
            answer = connection.getresponse().read()
        finally:
            connection.close()
        root = ET.fromstring(answer)
        first = list(root.find("{http://schemas.xmlsoap.org/soap/envelope/}Body"))[0]
        if first.tag.endswith("Fault"):
            reply.fault = first.findtext("faultstring") or "(no fault string)"
        else:
            returned = first.find("return")
            reply.result = returned.text if returned is not None else ""
    except (OSError, http.client.HTTPException, ET.ParseError) as e:
        reply.fault = "transport: %r" % e
    reply.ended = time.monotonic()
    return reply


def login(port, user, password):
    return call(port, "Login", (("AUsername", user), ("APassword", password)))


def logout(port, sid, user):
    reply = call(port, "Logout", (), sid, user)
    reply.session = sid
    return reply


class Clients:
    """Threads that log in and out as ana in a loop until stopped, keeping every reply."""

    def __init__(self, port, count):
        self.port = port
        self.replies = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._threads = [threading.Thread(target=self._run) for _ in range(count)]
        for thread in self._threads:
            thread.start()

    def _keep(self, reply):
        with self._lock:
            self.replies.append(reply)
        return reply

    def _run(self):
        while not self._stop.is_set():
            reply = self._keep(login(self.port, "ana", "Ana2026!"))
            if reply.ok and reply.sid():
                self._keep(logout(self.port, reply.sid(), "ana"))
            # A failed call is tried again at once, as a busy client would.
            time.sleep(0.02)

    def stop(self):
        self._stop.set()
        for thread in self._threads:
            thread.join()
        return self.replies
