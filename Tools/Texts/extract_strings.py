#!/usr/bin/env python3
"""Turns the string table's listing into the table source that TextBank compiles in.

The listing is prose grouped by range, one group per line, with entries written as
    <id> "<text>"                      one text
    <id>: "<text>"                     one text
    <a> to <b> each "<text>"           the same text for every id from a to b
    <a>, <b> and <c> each "<text>"     the same text for each id named
    <id> a single line break           the text "\n"
where "\\n" stands for a line break and "\\t" for a tab. Everything else on a line (the group's
heading and remarks) is skipped. Texts whose wording is ours to choose are added from
FREE_TEXTS.

    extract_strings.py LISTING OUT.inc

Writes one `{id, "text"},` line per text in ascending id order and prints the count.
"""
import re
import sys

# Ids the listing leaves without a wording of their own, and the few it does not list.
FREE_TEXTS = {
    2001: "Hello %0, welcome to the squadron.",
    # A join the server hangs up on is told apart from the session layer's other failures.
    1045: "DPLAY error: The server closed the connection while joining.",
    # What the player can act on: the server's reason for a refused join, a port taken by
    # another program, a password file that cannot be used.
    1046: "DPLAY error: A pilot of that name is already in the game. Join under another name (NAME:).",
    1047: "DPLAY error: The server refused the join.",
    1048: "DPLAY error: The game's port 28450 is in use by another program (an earlier server still running?). Choose another port with +NETP.",
    1049: "DPLAY error: The port given with +NETP is in use by another program (an earlier server still running?). Choose another port.",
    1050: "DPLAY error: The password file given with +NETPASSFILE cannot be read or holds no password.",
    1051: "DPLAY error: Other users may read or change the password file given with +NETPASSFILE. Make it yours alone (chmod 600).",
}

# Texts whose listed wording misleads the player, with the wording that says what happens: the
# flight's quit question only leaves the flight for the main menu, it does not end the program.
CORRECTED_TEXTS = {
    200: "Leave Flight",
    201: "Leave the flight and return to the main menu?",
}

ENTRY = re.compile(
    r'(?P<range>(?<![\w.-])(?P<lo>\d+) to (?P<hi>\d+) each "(?P<rtext>[^"]*)")'
    r'|(?P<list>(?<![\w.-])(?P<ids>\d+(?:, \d+)* and \d+) each "(?P<ltext>[^"]*)")'
    r'|(?P<brk>(?<![\w.-])(?P<bid>\d+) a single line break)'
    r'|(?P<one>(?<![\w.-])(?P<id>\d+):? "(?P<text>[^"]*)")'
)


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            nxt = text[i + 1 : i + 2]
            if nxt == "n":
                out.append("\n")
            elif nxt == "t":
                out.append("\t")
            else:
                raise ValueError("unknown escape in %r" % text)
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def c_literal(text):
    out = []
    for c in text:
        if c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif c in '\\"':
            out.append("\\" + c)
        elif " " <= c <= "~":
            out.append(c)
        else:
            raise ValueError("text is not plain ASCII: %r" % text)
    return '"' + "".join(out) + '"'


def extract(listing):
    table = {}

    def put(ident, text):
        ident = int(ident)
        if ident in table:
            raise ValueError("id %d given twice" % ident)
        if not 0 < ident < 65536:
            raise ValueError("id %d out of range" % ident)
        table[ident] = text

    for line in listing.splitlines():
        for m in ENTRY.finditer(line):
            if m.group("range"):
                text = unescape(m.group("rtext"))
                for ident in range(int(m.group("lo")), int(m.group("hi")) + 1):
                    put(ident, text)
            elif m.group("list"):
                text = unescape(m.group("ltext"))
                for ident in re.findall(r"\d+", m.group("ids")):
                    put(ident, text)
            elif m.group("brk"):
                put(m.group("bid"), "\n")
            else:
                put(m.group("id"), unescape(m.group("text")))
    for ident, text in FREE_TEXTS.items():
        put(ident, text)
    for ident, text in CORRECTED_TEXTS.items():
        table[ident] = text
    return table


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="ascii") as f:
        table = extract(f.read())
    with open(argv[2], "w", encoding="ascii", newline="\n") as f:
        f.write("// The shown texts by id. Made by Tools/Texts/extract_strings.py from the table's\n")
        f.write("// listing; every text stands exactly as listed, odd spellings included, except the\n")
        f.write("// few it corrects where the listed wording misleads the player.\n")
        for ident in sorted(table):
            f.write("{%d, %s},\n" % (ident, c_literal(table[ident])))
    print(len(table))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
