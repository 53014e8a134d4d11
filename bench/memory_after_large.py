#!/usr/bin/python3
"""Resident memory of a running ZORAS server before and after large requests.

Starts the server of BUILD_DIR on a fresh demo home, reads VmRSS from /proc/<pid>/status
at rest, then after each round of large requests and a pause:
  - 12 Login calls of 15 MB one after another (each answered with a fault),
  - 8 more sent at once,
  - 30 portal documents of 15 MB, 6 at a time.
Prints the figures in MB; with --max-growth-mb N exits 1 when the level after the rounds
stands more than N MB above the level at rest (the whole-server check of a Release build).
Usage: bench/memory_after_large.py BUILD_DIR [--max-growth-mb N] [--pause S]
"""
import argparse
import concurrent.futures
import http.client
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

BODY_MB = 15


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS")


def post(port, path, action, body):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    try:
        conn.request("POST", path, body=body, headers={
            "Content-Type": "text/xml; charset=utf-8", "SOAPAction": f'"{action}"'})
        response = conn.getresponse()
        response.read()
        return response.status
    finally:
        conn.close()


def login_body():
    filler = "x" * (BODY_MB * 1024 * 1024)
    return ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope '
            'xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
            '<Login xmlns="urn:UZORPoslovalnicaIntf-IZORPoslovalnica">'
            f'<AUsername>ana</AUsername><APassword>{filler}</APassword>'
            '</Login></s:Body></s:Envelope>').encode()


def portal_body():
    filler = "y" * (BODY_MB * 1024 * 1024)
    return ('<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
            '<PrepareResponse xmlns="urn:URAVOravuvIntf-IRAVOravuv"><ARequest>'
            '&lt;Request&gt;&lt;RequestUserData&gt;&lt;UserId&gt;'
            f'{filler}&lt;/UserId&gt;&lt;/RequestUserData&gt;&lt;/Request&gt;'
            '</ARequest></PrepareResponse></s:Body></s:Envelope>').encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--max-growth-mb", type=float, default=None)
    parser.add_argument("--pause", type=float, default=2.0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    home = tempfile.mkdtemp()
    server = None
    try:
        subprocess.run([f"{build}/zorasctl", "demo", "--dir", home], check=True,
                       stdout=subprocess.DEVNULL)
        port = random.randint(20000, 40000)
        boot = os.path.join(home, "zoras.BOOT")
        with open(boot) as f:
            lines = [l for l in f.read().splitlines()
                     if not l.startswith("ASPORT=") and not l.startswith("DEBUGLOG=")]
        with open(boot, "w") as f:
            f.write("\n".join(lines + [f"ASPORT={port}", "DEBUGLOG=N"]) + "\n")
        env = dict(os.environ, ZORAS_HOME=home, ZORAS_LOCK_FILE=os.path.join(home, "ZORAS.lock"))
        server = subprocess.Popen([f"{build}/zoras"], cwd=home, env=env,
                                  stdout=subprocess.DEVNULL)
        for _ in range(100):
            try:
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
                c.request("GET", "/wsdl")
                c.getresponse().read()
                break
            except OSError:
                time.sleep(0.1)
        else:
            raise RuntimeError("the server did not start")
        # One ordinary call each, so that the resting level includes a warmed-up server.
        post(port, "/soap/IZORPoslovalnica", "urn:UZORPoslovalnicaIntf-IZORPoslovalnica#Login",
             b'<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
             b'<Login xmlns="urn:UZORPoslovalnicaIntf-IZORPoslovalnica"><AUsername>ana'
             b'</AUsername><APassword>Ana2026!</APassword></Login></s:Body></s:Envelope>')
        time.sleep(args.pause)
        rest = rss_mb(server.pid)
        print(f"at rest                         {rest:8.1f} MB")
        login = login_body()
        action = "urn:UZORPoslovalnicaIntf-IZORPoslovalnica#Login"
        for _ in range(12):
            post(port, "/soap/IZORPoslovalnica", action, login)
        time.sleep(args.pause)
        print(f"after 12 x {BODY_MB} MB Login, in turn   {rss_mb(server.pid):8.1f} MB")
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            list(pool.map(lambda _: post(port, "/soap/IZORPoslovalnica", action, login),
                          range(8)))
        time.sleep(args.pause)
        print(f"after 8 more at once            {rss_mb(server.pid):8.1f} MB")
        portal = portal_body()
        portal_action = "urn:URAVOravuvIntf-IRAVOravuv#PrepareResponse"
        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            list(pool.map(lambda _: post(port, "/soap/IRAVOravuv", portal_action, portal),
                          range(30)))
        time.sleep(args.pause)
        after = rss_mb(server.pid)
        print(f"after 30 portal documents, 6 at once {after:8.1f} MB")
        growth = after - rest
        print(f"growth                          {growth:8.1f} MB")
        if args.max_growth_mb is not None and growth > args.max_growth_mb:
            print(f"memory_after_large: {growth:.1f} MB above rest, more than "
                  f"{args.max_growth_mb} MB", file=sys.stderr)
            return 1
        return 0
    finally:
        if server is not None:
            server.terminate()
            server.wait(30)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
