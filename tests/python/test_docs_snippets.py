"""The README and the pages of docs/ say what the tree does: the README's first job runs as its
shell lines say, from an empty folder with the module path they give; every Python snippet of a
page of docs/ runs, the snippets of one page one after the other in one interpreter in a scratch
folder; every name
of the module or the library they give exists (in the module, or in the C sources for what is
C-only); every excerpt of an example file is that file as it stands; and every shell command
they show is one that the tests, the scripts or CI run."""
import glob
import os
import re
import subprocess
import sys

import pytest

import _tovrik as t

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PAGES = ["README.md"] + sorted(os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, "docs", "*.md")))
# the two commands of the README, which CI runs as they stand or whose parts it runs
OWN_COMMANDS = {"bash scripts/run_example.sh", "bash scripts/run_tests.sh"}


def text(page):
    with open(os.path.join(ROOT, page)) as f:
        return f.read()


def blocks(page, kind):
    return re.findall(r"^```%s\n(.*?)^```" % kind, text(page), flags=re.S | re.M)


def test_the_pages_are_there():
    assert {"README.md", "docs/python.md", "docs/file_formats.md", "docs/performance.md",
            "docs/architecture.md", "docs/analysis.md"} <= set(PAGES)
    for page in PAGES:
        for link in re.findall(r"\]\(([^)#]+)\)", text(page)):
            if "://" not in link:
                assert os.path.exists(os.path.join(ROOT, os.path.dirname(page), link)), (page, link)


def first_job_commands():
    """The shell lines of the README that run its first job."""
    section = text("README.md").split("## A first job in Python", 1)[1].split("\n## ", 1)[0]
    found = re.findall(r"^```sh\n(.*?)^```", section, flags=re.S | re.M)
    assert found, "no shell lines for the first job"
    return [line for line in found[0].splitlines() if line.strip()]


def test_the_first_job_runs_from_an_empty_folder_as_the_readme_says(tmp_path):
    module_dir = os.path.join(ROOT, "build", "pymodule")
    if not (os.path.isdir(module_dir) and os.path.samefile(module_dir, os.path.dirname(t.__file__))):
        pytest.skip("the module under test is not the clone's build/pymodule")
    job = tmp_path / "saved.py"
    job.write_text(blocks("README.md", "python")[0])
    home = tmp_path / "home"
    home.mkdir()
    # the lines as a newcomer types them, in the clone, the job saved in the folder before its run
    script = []
    for line in first_job_commands():
        if "first_job.py" in line:
            script.append('cp "$SAVED_JOB" first_job.py')
        script.append(line)
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env.update(HOME=str(home), SAVED_JOB=str(job))
    p = subprocess.run(["bash", "-e", "-c", "\n".join(script)], cwd=ROOT, env=env, capture_output=True,
                       text=True, timeout=600)
    assert p.returncode == 0, p.stdout[-2000:] + p.stderr[-4000:]
    assert "channel proportion" in p.stdout
    folders = [d for d in home.iterdir() if d.is_dir()]
    assert len(folders) == 1 and {"first_job.py", "job.in", "ti.gslib"} <= set(os.listdir(folders[0]))


# The figures of block data and connectivity that docs/file_formats.md quotes, as its script
# prints them: the page's block of its output, line by line.
MEASURED = [line + "\n" for line in
            text("docs/file_formats.md").split("\nIt prints:\n\n```\n", 1)[1].split("```", 1)[0].splitlines()]

# What a page's snippets must print, beyond running: the outcomes their comments promise.
PRINTED = {
    "docs/python.md": ["False True\n", "ERROR 00621: invalid image (nvar <= 0)\n",
                       "62500 values from offset 0 pass the end of argument 1, which holds 12 values\n",
                       "[0.0, 0.5, 0.0]\n", "released by ZARNFreeSimInput: in method 'delete_int_array'",
                       "facies_real00000", "12 facies\n", "WARNING 00040", "[-9999999.] [0. 1.]\n",
                       "[0.5, 0.5, 0.0833, 0.25, 0.5, 0.5, 0.0833, 0.25, 0.5, 0.5, 0.1667, 0.5, 1.0] [1.0, 4.0, 5.0, 5.0]\n",
                       "1 32 32 1\n2 16 16 1\n3 8 8 1\n", "facies_ind000_lev001_real00000\n",
                       "-630 ERROR 00630: invalid point set (coordinates)\n", "0 accepted\n", "(0, [143, 43])\n",
                       "'field_by_field_real00002.gslib', 'files_real00000.gslib', 'files_real00001.gslib']\n",
                       "0 data image: simImage's data all kept", "1 data image: simImage's data lost",
                       "-555 ERROR 00555", "validation of a run's code: 0 0\n", "classes 0 0\n",
                       "block data (0, 0, 0, [150, 115])\n", "facies_min (0, 0, 0, [])\n",
                       "facies_max (0, 0, 0, [])\n", "facies_low (0, 0, 0, [143, 43])\n",
                       "two images (0, 0, 0, []) [-9999999.        0.] [-9.999999e+06  1.000000e+00]\n",
                       "['ti_index.gslib_real00000.gslib']\n", "homothety 2 [0.8, 1.5] (0, 0, 0, [])\n",
                       "homothety 2 [1.5] (0, -1701, -1701, [])\n", "simulation grid as training image (0, 0, 0) True\n",
                       "connectivity conn _TI_ (0, 0, 0, [143])\n", "connectivity other _TI_ (0, 0, 0, [143, 43, 55])\n",
                       "connectivity conn reference image (0, 0, 0, [143])\n", "True False True False\n",
                       "in method 'zarn_simInput_outputSimImageFileName_set', argument 2 of type 'char **'\n",
                       "-3062 ERROR 03062", "-2942 ERROR 02942",
                       "bounds, connectivity usage 0 (0, 0, 0, []) broken at 0 of 20 nodes\n",
                       "bounds, connectivity usage 1 (0, 0, 0, [143, 43]) broken at 5 of 20 nodes\n",
                       "probability 1 [0.7, 0.3] 0.05 (0, 0, 0, [111])", "probability 1 [0.7, 0.3] dynamic (0, 0, 0, [111])",
                       "probability 1 [0.5, 0.3] 0.05 (0, -1933, -1933, [])", "probability 2 None 0.05 (0, 0, 0, [])",
                       "probability 3 None None (0, 0, 0, [])", "post-processing, its fields left None (0, -20, -20, [])\n",
                       "post-processing (0, 0, 0, [])\n", "default post-processing 40 40 1 [6, 1.0, 0.02, 0.2] 0.0\n",
                       "default post-processing 40 40 3 [8, 1.0, 0.02, 0.2] 0.0\n",
                       "default post-processing 40 1 1 [4, 1.0, 0.02, 0.2] 0.0\n"],
    "docs/file_formats.md": ["['again.in', 'again_ti0.gslib']", "sim_again\n", "stable True\n",
                             "['sim_again', 'facies 1 DEFAULT_FORMAT', 'OUTPUT_SIM_ONE_FILE_PER_REALIZATION', "
                             "'1 again_report.txt']", "2 2\n",
                             "'3 2 1 2 2 1 10 20 0', '2', 'facies', 'poro', '0 0.100'",
                             "SCALARS facies/poro float 2", "2 1\n", "1 0.7 0.3\n", "3 label\n", "1 4 0.5\n",
                             "1 1.5 2 [-10.0, 10.0]\n"] + MEASURED,
    "docs/analysis.md": ["poro_variogram (3, 5)", "((5, 3, 1), (4.0, 3.0, 1.0), (-10.0, -1.5, -0.5))",
                         "facies_connectivityFunction", "v_indicator True True\n", "\nTrue True gamma",
                         "v_distL2 largest difference 0.0e+00\n", "v_distL1 largest difference 0.0e+00\n",
                         "v_distL2Sign largest difference 0.0e+00\n", "v_dilated nodes that differ: 0\n",
                         "v_eroded nodes that differ: 0\n", "v_moving_box_avg True True",
                         "v_GPred ((25, 20, 1), (2.0, 2.0, 1.0), (0.0, 0.0, 0.0))", "v_GPexp (99, 1, 1)",
                         "[0, 2, 1] [0 6 6]\n", "True centre difference 0.0e+00",
                         "[1.0, 1.5, 3.0, -9999999.0, 5.75, 7.0]\n",
                         "square, centre -9999999: 1\n", "square, centre 0.0: 0\n",
                         "True True missing nodes: gamma difference",
                         "[0.071429, 0.285714, 0.285714, 0.285714, 0.071429] "
                         "[0.083333, 0.166667, 0.166667, 0.166667, 0.166667, 0.166667, 0.083333] [0.2, 0.2, 0.2, 0.2, 0.2]\n",
                         "on the bound 65 kept 65 True\n", "indicator mode: every fitting node has a proportion True\n",
                         "True reduced with a hole, difference", "expanded with a gap: missing [59, 60, 61] True difference",
                         "untouched categories [3, 2, 0, 1]\n", "value index [1, 0, 2, -1, 0, -1] [2.0, 5.0, 9.0]\n",
                         "inactive points [7, 7, 7] 87\n", "ranges with missing values True\n",
                         "alternating 100.0 100.0\n"],
}
# A page that sets a result beside another library prints "difference <value>": rounding only.
LARGEST_DIFFERENCE = 1e-12


@pytest.mark.parametrize("page", [p for p in PAGES if p != "README.md"])
def test_the_snippets_of_a_page_run_in_order(page, tmp_path):
    snippets = blocks(page, "python")
    if not snippets:
        pytest.skip("no Python snippet")
    # A fresh interpreter per page: a page's snippets share what they made, and nothing else.
    code = "".join("exec(compile(%r, %r, 'exec'))\n" % (s, "%s snippet %d" % (page, k))
                   for k, s in enumerate(snippets))
    env = dict(os.environ, PYTHONPATH=os.path.dirname(t.__file__))
    p = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, env=env, capture_output=True, text=True,
                       timeout=600)
    assert p.returncode == 0, p.stdout[-2000:] + p.stderr[-4000:]
    for expected in PRINTED.get(page, []):
        assert expected in p.stdout, (page, expected)
    for difference in re.findall(r"difference (\S+)", p.stdout):
        assert abs(float(difference)) <= LARGEST_DIFFERENCE, (page, difference)


def test_every_analysis_tool_of_the_module_is_on_the_analysis_page():
    # the image-analysis tools and vector transforms: the OpenMP forms the module offers
    # beside the simulation entry points
    offered = [n for n in dir(t) if n.startswith("ZARNOMP") and "Sim" not in n]
    assert len(offered) >= 45
    page = text("docs/analysis.md")
    assert [n for n in offered if not re.search(r"`%s[`(]" % n, page)] == []


def test_every_name_a_page_gives_exists():
    files = [h for ext in ("h", "hpp", "cpp") for h in glob.glob(os.path.join(ROOT, "*", "*." + ext))]
    sources = "".join(open(h).read() for h in files + [os.path.join(ROOT, "CMakeLists.txt")])
    missing = []
    for page in PAGES:
        body = text(page)
        # a name followed by "<" is a family written with a placeholder (ZARNInit<Record>)
        names = set(re.findall(r"\bt\.(\w+)(?![<\w])", body))
        names |= set(re.findall(r"`((?:ZARN|zarn_|new_|delete_|malloc_|free_|calloc_)\w*)(?![<\w])", body))
        for name in names:
            if name.endswith("_") or hasattr(t, name):
                continue   # a prefix of a family ("malloc_"), or a name of the module
            if not re.search(r"\b%s\b" % re.escape(name), sources):
                missing.append((page, name))
    assert not missing, missing


def test_every_excerpt_is_its_file_as_it_stands():
    found = []
    for page in PAGES:
        for name, block in re.findall(r"as in `(examples/[^`]+)`:\n\n```\n(.*?)```", text(page), flags=re.S):
            found.append(name)
            content = open(os.path.join(ROOT, name)).read()
            at = 0
            for piece in re.split(r"^\.\.\.\n", block, flags=re.M):
                where = content.find(piece, at)
                assert piece.strip() and where >= 0, (page, name, piece[:60])
                at = where + len(piece)
    assert found, "no excerpt of an example file"


def normalized(line):
    line = line.replace('"', "").replace("'", "").replace("$root/", "")
    return " ".join(line.split())


def test_every_shell_command_is_one_the_tests_or_ci_run():
    corpus_files = [os.path.join(ROOT, ".ci", "run")] + glob.glob(os.path.join(ROOT, "scripts", "*.sh"))
    corpus_files += glob.glob(os.path.join(ROOT, "tests", "**", "*.py"), recursive=True)
    corpus_files += glob.glob(os.path.join(ROOT, "tests", "**", "CMakeLists.txt"), recursive=True)
    corpus = "\n".join(normalized(l) for f in corpus_files for l in open(f).read().splitlines())
    shown = 0
    # the first job's lines are run as they stand by the test above
    first_job = {normalized(line.split(" #")[0]) for line in first_job_commands()}
    for page in PAGES:
        for block in blocks(page, "sh"):
            for line in block.splitlines():
                command = normalized(line.split(" #")[0])
                if not command or command.startswith("#"):
                    continue
                shown += 1
                if command in OWN_COMMANDS or (page == "README.md" and command in first_job):
                    continue
                # a command that runs a script of the tree is run there with the arguments of
                # its own: the command up to the script must be one the tests or CI run
                words = command.split()
                script = next((k for k, w in enumerate(words) if os.path.isfile(os.path.join(ROOT, w))), None)
                if script is not None:
                    command = " ".join(words[:script + 1])
                assert command in corpus, (page, command)
    assert shown >= 2
