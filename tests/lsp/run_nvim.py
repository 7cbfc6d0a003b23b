"""Runs nvim_client.lua in a headless Neovim against the server, on a copy of project/."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
parser = argparse.ArgumentParser()
parser.add_argument("--binary", required=True)
parser.add_argument("--nvim", default="nvim")
arguments = parser.parse_args()
nvim = shutil.which(arguments.nvim)
if nvim is None:
    print("nvim not found (package neovim): skipped")
    sys.exit(77)
folder = tempfile.mkdtemp(prefix="z80nvim")
try:
    project = os.path.join(folder, "project")
    shutil.copytree(os.path.join(here, "project"), project)
    environment = dict(os.environ, Z80MASM=os.path.abspath(arguments.binary), PROJECT=project,
                       HOME=folder, XDG_CONFIG_HOME=folder, XDG_DATA_HOME=folder,
                       XDG_STATE_HOME=folder, XDG_CACHE_HOME=folder)
    run = subprocess.run([nvim, "--headless", "--clean", "-n", "-c",
                          "luafile " + os.path.join(here, "nvim_client.lua")],
                         env=environment, cwd=project, capture_output=True, text=True,
                         timeout=60, stdin=subprocess.DEVNULL)
    print(run.stdout, end="")
    print(run.stderr, end="", file=sys.stderr)
    if run.returncode != 0 or "all checks passed" not in run.stdout:
        sys.exit(1)
finally:
    shutil.rmtree(folder)
