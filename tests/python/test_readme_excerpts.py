"""The excerpts README.md gives of the example files are those files as they stand: every block
introduced with "as in `examples/<file>`:" is pieces of that file, in its order, cut at lines
"...", so that a reader copying it gets what the file has, comments included."""
import os
import re

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def excerpts():
    text = open(os.path.join(ROOT, "README.md")).read()
    return re.findall(r"as in `(examples/[^`]+)`:\n\n```\n(.*?)```", text, flags=re.S)


def test_every_excerpt_is_its_file_as_it_stands():
    found = excerpts()
    assert found, "no excerpt of an example file"
    for name, block in found:
        content = open(os.path.join(ROOT, name)).read()
        at = 0
        for piece in re.split(r"^\.\.\.\n", block, flags=re.M):
            where = content.find(piece, at)
            assert piece.strip() and where >= 0, (name, piece[:60])
            at = where + len(piece)
