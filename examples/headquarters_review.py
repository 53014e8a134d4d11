#!/usr/bin/env python3
"""The order workflow end to end with zeep, against a running server (`scripts/demo`).

    python3 examples/headquarters_review.py [http://localhost:8080]

A branch clerk (ana) enters and sends a buy order (examples/branch_order_entry.py); a
headquarters user (centrala) lists the sent packages, opens the package (and so holds
it), lists its orders, accepts the buy order and releases the package; the clerk then
sees the order accepted and the package's history. Needs zeep (Debian: python3-zeep).
"""

import sys

import zeep
from lxml import etree

from branch_order_entry import packet, rows, sections, run as enter_order

HEADQUARTERS = "IZORCentrala"
BRANCH = "IZORPoslovalnica"


def login(base, interface, user, password):
    """zeep's service of `interface` and the session header of `user`'s new session. The
    headquarters' WSDL declares no header, so the header goes as a ready element."""
    service = zeep.Client("%s/wsdl/%s" % (base, interface)).service
    (session,) = rows(service.Login(user, password))
    header = etree.Element("{urn:UCookieSOAPHeader}TCookieSOAPHeader")
    etree.SubElement(header, "Cookie").text = "SID=%s\r\nUSR=%s" % (session["SID"], user)
    return service, [header]


def run(base, say=print):
    """Runs the workflow; returns what a test checks."""
    entered = enter_order(base, say=say)
    package, order = entered["package"], entered["order"]

    hq, header = login(base, HEADQUARTERS, "centrala", "Centrala1")
    say("Headquarters logged in as centrala")

    listing = hq.GetOrders(packet({"STATUSLIST": "'P'", "PAGE": "1"}), "", _soapheaders=header)
    sent = rows(dict(sections(listing["AXMLMPDPResponse"])).get("NETPAKET", ""))
    keys = [next(v for k, v in row.items() if k.upper() == "IDNETPAKET") for row in sent]
    say("Sent packages on the first page: %s" % ", ".join(keys))

    opened = hq.GetOrderAccount(packet({"IdNetPaket": package}), "", _soapheaders=header)
    say("Package %s opened in mode %s (centrala now holds it)" % (package, opened["return"]))

    listed = hq.GetOrderTransactions(packet({"IdNetPaket": package}), "", _soapheaders=header)
    orders = rows(dict(sections(listed["AXMLMPDPResponse"])).get("NETNRC", ""))
    say("Its orders: %s" % ", ".join("%s (%s, %s)" % (
        o.get("IdNetNrc"), o.get("Transakcija"), o.get("Status")) for o in orders))

    hq.ChangeTransactionStatus("ACCEPT", packet({"IdNetPaket": package, "IdNetNrc": order}),
                               _soapheaders=header)
    say("Order %s accepted" % order)
    hq.UnlockOrder(package, _soapheaders=header)
    say("Package %s released" % package)
    hq.Logout(_soapheaders=header)

    branch, header = login(base, BRANCH, "ana", "Ana2026!")
    realization = branch.GetTransactionRealization(
        packet({"IDNETNRC": order}), "", _soapheaders=header)
    (stored,) = rows(dict(sections(realization["AXMLMPDPRESPONSE"]))["NETNRC"])
    say("The clerk sees order %s in status %s" % (order, stored.get("Status")))
    revision = branch.GetRevision(package, "", _soapheaders=header)
    history = rows(dict(sections(revision["AXMLMPDPRESPONSE"])).get("REVISION", ""))
    say("Package %s history: %s" % (package, ", ".join(
        r.get("STATUSLKP", r.get("STATUS", "")) for r in history)))
    branch.Logout(_soapheaders=header)
    return {"package": package, "order": order, "sent": keys, "mode": opened["return"],
            "orders": orders, "status": stored.get("Status"), "history": history}


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else "http://localhost:8080")
