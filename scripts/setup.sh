#!/usr/bin/env bash
# Installs the Debian packages this machine lacks: those the build of the assembler needs, and
# with --tests also those the tests need (scripts/test.sh asks for them).
set -euo pipefail

# package=probe: a file (absolute path) or a command that shows the package is installed.
build_packages=(
    cmake=/usr/bin/cmake
    g++=/usr/bin/g++
    make=/usr/bin/make
    nlohmann-json3-dev=/usr/include/nlohmann/json.hpp
)
test_packages=(
    clang=clang++
    libgtest-dev=/usr/include/gtest/gtest.h
    python3=python3
    clang-format=clang-format
    z80dasm=/usr/bin/z80dasm
    d52=/usr/bin/dz80
    srecord=srec_cat
    pasmo=/usr/bin/pasmo
    man-db=/usr/bin/man
    groff-base=/usr/bin/groff
    binutils-z80=/usr/bin/z80-unknown-coff-as
    libz80ex-dev=/usr/include/z80ex/z80ex.h
    neovim=/usr/bin/nvim
)

wanted=("${build_packages[@]}")
case ${1:-} in
--tests) wanted+=("${test_packages[@]}") ;;
"") ;;
*)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

missing=()
for entry in "${wanted[@]}"; do
    package=${entry%%=*}
    probe=${entry#*=}
    if [[ $probe == /* ]]; then
        [[ -e $probe ]] || missing+=("$package")
    else
        command -v "$probe" >/dev/null 2>&1 || missing+=("$package")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
