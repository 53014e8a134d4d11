#!/usr/bin/python3
"""The order workflow end to end with zeep, against a running server (`scripts/demo`).

    python3 examples/headquarters_review.py [http://localhost:8080]

A branch clerk (ana) opens a package for a person of the bank's client register who has
no contract yet, so the package opens the client's trading account. She adds a money
account, an authorised person, a buy order, a second buy order too large to be covered
and a pledge, and sends the package. At headquarters centrala lists the sent packages and
opens this one, which holds it for her; a second reviewer, zaledje, may only browse it.
centrala opens each order, accepts the account opening (the contract is created and the
package's money account and authorised person pass to it), accepts the buy order,
refuses the other one, confirms the pledge, prints the contract and releases the
package. The clerk then sees the decisions, the contract with the pledge registered on
it, and the package's history.

Each run takes a new client from the register, so the script runs again and again
against the same server. It prints one line a step. Needs zeep (Debian: python3-zeep).
"""

import datetime
import sys

import zeep
from lxml import etree

from branch_order_entry import enter_buy_order, packet, rows, sections, stored_order

HEADQUARTERS = "IZORCentrala"
BRANCH = "IZORPoslovalnica"

# A person of the register (natural, still current) whom no contract names yet.
NEW_CLIENT_SQL = (
    "SELECT MIN(K.KOMITENT_ID) AS KRTBNK FROM KOMITENT K "
    "WHERE K.VR_KOM_ISKOM = '2' AND K.KOM_STAT = '1' AND NOT EXISTS ("
    "SELECT 1 FROM OSB O JOIN POG P ON P.SfOsb = O.SfOsb "
    "WHERE O.KrtBnk = CAST(K.KOMITENT_ID AS VARCHAR(20)))")
REFUSAL_NOTE = "Ni kritja na računu"
# The registered third rights of a contract.
# The correspondence address the clerk enters on the account opening.
ADDRESS = "Trubarjeva cesta 7\r\n1000 Ljubljana"

CONTRACT_RIGHTS_SQL = "SELECT IDPT FROM PT WHERE IDPOG = %d ORDER BY IDPT"


def login(base, interface, user, password):
    """zeep's service of `interface` and the session header of `user`'s new session. The
    headquarters' WSDL declares no header, so the header goes as a ready element."""
    service = zeep.Client("%s/wsdl/%s" % (base, interface)).service
    (session,) = rows(service.Login(user, password))
    header = etree.Element("{urn:UCookieSOAPHeader}TCookieSOAPHeader")
    etree.SubElement(header, "Cookie").text = "SID=%s\r\nUSR=%s" % (session["SID"], user)
    return service, [header]


def packets(response):
    """The named packets of a multi-packet response as a dict."""
    return dict(sections(response))


def row(packet_text):
    """The first row of a data packet; {} for an empty one."""
    found = rows(packet_text)
    return found[0] if found else {}


def field(record, name):
    """A field of a row whatever the case its packet spells it in."""
    return next((v for k, v in record.items() if k.upper() == name.upper()), None)


def open_account_package(branch, header, say):
    """The clerk's new package for a client without contract, with the package's money
    account, the client's consent and the account opening. Returns what later steps use."""
    query = packet({"SQL": NEW_CLIENT_SQL})
    register_key = field(row(packets(branch.GetSQL(query, "", _soapheaders=header))["SQLRESULT"]),
                         "KRTBNK")
    screen = branch.GetOrderAccount(packet({"KrtBnk": register_key}), "", _soapheaders=header)
    found = packets(screen["AXMLMPDPRESPONSE"])
    response, person = row(found["RESPONSE"]), row(found["OSB"])
    package, client = response["IdNetPaket"], response["SfOsb"]
    say("New package %s in mode %s for register entry %s, %s %s (client %s); contract %s: "
        "a new one" % (package, screen["return"], register_key, person.get("Nzv"),
                       person.get("Ime"), client, response["IdPog"]))

    form = branch.GetOrderRcn(packet({"IdPog": "-1", "IdNetPaket": package, "SfOsb": client}),
                              "", _soapheaders=header)
    bank = row(packets(form["AXMLMPDPRESPONSE"])["OSBBNK"])
    account = branch.SaveOrderRcn(
        packet({"IdNetRcn": "", "IdNetPaket": package,
                "Rcn": "SI5605100%010d" % int(register_key), "SfOsbBnk": bank["SfOsb"],
                "Mdl": "", "Skl": "", "RcnPoo": "N"}),
        _soapheaders=header)
    say("Package money account %s at %s added" % (account, bank["Nzv"].strip()))

    # The package screen's save: a trading contract on the home market, the client's
    # consent, category, risk appetite and credit-rating group (from the screen's lists)
    # and the money account just added.
    category = next(r for r in rows(found["SIFPROF"]) if r["SIF"] == "N")
    appetite = next(r for r in rows(found["SIFPRIM"]) if r["SIF"] == "S")
    group = row(found["BNT"])
    branch.ChangeOrderStatus(
        "SAVE", packet({"IdNetPaket": package, "SfOsb": client, "IdPog": "-1", "SfDjv": "N",
                        "PogDMC": "D", "PogTT": "N", "IdNetRcn": account, "SfSgs": "D",
                        "SfPro": category["SIF"], "SfPri": appetite["SIF"],
                        "SfBnt": group["SfBnt"]}),
        _soapheaders=header)
    say("Package saved: trading on the home market; %s, %s, group %s" % (
        category["NZV"], appetite["NZV"].lower(), group["Nzv"]))
    listed = branch.GetOrderTransactions(packet({"IdNetPaket": package}), "",
                                         _soapheaders=header)
    orders = rows(packets(listed["AXMLMPDPResponse"])["NETNRC"])
    opening = next(o["IdNetNrc"] for o in orders if o["Transakcija"] == "O")
    say("Its orders screen (mode %s) added the account opening %s" % (listed["return"], opening))
    # The client's correspondence address, two lines, goes with the account opening; the
    # contract it creates keeps the lines.
    branch.SaveTransaction(packet({"IdNetNrc": opening, "TRANSAKCIJA": "O", "SF": "SAVE",
                                   "TxtNsl": ADDRESS}), _soapheaders=header)
    say("Account opening %s saved with the address %s" % (opening, ADDRESS.replace("\r\n", " / ")))
    return {"register_key": register_key, "package": package, "client": client,
            "account": account, "opening": opening, "entry_mode": screen["return"],
            "orders_mode": listed["return"]}


def add_authorised_person(branch, header, entered, say):
    """Imports the first other person of a register search and authorises them on the
    package."""
    found = rows(branch.GetClients("", "", "Zupan", "", "", "", "1", "0",
                                   _soapheaders=header)["return"])
    chosen = next(r for r in found if r["KRTBNK"] != entered["register_key"])
    form = branch.GetOrderPoo(
        packet({"IdPog": "-1", "IdNetPaket": entered["package"], "SfOsb": entered["client"],
                "KrtBnk": chosen["KRTBNK"], "SfSpo": "P"}), "", _soapheaders=header)
    person = rows(packets(form["AXMLMPDPRESPONSE"])["NETPOO"])[-1]
    say("Authorised person %s (%s, full authority) added" % (chosen["NZV"], person["SfOsb"]))
    return person["SfOsb"]


def add_pledge(branch, header, package, client, security, say):
    """A pledge of ten lots of `security` (a stocks row) in favour of a creditor bank."""
    def form(command, entry, **fields):
        fields.update({"IdNetPaket": package, "IdPog": "-1", "SfOSb": client, "SF": command,
                       "IDNETPT": entry})
        return packets(branch.GetThirdRight(packet(fields), "", _soapheaders=header))

    new = form("NEW", "")
    entry = row(new["IDNETPT"])["IDNETPT"]
    depository = row(new["Depo"])["IdPog"]
    today = datetime.date.today()
    # Kind 1 is the pledge of financial instruments, "Z" its entitlement (a pledge right);
    # the depository, member and legal basis are the first the form offers.
    form("SAVE_PRINT", entry, SFPT="1", Depo=depository, KDD=row(new["KDD"])["IDPOG"],
         Storitev="", PravniTemelj=row(new["PravTemelj"])["SFPRTEM"], Upravicenci="Z",
         Opomba="Kreditna pogodba %d/7" % today.year, Dospelost="ne",
         DateFrom=today.strftime("%d.%m.%Y"),
         DateTo=today.replace(year=today.year + 2, day=1).strftime("%d.%m.%Y"), Cena="",
         Vrednost="5.000", Glavnica="4.000", Obresti="4,5")
    form("DODAJ_VP", entry, SFVP=security["SfVp"], Depo=depository, Lot="10", SFVP_LIST="1")
    creditors = form("DODAJ_UPR", entry, RCN="SI56 0201 0001 2345 678", NZV="Banka Koper d.d.",
                     NSL="Pristaniška ulica 14", MTS="Koper", DELEZ="100")
    say("Pledge %s entered: 10 lots of %s pledged to %s" % (
        entry, security["Krt"], ", ".join(r["NZV"] for r in rows(creditors["UPR_list"]))))
    return entry


def enter_package(base, say):
    """The branch's part: the package entered and sent."""
    branch, header = login(base, BRANCH, "ana", "Ana2026!")
    say("Branch clerk ana logged in")
    entered = open_account_package(branch, header, say)
    package, client, account = entered["package"], entered["client"], entered["account"]
    entered["person"] = add_authorised_person(branch, header, entered, say)

    stocks = rows(branch.GetStocks("", "", "", package, "N", "", _soapheaders=header))
    security = stocks[0]
    entered["buy"], _, _, _ = enter_buy_order(
        branch, header, package, security["SfVp"], "10", "12,50", account)
    say("Buy order %s: 10 lots of %s at 12,50" % (entered["buy"], security["Krt"]))
    entered["large"], _, _, _ = enter_buy_order(
        branch, header, package, security["SfVp"], "5000", "12,50", account)
    say("Buy order %s: 5000 lots of %s at 12,50" % (entered["large"], security["Krt"]))
    entered["pledge"] = add_pledge(branch, header, package, client, security, say)
    entered["pledged"] = security["SfVp"]

    branch.ChangeOrderStatus("SEND", packet({"IdNetPaket": package}), _soapheaders=header)
    say("Package %s sent to headquarters" % package)
    branch.Logout(_soapheaders=header)
    return entered


def review(base, entered, say):
    """Headquarters' part: the package held, each order decided, printed and released."""
    package = entered["package"]
    hq, header = login(base, HEADQUARTERS, "centrala", "Centrala1")
    seen = {}

    listing = hq.GetOrders(packet({"STATUSLIST": "'P'", "KRTBNK": entered["register_key"],
                                   "PAGE": "1"}), "", _soapheaders=header)
    seen["sent"] = [field(r, "IdNetPaket")
                    for r in rows(packets(listing["AXMLMPDPResponse"]).get("NETPAKET", ""))]
    say("centrala: sent packages of register entry %s: %s" % (
        entered["register_key"], ", ".join(seen["sent"])))

    opened = hq.GetOrderAccount(packet({"IdNetPaket": package}), "", _soapheaders=header)
    seen["mode"] = opened["return"]
    say("centrala opens package %s in mode %s and so holds it" % (package, seen["mode"]))
    other, other_header = login(base, HEADQUARTERS, "zaledje", "Zaledje1")
    seen["other_mode"] = other.GetOrderAccount(packet({"IdNetPaket": package}), "",
                                               _soapheaders=other_header)["return"]
    say("zaledje opens package %s in mode %s" % (package, seen["other_mode"]))
    other.Logout(_soapheaders=other_header)

    listed = packets(hq.GetOrderTransactions(packet({"IdNetPaket": package}), "",
                                             _soapheaders=header)["AXMLMPDPResponse"])
    seen["orders"] = rows(listed["NETNRC"])
    say("Its orders: %s; its pledge %s" % (", ".join(
        "%s (%s, %s)" % (o["IdNetNrc"], o["Transakcija"], o["Status"]) for o in seen["orders"]),
        ", ".join(p["IDNETPT"] for p in rows(listed["NETPT"]))))

    def open_order(order):
        screen = hq.GetTransaction(packet({"IdNetPaket": "", "IdNetNrc": order, "Transakcija": "",
                                           "SfOsb": "", "KrtBnk": "", "SfRcn": ""}), "",
                                   _soapheaders=header)
        return screen["return"], packets(screen["AXMLMPDPResponse"])

    def decide(status, **fields):
        fields["IdNetPaket"] = package
        hq.ChangeTransactionStatus(status, packet(fields), _soapheaders=header)

    opening = entered["opening"]
    seen["opening_mode"], screen = open_order(opening)
    group = row(screen["RESPONSE"])["SfBnt"]
    say("Account opening %s opened in mode %s; credit-rating group %s offered" % (
        opening, seen["opening_mode"], group))
    depository_account = "K-%s" % entered["register_key"]
    decide("ACCEPT", IdNetNrc=opening, PogKrtKDD=depository_account, SfBnt=group)
    seen["opened_mode"], screen = open_order(opening)
    seen["contract"], seen["opened_account"] = row(screen["POG"]), row(screen["RCN"])
    say("Account opening accepted: contract %s (%s, depository account %s) of client %s, "
        "money account %s" % (seen["contract"].get("IdPog"), seen["contract"].get("Krt"),
                              seen["contract"].get("KrtKDD"), seen["contract"].get("SfOsb"),
                              seen["opened_account"].get("SfRcn")))

    seen["buy_mode"], _ = open_order(entered["buy"])
    decide("ACCEPT", IdNetNrc=entered["buy"])
    say("Buy order %s opened in mode %s and accepted" % (entered["buy"], seen["buy_mode"]))
    mode, _ = open_order(entered["large"])
    decide("REFUSE", IdNetNrc=entered["large"], OpombaC=REFUSAL_NOTE)
    say("Buy order %s opened in mode %s and refused: %s" % (entered["large"], mode, REFUSAL_NOTE))

    decide("ACCEPT", IdNetPT=entered["pledge"])
    pledge = hq.GetTransactionRealization(packet({"IDNETNRC": "", "IDNETPT": entered["pledge"]}),
                                          "", _soapheaders=header)
    seen["pledge"] = row(packets(pledge["AXMLMPDPRESPONSE"])["NETPT"])
    say("Pledge %s confirmed: status %s" % (entered["pledge"], seen["pledge"].get("STATUS")))

    printout = hq.GetPrintdata(packet({"PRINT": "POGODBA", "IDNETNRC": "", "IdNetPaket": package}),
                               _soapheaders=header)
    seen["print"] = packets(printout)
    say("Contract printout: sections %s" % ", ".join(name for name, _ in sections(printout)))

    hq.UnlockOrder(package, _soapheaders=header)
    say("Package %s released" % package)
    hq.Logout(_soapheaders=header)
    return seen


def pledge_on_contract(branch, header, entered, contract):
    """The registered rights of the contract, each its detail with its "securities"
    (GetThirdRight "PT" and "PT_VP"), and the pledge's entry as the form shows it."""
    def form(command, entry="", **fields):
        fields.update({"IdNetPaket": entered["package"], "IdPog": contract,
                       "SfOSb": entered["client"], "SF": command, "IDNETPT": entry})
        return packets(branch.GetThirdRight(packet(fields), "", _soapheaders=header))

    query = packet({"SQL": CONTRACT_RIGHTS_SQL % int(contract)})
    found = rows(packets(branch.GetSQL(query, "", _soapheaders=header))["SQLRESULT"])
    rights = []
    for key in (field(r, "IDPT") for r in found):
        right = row(form("PT", IDPT=key)["THIRDRIGHTDETAIL"])
        right["securities"] = rows(form("PT_VP", IDPT=key)["PTVP_list"])
        rights.append(right)
    entry = row(form("", entered["pledge"])["THIRDRIGHTDETAIL"])
    return rights, entry


def clerk_sees(base, entered, contract, say):
    """The branch's view of the decided package."""
    branch, header = login(base, BRANCH, "ana", "Ana2026!")
    package, seen = entered["package"], {}
    seen["stored"] = {order: stored_order(branch, header, order)
                      for order in (entered["opening"], entered["buy"], entered["large"])}
    say("The clerk sees her orders: %s" % ", ".join(
        "%s %s%s" % (order, stored.get("Status"),
                     " (%s)" % stored["OpombaC"] if stored.get("OpombaC") else "")
        for order, stored in seen["stored"].items()))
    listed = packets(branch.GetOrderTransactions(packet({"IdNetPaket": package}), "",
                                                 _soapheaders=header)["AXMLMPDPResponse"])
    seen["pledges"] = rows(listed["NETPT"])
    say("and her pledges: %s" % ", ".join(
        "%s %s" % (p["IDNETPT"], p["STATUS"]) for p in seen["pledges"]))

    fields = {"IdPog": contract, "IdNetPaket": package, "SfOsb": entered["client"]}
    accounts = branch.GetOrderRcn(packet(fields), "", _soapheaders=header)
    seen["accounts"] = rows(packets(accounts["AXMLMPDPRESPONSE"])["NETRCN"])
    fields.update({"KrtBnk": "", "SfSpo": ""})
    persons = branch.GetOrderPoo(packet(fields), "", _soapheaders=header)
    seen["persons"] = rows(packets(persons["AXMLMPDPRESPONSE"])["POO"])
    say("Contract %s: money account %s, authorised persons %s" % (
        contract, ", ".join(a.get("SfRcn") or "" for a in seen["accounts"]),
        ", ".join(p["SfOsb"] for p in seen["persons"])))

    seen["rights"], seen["pledge_entry"] = pledge_on_contract(branch, header, entered, contract)
    say("Contract %s now holds pledge %s as %s; the entry names contract %s" % (
        contract, entered["pledge"], ", ".join(
            "registered right %s (%s)" % (right["IDPT"], ", ".join(
                "%s lots of %s" % (vp["Lot"], vp["SFVPLkp"]) for vp in right["securities"]))
            for right in seen["rights"]) or "no registered right",
        seen["pledge_entry"].get("IDPOG")))

    revision = branch.GetRevision(package, "", _soapheaders=header)
    seen["history"] = rows(packets(revision["AXMLMPDPRESPONSE"]).get("REVISION", ""))
    # Every save is a line of the history; consecutive saves in one status count once.
    steps = []
    for line in seen["history"]:
        step = "%s (%s)" % (line["STATUSLKP"], line["ACT.USRLKP"])
        if not steps or steps[-1] != step:
            steps.append(step)
    say("Package %s history: %s" % (package, ", ".join(steps)))
    branch.Logout(_soapheaders=header)
    return seen


def run(base, say=print):
    """Runs the workflow; returns what a test checks."""
    entered = enter_package(base, say)
    reviewed = review(base, entered, say)
    seen = clerk_sees(base, entered, reviewed["contract"].get("IdPog"), say)
    return {"entered": entered, "reviewed": reviewed, "seen": seen}


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else "http://localhost:8080")
