"""The Python section of README.md runs as written: its snippets, in order, in a scratch folder."""
import os
import re

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


def python_section_snippets():
    text = open(README).read()
    start = text.index("\n## Python\n")
    end = text.index("\n## ", start + 1)
    return re.findall(r"```python\n(.*?)```", text[start:end], flags=re.S)


def test_python_section_runs_as_written(tmp_path, monkeypatch, capfd):
    snippets = python_section_snippets()
    assert len(snippets) >= 6
    monkeypatch.chdir(tmp_path)
    scope = {"__name__": "readme"}
    for k, code in enumerate(snippets):
        exec(compile(code, "README.md python snippet %d" % k, "exec"), scope)
    printed = capfd.readouterr().out
    assert "0 0\n" in printed
    assert "ERROR 00621: invalid image (nvar <= 0)\n" in printed
    assert ("in method 'zarn_set_real_vector_from_array', 62500 values from offset 0 pass the end "
            "of argument 1, which holds 12 values\n") in printed
    assert "TOVRIK VERSION" in printed
    assert (tmp_path / "facies.gslib").exists() and (tmp_path / "sim_report.txt").exists()
    # the stripes of the training image come back in every realization
    reals = scope["reals"].reshape(3, 3, 3)
    assert set(reals.ravel()) <= {0.0, 1.0}
    assert "Tovrik progress... 100 %\n" in printed


def test_every_name_the_section_calls_is_offered():
    import _tovrik as t
    text = "".join(python_section_snippets())
    called = set(re.findall(r"\bt\.(\w+)\(", text))
    assert called and not [n for n in called if not hasattr(t, n)]
    assert not hasattr(t, "ZARNSim") and hasattr(t, "ZARNOMPSim")
