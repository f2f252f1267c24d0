#!/usr/bin/env bash
# Sets one of the installation's passwords: the salted hash (Argon2id, the form the program checks) of a password
# typed twice without echo is written into the registry file; the password itself is stored nowhere.
#   tools/set-password.sh advanced            the settings sheet's "Advanced" password
#   tools/set-password.sh protected-change    the password of protected system-parameters changes
# Needs a C compiler and libsodium (both installed by ./run.sh and ./test.sh).
set -euo pipefail

case "${1:-}" in
  advanced) name=AdvancedSettingsPasswordHash ;;
  protected-change) name=ProtectedChangePasswordHash ;;
  *)
    echo "usage: $0 advanced|protected-change" >&2
    exit 2
    ;;
esac
registry="${VELDRAN_REGISTRY:-${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct/registry.ini}"
if [ ! -f "$registry" ]; then
  echo "$0: there is no registry file at $registry (./run.sh writes it on its first run)" >&2
  exit 1
fi

read -r -s -p "New password: " first
echo >&2
read -r -s -p "The same again: " second
echo >&2
if [ -z "$first" ]; then
  echo "$0: an empty password is not set; nothing changed" >&2
  exit 1
fi
if [ "$first" != "$second" ]; then
  echo "$0: the two passwords differ; nothing changed" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/hash.c" <<'C'
#include <sodium.h>
#include <stdio.h>
#include <string.h>

/* Reads one line (the password) and prints its Argon2id hash text. */
int main(void)
{
    char password[1024];
    char hash[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 || fgets(password, sizeof password, stdin) == NULL)
        return 1;
    size_t length = strcspn(password, "\n");
    int failed = crypto_pwhash_str(hash, password, length, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                   crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(password, sizeof password);
    if (failed != 0)
        return 1;
    puts(hash);
    return 0;
}
C
cc -O2 -o "$work/hash" "$work/hash.c" -lsodium
# printf is the shell's own: the password appears in no process's arguments.
hash="$(printf '%s\n' "$first" | "$work/hash")"
unset first second

# The value goes into the Configuration section, replacing an earlier one; the section is added when missing.
section='[HKEY_LOCAL_MACHINE\SOFTWARE\VELDRAN_TRESK\Configuration]'
(umask 077; SECTION="$section" NAME="$name" HASH="$hash" awk '
  BEGIN { section = ENVIRON["SECTION"]; entry = ENVIRON["NAME"] "=" ENVIRON["HASH"]; prefix = ENVIRON["NAME"] "=" }
  function blank_lines() { while (blanks > 0) { print ""; blanks-- } }
  /^[[:space:]]*$/ { blanks++; next }
  /^\[/ { if (inside && !done) { print entry; done = 1 } blank_lines(); inside = ($0 == section); print; next }
  inside && index($0, prefix) == 1 { blank_lines(); if (!done) { print entry; done = 1 } next }
  { blank_lines(); print }
  END { if (!done) { if (inside) print entry; else { print ""; print section; print entry } } }
' "$registry" >"$work/registry.ini")
cat "$work/registry.ini" >"$registry"
echo "$name written to $registry"
