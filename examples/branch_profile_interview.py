#!/usr/bin/python3
"""A branch clerk's investor-profile interview with zeep, against a running server
(`scripts/demo`), and the print data of a contract.

    /usr/bin/python3 examples/branch_profile_interview.py [http://localhost:8080]

It logs in as the demo clerk ana, takes the first client of the bank's register who has
never filled the questionnaire, opens the empty questionnaire form (which takes the client
over from the register), fills it in as the client answers and saves it, reads the
evaluated profile in its three forms, asks whether a share suits this client and a client
of the demo whose profile is conservative, and gathers the data of a printed contract.
Each step prints what came back. Needs zeep (Debian: python3-zeep).
"""

import sys

import zeep

from branch_order_entry import BRANCH, packet, rows, sections

# The client's answers: the first question "DA" (answer what you like), then the last
# option of every closed question, and a goal for the open one.
GOAL = "Dolgoročna rast premoženja"


def questionnaire(questions, options):
    """The filled questionnaire text the branch client sends, from the form's questions
    (PROFIL_VPR) and answer options (PROFIL_ODG). Returns the text and the options chosen."""
    by_question = {}
    for option in options:
        by_question.setdefault(option.get("ID_VPRASANJA"), []).append(option)
    text = "<Vprasalnik>\n"
    chosen = []
    for question in questions:
        number = question["ID_VPRASANJA"]
        if number == "0":  # a group's heading
            continue
        text += "<Vprasanje><ID>%s_%s</ID><Text>%s</Text>" % (
            question["ID_GRUPE"], number, question["NAZIV"])
        if question.get("ODPRTO_VPR") == "D":
            text += "<ODGOVOR><Tip>Text</Tip><ID>0</ID><Text>%s</Text><Checked></Checked>" \
                    "</ODGOVOR>" % GOAL
        else:
            answers = [o for o in by_question.get(number, []) if o.get("ID_ODGOVOR")]
            pick = next((o for o in answers if o.get("NAZIV") == "DA"), answers[-1])
            chosen.append(pick["NAZIV"])
            for option in answers:
                text += "<ODGOVOR><Tip>Radio</Tip><ID>%s</ID><Text>%s</Text><Checked>%s" \
                        "</Checked></ODGOVOR>" % (option["ID_ODGOVOR"], option["NAZIV"],
                                                  "Checked" if option is pick else "")
        text += "</Vprasanje>\n"
    return text + "</Vprasalnik>", chosen


def form(service, header, operation, register_key):
    """One of the profile screens for the client `register_key`: its sections as a dict of
    name to rows, in order."""
    answer = service[operation](packet({"KrtBnk": register_key}), "", _soapheaders=header)
    return {name: rows(text) for name, text in sections(answer)}


def run(base, user="ana", password="Ana2026!", say=print):
    """Runs the interview and the print; returns what a test checks."""
    service = zeep.Client("%s/wsdl/%s" % (base, BRANCH)).service
    (session,) = rows(service.Login(user, password))
    header = {"TCookieSOAPHeader": {"Cookie": "SID=%s\r\nUSR=%s" % (session["SID"], user)}}
    say("Logged in as %s" % user)

    # The register's clients page by page, until one who has never answered: the form
    # then holds the empty answer template, which lists each question's order.
    page, pages, empty = 1, 1, None
    while empty is None and page <= pages:
        found = service.GetClients("", "", "Novak", "", "", "", str(page), "0",
                                   _soapheaders=header)
        pages = int(found["APages"] or 0)
        for client in rows(found["return"]):
            opened = form(service, header, "GetProfil", client["KRTBNK"])
            if opened["PROFIL_ODG"] and "ZAP_STEVILKA" in opened["PROFIL_ODG"][0]:
                register_key, empty = client["KRTBNK"], opened
                break
        page += 1
    if empty is None:
        raise RuntimeError("every register client named Novak has a questionnaire")
    (person,) = empty["OSB"]
    questions = [q for q in empty["PROFIL_VPR"] if q["ID_VPRASANJA"] != "0"]
    say("Questionnaire for %s %s (register %s, client %s): %d questions in %d groups" % (
        person.get("Ime", ""), person.get("Nzv", ""), register_key, person["SfOsb"],
        len(questions), len(empty["PROFIL_VPR"]) - len(questions)))

    text, chosen = questionnaire(empty["PROFIL_VPR"], empty["PROFIL_ODG"])
    service.SaveProfil(register_key, text, _soapheaders=header)
    say("Saved the answers %s and the goal '%s'" % (", ".join(chosen), GOAL))

    answered = form(service, header, "GetProfil", register_key)
    marked = [o["NAZIV"] for o in answered["PROFIL_ODG"] if o.get("Checked") == "Checked"]
    say("The form now marks %s" % ", ".join(marked))

    (general,) = form(service, header, "GetProfilCalc2Splosno", register_key)[
        "PROFIL_CALC2Splosno"]
    summary = form(service, header, "GetProfilCalc", register_key)["PROFIL_CALC"]
    groups = form(service, header, "GetProfilCalc2UstrezneSkupine", register_key)[
        "PROFIL_CALC2UstrezneSkupine"]
    say("Profile: %s, %s points; suitable groups: %s" % (
        general["RAZRED"], general["TOCKE"], ", ".join(g["NAZIV"] for g in groups)))

    # A share of the demo, and a demo client whose questionnaire placed them conservatively.
    query = "SELECT SfVP, Krt FROM SFVP WHERE SfFin = 'D' ORDER BY SfVP"
    share = rows(dict(sections(service.GetSQL(packet({"SQL": query}), "",
                                              _soapheaders=header)))["SQLRESULT"])[0]
    share = {k.upper(): v for k, v in share.items()}
    query = ("SELECT O.SfOsb, O.Ime, O.Nzv FROM OSB O, OSB_VPRASALNIK V, PROFILI_RAZREDI R "
             "WHERE V.ID_VPRASALNIK = O.ID_VPRASALNIK AND R.ID_RAZREDA = V.ID_RAZREDA "
             "AND R.NAZIV = 'Konzervativen' ORDER BY O.SfOsb")
    careful = {k.upper(): v for k, v in rows(dict(sections(service.GetSQL(
        packet({"SQL": query}), "", _soapheaders=header)))["SQLRESULT"])[0].items()}
    suits = service.GetUstreznost(int(person["SfOsb"]), int(share["SFVP"]),
                                  _soapheaders=header)
    suits_careful = service.GetUstreznost(int(careful["SFOSB"]), int(share["SFVP"]),
                                          _soapheaders=header)
    say("Does %s suit the client? %s. The conservative client %s %s? %s" % (
        share["KRT"], "yes" if suits else "no", careful["IME"], careful["NZV"],
        "yes" if suits_careful else "no"))

    # The data of a printed contract: one of the clerk's packages.
    query = "SELECT IdNetPaket FROM NETPAKET WHERE Usr = '%s' ORDER BY IdNetPaket" % user
    package = list(rows(dict(sections(service.GetSQL(
        packet({"SQL": query}), "", _soapheaders=header)))["SQLRESULT"])[0].values())[0]
    printed = service.GetPrintdata(
        packet({"PRINT": "POGODBA", "IDNETNRC": "", "IdNetPaket": package, "IdNetPT": "",
                "KrtBnk": ""}), _soapheaders=header)
    contract = dict(sections(printed))
    (holder,) = rows(contract["OSB"])
    say("Contract of package %s prints %s; client %s %s" % (
        package, ", ".join(contract), holder.get("Ime", ""), holder.get("Nzv", "")))

    service.Logout(_soapheaders=header)
    return {"register_key": register_key, "client": person["SfOsb"], "chosen": chosen,
            "marked": marked, "general": general, "summary": summary, "groups": groups,
            "suits": suits, "suits_careful": suits_careful, "package": package,
            "printed": list(contract)}


if __name__ == "__main__":
    run(sys.argv[1] if len(sys.argv) > 1 else "http://localhost:8080")
