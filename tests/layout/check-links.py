#!/usr/bin/env python3
"""Every relative link in README.md and docs/*.md must reach a file of the project, and every
anchor a heading (or an <a id>) of the Markdown document it names, as GitHub makes them. Links to
other sites are left alone.

    check-links.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path

# [text](target) and ![alt](target), with an optional "title"; the text may hold [brackets].
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
# [label]: target
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s+(\S+)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
HTML_ANCHOR = re.compile(r"<a\s+(?:id|name)=\"([^\"]+)\"")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def prose(path):
    """The document's lines outside fenced code blocks: number, the line as written, and the line
    with its code spans blanked out (no link lives in code)."""
    fence = None
    for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        marker = re.match(r"^\s*(```+|~~~+)", line)
        if marker:
            if fence is None:
                fence = marker.group(1)
            elif marker.group(1).startswith(fence):
                fence = None
            continue
        if fence is None:
            yield number, line, re.sub(r"`+[^`]*`+", lambda m: " " * len(m.group(0)), line)


def slug(heading):
    """The anchor GitHub gives a heading: its text (code spans and link texts kept) lower-cased,
    every character but letters, digits, '-', '_' and blanks dropped, blanks made hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"<[^>]+>", "", text).replace("`", "")
    text = re.sub(r"[^\w\- ]", "", text.strip().lower())
    return text.replace(" ", "-")


def anchors_of(path):
    found = set()
    seen = {}
    for _, line, blanked in prose(path):
        heading = HEADING.match(line)
        if heading:
            # A second heading of the same text gets -1, a third -2, ...
            base = slug(heading.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
        found.update(HTML_ANCHOR.findall(blanked))
    return found


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    documents = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    anchors = {}
    failures = []
    checked = 0
    for document in documents:
        for number, _, blanked in prose(document):
            targets = [m.group(1) for m in LINK.finditer(blanked)]
            targets += [m.group(1) for m in REFERENCE.finditer(blanked)]
            for target in targets:
                if SCHEME.match(target):
                    continue
                checked += 1
                where = f"{document.relative_to(root)}:{number}: {target}"
                path_part, _, anchor = target.partition("#")
                destination = (document.parent / path_part).resolve() if path_part else document
                if destination != root and root not in destination.parents:
                    failures.append(f"{where}: outside the project")
                elif not destination.exists():
                    failures.append(f"{where}: no such file")
                elif anchor and destination.suffix != ".md":
                    failures.append(f"{where}: an anchor into a file that is not Markdown")
                elif anchor:
                    if destination not in anchors:
                        anchors[destination] = anchors_of(destination)
                    if anchor not in anchors[destination]:
                        failures.append(f"{where}: no such heading")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"{len(failures)} dead link(s)", file=sys.stderr)
        return 1
    print(f"all {checked} relative links in README.md and docs/*.md resolve")
    return 0


if __name__ == "__main__":
    sys.exit(main())
