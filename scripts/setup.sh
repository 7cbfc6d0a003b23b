#!/usr/bin/env bash
# Installs whatever the build and the tests need and this machine lacks (Debian packages).
set -euo pipefail

# package -> a file or command that shows it is installed
declare -A needs=(
    [cmake]=/usr/bin/cmake
    [g++]=/usr/bin/g++
    [clang]=clang++
    [make]=/usr/bin/make
    [libgtest-dev]=/usr/include/gtest/gtest.h
    [python3]=python3
    [clang-format]=clang-format
    [z80dasm]=/usr/bin/z80dasm
    [d52]=/usr/bin/dz80
    [srecord]=srec_cat
    [pasmo]=/usr/bin/pasmo
    [man-db]=/usr/bin/man
    [groff-base]=/usr/bin/groff
    [binutils-z80]=/usr/bin/z80-unknown-coff-as
    [libz80ex-dev]=/usr/include/z80ex/z80ex.h
    [nlohmann-json3-dev]=/usr/include/nlohmann/json.hpp
    [neovim]=/usr/bin/nvim
)

missing=()
for package in "${!needs[@]}"; do
    probe=${needs[$package]}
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
