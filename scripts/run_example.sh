#!/usr/bin/env bash
# From nothing to the example: dependencies, build, then run it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install_deps.sh
bash scripts/build.sh "$root/build"
./build/examples/example_image
# a simulation from end to end: its realizations, picture and report go to build/example_output
mkdir -p build/example_output
./build/examples/example_sim build/example_output
# the same simulation from the text input file examples/example_sim.in: the file names in it are
# opened relative to the working folder, where example_sim left the training image and the wells
(cd build/example_output && ../examples/example_sim_infile "$root/examples/example_sim.in")
PYTHONPATH="$root/build/pymodule" /usr/bin/python3 examples/example_image.py
# the Python simulation example: three realizations with every core, and their picture
PYTHONPATH="$root/build/pymodule" /usr/bin/python3 examples/simulation_example.py build/example_output/simulation_example.png
# the Python pyramid example: one realization without and one with a pyramid, and their picture
PYTHONPATH="$root/build/pymodule" /usr/bin/python3 examples/pyramid_example.py build/example_output
# the Python cross-section example: a 3-D grid filled from an x-z and a y-z training image
PYTHONPATH="$root/build/pymodule" /usr/bin/python3 examples/xsection_example.py build/example_output
# the same cross-section run from the text input file examples/xsection_example.in, in the folder
# where the script left the section images and the wells: the same realizations
(cd build/example_output && ../examples/xsection_infile "$root/examples/xsection_example.in")
