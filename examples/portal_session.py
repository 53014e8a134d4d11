#!/usr/bin/python3
"""The bank's web portal calling the portal service with zeep, against a running server
(`scripts/demo`), for one client it has authenticated.

    /usr/bin/python3 examples/portal_session.py [http://localhost:8080] [register key]

It lists the client's contracts (the demo client Ana Lesjak, register key 100201, unless
another key is given), asks the balance of the first open one today, its transactions of
the last month, its money accounts and the client's data, and records that the client
agrees to the processing of the data (consent code D). Each step prints the response
document.

Every call is PrepareResponse with one request document; the answer travels as one
character per byte of its UTF-8 text, the character that byte is in Windows-1250, with
every "&" sent as "!?~?!". `read_response` undoes both. Needs zeep (Debian:
python3-zeep).
"""

import datetime
import sys
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

import zeep

PORTAL = "IRAVOravuv"
DEMO_CLIENT = "100201"
# The five bytes Windows-1250 leaves undefined travel as the C1 controls of their value.
UNDEFINED = {0x81, 0x83, 0x88, 0x90, 0x98}


def read_response(transported):
    """The response document of a transported answer."""
    data = bytearray()
    for ch in transported:
        if ord(ch) < 0x80 or ord(ch) in UNDEFINED:
            data.append(ord(ch))
        else:
            data += ch.encode("cp1250")
    return data.decode("utf-8").replace("!?~?!", "&")


def transport_text(text):
    """A parameter's text as the portal writes it: its UTF-8 bytes as Windows-1250."""
    return "".join(chr(b) if b < 0x80 or b in UNDEFINED else bytes([b]).decode("cp1250")
                   for b in text.encode("utf-8"))


def ask(service, request, **params):
    """The parsed response of `request` with `params` (each written as a child element);
    raises RuntimeError with the message of an error document."""
    children = "".join("<%s>%s</%s>" % (name, escape(transport_text(str(value))), name)
                       for name, value in params.items())
    document = read_response(service.PrepareResponse(
        "<Request><%s>%s</%s></Request>" % (request, children, request)))
    response = ElementTree.fromstring(document)
    error = response.find("ResponseError")
    if error is not None:
        raise RuntimeError(error.findtext("ErrorMessage") or ElementTree.tostring(error))
    return document, response[0]


def session(base, register_key=DEMO_CLIENT, consent="D", out=print):
    """Runs the portal session against the server at `base`; returns what each step
    answered as a dict of step name to the response element."""
    service = zeep.Client("%s/wsdl/%s" % (base, PORTAL)).service
    answers = {}

    def step(name, request, **params):
        document, element = ask(service, request, **params)
        out("== %s\n%s\n" % (name, document))
        answers[name] = element
        return element

    contracts = step("contracts", "RequestUserDepositories", UserId=register_key,
                     DepositoryStatus="active")
    open_ones = [d.findtext("DepositoryId") for d in contracts.findall("DepositoryData")
                 if d.findtext("CSDAccountCode")]
    if not open_ones:
        out("The client has no open contract with a depository account.")
        return answers
    depository = open_ones[0]
    today = datetime.date.today()
    month_ago = today - datetime.timedelta(days=31)
    step("balance", "RequestDepositorySaldo", DepositoryId=depository,
         SaldoDate=today.isoformat())
    step("transactions", "RequestDepositoryTransactions", DepositoryId=depository,
         DateStart=month_ago.isoformat(), DateEnd=today.isoformat())
    step("money accounts", "RequestDepositoryMoneyAccounts", DepositoryId=depository)
    step("client", "RequestUserData", UserId=register_key)
    # The consent codes: D the client agrees, N the client does not.
    step("consent", "RequestChangeConsent", UserId=register_key, ConsentCode=consent)
    return answers


if __name__ == "__main__":
    session(sys.argv[1] if len(sys.argv) > 1 else "http://localhost:8080",
            sys.argv[2] if len(sys.argv) > 2 else DEMO_CLIENT)
