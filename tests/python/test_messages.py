"""Every warning text is published as a module constant equal to the lookup's text."""
import re

import _tovrik as t


def test_warning_constants_match_lookup():
    names = [n for n in dir(t) if re.fullmatch(r"ZARN_WARNING_MSG_\d{5}", n)]
    assert len(names) == 95
    for name in names:
        code = int(name[-5:])
        text = getattr(t, name)
        assert text == t.ZARNGetWarningMessage(code), name
        assert text.startswith("WARNING %05d: " % code) and text.endswith("\n")
    assert t.ZARN_WARNING_MSG_00026 == \
        "WARNING 00026: search neighborhood: radius in y-direction has been reduced\n"
    assert t.ZARNGetWarningMessage(4) == "WARNING: unknown\n"
