#!/usr/bin/env bash
# Prints a fresh VNC password: 8 random letters and digits (VNC uses at most 8 characters), without a line end.
set -euo pipefail

password=""
while [ "${#password}" -lt 8 ]; do
  password+="$(head -c 64 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9')"
done
printf '%s' "${password:0:8}"
