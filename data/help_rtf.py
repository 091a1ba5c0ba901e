#!/usr/bin/env python3
"""Writes data/help.rtf, the user guide of certfill-gui, from data/help.txt.

    python3 data/help_rtf.py          (run again after every change of help.txt)

help.txt markup: "# " title, "## " section, "### " subsection, "- " bullet, "1. " numbered
item, blank lines between paragraphs, **bold** inside a line. The RTF is code page 1251 with
\\'hh escapes (Word, LibreOffice and WordPad read it) and \\uN for the few characters outside it.
"""
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent


def escape(text):
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ord(ch) < 0x80:
            out.append(ch)
        else:
            try:
                out.append("\\'%02x" % ch.encode("cp1251")[0])
            except UnicodeEncodeError:
                code = ord(ch)
                out.append("\\u%d?" % (code - 0x10000 if code > 0x7FFF else code))
    return "".join(out)


def inline(text):
    parts = re.split(r"(\*\*.+?\*\*)", text)
    out = []
    for part in parts:
        if part.startswith("**") and part.endswith("**") and len(part) > 4:
            out.append("{\\b " + escape(part[2:-2]) + "}")
        else:
            out.append(escape(part))
    return "".join(out)


def paragraphs(source):
    block = []
    for line in source.splitlines():
        if line.startswith("%"):  # a comment for the guide's editors
            continue
        starts_item = re.match(r"(- |\d+\. )", line)
        if not line.strip() or (starts_item and block):
            if block:
                yield " ".join(block)
            block = []
        if line.strip():
            block.append(line.strip())
    if block:
        yield " ".join(block)


def rtf(source):
    body = []
    for p in paragraphs(source):
        if p.startswith("# "):
            body.append("\\pard\\qc\\sb0\\sa160{\\b\\fs32 " + inline(p[2:]) + "}\\par")
        elif p.startswith("## "):
            body.append("\\pard\\sb240\\sa80{\\b\\fs26 " + inline(p[3:]) + "}\\par")
        elif p.startswith("### "):
            body.append("\\pard\\sb160\\sa60{\\b\\fs22 " + inline(p[4:]) + "}\\par")
        elif p.startswith("- "):
            body.append("\\pard\\li420\\fi-240\\sa40 \\bullet  " + inline(p[2:]) + "\\par")
        elif re.match(r"\d+\. ", p):
            number, text = p.split(" ", 1)
            body.append("\\pard\\li420\\fi-300\\sa40 " + number + " " + inline(text) + "\\par")
        else:
            body.append("\\pard\\sa100 " + inline(p) + "\\par")
    lines = []
    for paragraph in body:  # lines under 100 characters, broken after a space
        while len(paragraph) > 100:
            cut = paragraph.rfind(" ", 0, 100)
            if cut <= 0:
                break
            lines.append(paragraph[: cut + 1])
            paragraph = paragraph[cut + 1 :]
        lines.append(paragraph)
    head = (
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1"
        "{\\fonttbl{\\f0\\fswiss\\fcharset204 Tahoma;}}"
        "{\\*\\generator certfill data/help_rtf.py;}"
        "\\viewkind4\\f0\\fs20"
    )
    return head + "\n" + "\n".join(lines) + "\n}\n"


if __name__ == "__main__":
    source = (HERE / "help.txt").read_text(encoding="utf-8")
    (HERE / "help.rtf").write_bytes(rtf(source).encode("ascii"))
