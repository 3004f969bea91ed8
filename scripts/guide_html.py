#!/usr/bin/env python3
"""Writes the player's guide as one HTML page that opens without the source: the first
Markdown file in full, then the other files it names as sections of the same page, so that its
links to them (`controls.md`, `settings.md#hotkeys-keys`) lead to a place on the page. A link
to a file that is not on the page becomes its text with the file's name in the source.

    guide_html.py OUT.html TITLE FIRST.md [MORE.md ...]

Only what the documents use is understood: headings, paragraphs, lists (`-` and `1.`, with
indented continuation lines), tables, fenced code, `code`, **bold** and [links](target). The
page depends on the files alone, so the same documents give the same bytes."""
import html
import re
import sys
from pathlib import Path

STYLE = """body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em;
       line-height: 1.45; }
code, pre { font-family: monospace; background: #f2f2f2; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.5em; vertical-align: top; text-align: left; }
th { background: #e8e8e8; }
section.page { border-top: 3px solid #999; margin-top: 3em; }"""


def slug(text):
    """The anchor of a heading as the documents' links write it (GitHub's rule)."""
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


class Page:
    """The documents on the page: anchors are `page-NAME` for a document's top, `NAME--SLUG`
    for a heading in it, and plain `SLUG` in the first one (whose top is `top`)."""

    def __init__(self, names):
        self.first = names[0]
        self.names = set(names)

    def anchor(self, name, heading=""):
        if name == self.first:
            return heading or "top"
        return f"{Path(name).stem}--{heading}" if heading else f"page-{Path(name).stem}"

    def link(self, current, target, text):
        if re.match(r"[a-z]+://", target):
            return f'<a href="{html.escape(target)}">{text}</a>'
        file, _, heading = target.partition("#")
        file = file or current
        if file in self.names:
            return f'<a href="#{self.anchor(file, heading)}">{text}</a>'
        if text == html.escape(file):
            return f"docs/{text} in the project's source"
        return f"{text} (docs/{html.escape(file)} in the project's source)"


def inline(text, page, current):
    """One line's text as HTML: code spans first, so nothing inside them is read as markup."""
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) >= 2:
            out.append(f"<code>{html.escape(part[1:-1])}</code>")
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", part)
        out.append(part)
    joined = "".join(out)
    return re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)",
                  lambda m: page.link(current, html.unescape(m.group(2)), m.group(1)), joined)


def table_cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def render(name, text, page):
    lines = text.splitlines()
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("```"):
            i += 1
            body = []
            while i < len(lines) and not lines[i].startswith("```"):
                body.append(lines[i])
                i += 1
            i += 1
            out.append("<pre>" + html.escape("\n".join(body)) + "</pre>")
        elif m := re.match(r"(#{1,6}) (.*)", line):
            level = len(m.group(1))
            content = inline(m.group(2), page, name)
            anchor = page.anchor(name) if level == 1 else page.anchor(name, slug(m.group(2)))
            out.append(f'<h{level} id="{anchor}">{content}</h{level}>')
            i += 1
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(table_cells(lines[i]))
                i += 1
            head, body = rows[0], [r for r in rows[1:] if not all(set(c) <= set("-: ") for c in r)]
            cells = "".join(f"<th>{inline(c, page, name)}</th>" for c in head)
            table = [f"<table><tr>{cells}</tr>"]
            for row in body:
                table.append("<tr>" + "".join(f"<td>{inline(c, page, name)}</td>" for c in row)
                             + "</tr>")
            out.append("\n".join(table) + "</table>")
        elif re.match(r"(- |\d+\. )", line):
            tag = "ul" if line.startswith("- ") else "ol"
            items = []
            while i < len(lines) and (re.match(r"(- |\d+\. )", lines[i]) or
                                      (items and lines[i].startswith("  ") and lines[i].strip())):
                if re.match(r"(- |\d+\. )", lines[i]):
                    items.append(re.sub(r"^(- |\d+\. )", "", lines[i]))
                else:
                    items[-1] += " " + lines[i].strip()
                i += 1
            body = "".join(f"<li>{inline(item, page, name)}</li>" for item in items)
            out.append(f"<{tag}>{body}</{tag}>")
        else:
            para = []
            while i < len(lines) and lines[i].strip() and not re.match(
                    r"(#{1,6} |```|\||- |\d+\. )", lines[i]):
                para.append(lines[i].strip())
                i += 1
            out.append("<p>" + inline(" ".join(para), page, name) + "</p>")
    return "\n".join(out)


def main():
    target, title, files = Path(sys.argv[1]), sys.argv[2], [Path(f) for f in sys.argv[3:]]
    page = Page([f.name for f in files])
    sections = []
    contents = []
    for number, file in enumerate(files):
        text = file.read_text(encoding="utf-8")
        body = render(file.name, text, page)
        sections.append(body if number == 0 else f'<section class="page">\n{body}\n</section>')
        title_line = next((line[2:] for line in text.splitlines() if line.startswith("# ")),
                          file.stem)
        contents.append(f'<a href="#{page.anchor(file.name)}">{inline(title_line, page, file.name)}'
                        "</a>")
    sections.insert(0, "<nav><p>On this page: " + " · ".join(contents) + "</p></nav>")
    target.write_text(f"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>{html.escape(title)}</title>
<style>
{STYLE}
</style></head><body>
{chr(10).join(sections)}
</body></html>
""", encoding="utf-8", newline="\n")


if __name__ == "__main__":
    main()
