#!/usr/bin/python3
"""A branch clerk's order entry with zeep, against a running server (`scripts/demo`).

    python3 examples/branch_order_entry.py [http://localhost:8080]

It logs in as the demo clerk ana, searches the bank's client register, takes one of her
open packages, looks up the securities it may hold, opens a new buy order, saves it with
a limit price, sends the package to headquarters and reads the order back. Each step
prints what it sent and what came back. Needs zeep (Debian: python3-zeep).
"""

import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

import zeep

BRANCH = "IZORPoslovalnica"


def packet(row):
    """A one-row data packet of string fields, as the branch client sends requests."""
    fields = "".join(
        '<FIELD attrname=%s fieldtype="string" WIDTH="255"/>' % quoteattr(name) for name in row
    )
    values = " ".join("%s=%s" % (name, quoteattr(str(value))) for name, value in row.items())
    return (
        '<?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>'
        "%s</FIELDS><PARAMS/></METADATA><ROWDATA><ROW %s/></ROWDATA></DATAPACKET>" % (fields, values)
    )


def rows(text):
    """The rows of a data packet as dicts; [] for the empty text."""
    if not text:
        return []
    return [dict(row.attrib) for row in ET.fromstring(text.encode("utf-8")).findall("./ROWDATA/ROW")]


def sections(response):
    """The named packets of a multi-packet response, in order: [(name, packet text)]."""
    found = []
    rest = response or ""
    while True:
        begin = rest.find('<BEGIN DATAPACKET="')
        if begin < 0:
            return found
        name_end = rest.index('"', begin + 19)
        name = rest[begin + 19 : name_end]
        body_start = rest.index("/>", name_end) + 2
        end_marker = '<END DATAPACKET="%s"/>' % name
        body_end = rest.index(end_marker, body_start)
        found.append((name, rest[body_start:body_end]))
        rest = rest[body_end + len(end_marker) :]


def enter_buy_order(service, header, package, security, lots, price, account=None):
    """Opens the entry screen of a new buy order of `security` in `package` and saves it for
    `lots` lots at the limit `price`, paid from the package's money account `account` when
    one is given. Returns the order, the screen's mode, its section names and the save's
    answer."""
    screen = service.GetTransaction(
        packet({"IdNetPaket": package, "Transakcija": "N", "SfVp": security}), "",
        _soapheaders=header)
    names = [name for name, _ in sections(screen["AXMLMPDPRESPONSE"])]
    (response,) = rows(dict(sections(screen["AXMLMPDPRESPONSE"]))["RESPONSE"])
    order = response["IdNetNrc"]
    fields = {"IdNetNrc": order, "TRANSAKCIJA": "N", "SF": "SAVE", "SfVP": security,
              "Lot": lots, "SfNrcTcj": "L", "GlvTcj": price, "SfNrcTrm": "D", "SfNrcPgj": "A"}
    if account:
        fields["IdNetRcn"] = account
    saved = service.SaveTransaction(packet(fields), _soapheaders=header)
    return order, screen["return"], names, saved


def stored_order(service, header, order):
    """The order as the server holds it (the NETNRC row of GetTransactionRealization)."""
    realization = service.GetTransactionRealization(
        packet({"IDNETNRC": order}), "", _soapheaders=header)
    (stored,) = rows(dict(sections(realization["AXMLMPDPRESPONSE"]))["NETNRC"])
    return stored


def run(base, user="ana", password="Ana2026!", say=print):
    """Runs the whole entry; returns what a test checks: the package, the order, the mode
    the screen opened in, the sections it sent, and the order read back after sending."""
    service = zeep.Client("%s/wsdl/%s" % (base, BRANCH)).service

    (session,) = rows(service.Login(user, password))
    header = {"TCookieSOAPHeader": {"Cookie": "SID=%s\r\nUSR=%s" % (session["SID"], user)}}
    say("Logged in as %s, session %s" % (user, session["SID"]))

    found = service.GetClients("", "", "Novak", "", "", "", "1", "0", _soapheaders=header)
    say("Register search for 'Novak': %d clients on page 1 of %s" % (
        len(rows(found["return"])), found["APages"]))

    # The clerk's packages still open for entry (the package screen lists them too).
    query = packet({"SQL": "SELECT IdNetPaket, IdPog, SfOsb FROM NETPAKET "
                           "WHERE Usr = '%s' AND Status = '0' ORDER BY IdNetPaket" % user})
    answer = service.GetSQL(query, "", _soapheaders=header)
    open_packages = rows(dict(sections(answer))["SQLRESULT"])
    package = next(v for k, v in open_packages[0].items() if k.upper() == "IDNETPAKET")
    say("Open package %s" % package)

    stocks = rows(service.GetStocks("", "", "", package, "N", "", _soapheaders=header))
    security = stocks[0]
    say("The package may buy %d securities; taking %s (%s)" % (
        len(stocks), security["Krt"], security["SfVp"]))

    order, mode, names, saved = enter_buy_order(
        service, header, package, security["SfVp"], "10", "12,50")
    say("Entry screen in mode %s, new order %s; sections %s" % (mode, order, ", ".join(names)))
    say("Saved order %s: %s" % (order, saved))

    service.ChangeOrderStatus("SEND", packet({"IdNetPaket": package}), _soapheaders=header)
    say("Sent package %s to headquarters" % package)

    stored = stored_order(service, header, order)
    say("Order %s now: kind %s, status %s, %s lots at %s" % (
        order, stored.get("Transakcija"), stored.get("Status"), stored.get("Lot"),
        stored.get("GlvTcj")))

    service.Logout(_soapheaders=header)
    return {"package": package, "order": order, "mode": mode,
            "sections": names, "stored": stored, "saved": saved}


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else "http://localhost:8080")
