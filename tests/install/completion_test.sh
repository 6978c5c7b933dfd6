#!/usr/bin/env bash
# completion_test.sh TOLVANE_CLI COMPLETION: the bash completion of tolvane-cli, sourced in
# plain bash (no bash-completion package), registers itself, offers exactly the groups,
# commands and long options that "tolvane-cli --help-all" lists, skips the value of every
# option that takes one, and offers file names by the kind of file each argument takes.
set -euo pipefail
cli=${1:?tolvane-cli}
completion=${2:?completion script}
here=$(cd "$(dirname "$0")" && pwd)
commands=$("$cli" --help-all | awk -f "$here/help_all.awk")

# shellcheck source=/dev/null
source "$completion"
registered=$(complete -p tolvane-cli)
[ "$registered" = "complete -F _tolvane_cli tolvane-cli" ] || { echo "registered as: $registered"; exit 1; }

# What completing the last word gives after "tolvane-cli" and the other words, as bash splits
# a line ("--into=d" is --into, =, d), sorted and joined by blanks.
offered() {
  COMP_WORDS=(tolvane-cli "$@")
  COMP_CWORD=$#
  _tolvane_cli
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' '
}
sorted() { tr ' ' '\n' | sed '/^$/d' | LC_ALL=C sort | paste -sd' '; }

# A folder that holds a file of each kind, and a folder.
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
cd "$fixture"
mkdir pics
touch icons.rbm LOGO.PNG photo.jpeg frame.bmp startup.cnt firmware.bin handset.rsr de.po anim.gif notes.txt

problems=()
expect() {
  local want=$1 got
  shift
  got=$(offered "$@")
  [ "$got" = "$want" ] || problems+=("tolvane-cli $* -> \"$got\", expected \"$want\"")
}

expect "rbm" rb
expect "export import list replace" rbm ""

# Every group, command and long option of --help-all, and no other.
groups=$(awk -F'|' '$1 ~ /^[a-z0-9]+$/ { print $1 }' <<<"$commands" | sorted)
expect "$groups" ""
while IFS='|' read -r path positionals options; do
  words=($path)
  case ${#words[@]} in
    1) expect "$(awk -F'|' -v g="$path" 'index($1, g " ") == 1 { print substr($1, length(g) + 2) }' <<<"$commands" | sorted)" "$path" "" ;;
    2)
      expect "$(sorted <<<"${options//=/} --help --quiet")" "${words[@]}" --
      # The value of an option is no argument: what follows is offered as without it.
      for option in $options; do
        [[ $option == *= ]] || continue
        want=$(offered "${words[@]}" "")
        expect "$want" "${words[@]}" "${option%=}" 16 ""
      done
      ;;
  esac
done <<<"$commands"

# File names by the kind of file each argument takes (sorted bytewise, capitals first).
expect "LOGO.PNG anim.gif de.po firmware.bin frame.bmp handset.rsr icons.rbm notes.txt photo.jpeg pics startup.cnt" container list ""
expect "pics" container pack ""
expect "icons.rbm pics" rbm list ""
expect "LOGO.PNG frame.bmp photo.jpeg pics" rbm replace icons.rbm 3 ""
expect "LOGO.PNG frame.bmp photo.jpeg pics" -q rbm replace -o out.rbm icons.rbm 3 ""
expect "pics" rbm import icons.rbm ""
expect "pics" rbm export icons.rbm --into ""
expect "pics" rbm export icons.rbm --into =
expect "pics" rbm export icons.rbm --into = p
expect "firmware.bin pics startup.cnt" rsrc2 info ""
expect "external internal" rsrc2 replace startup.cnt ""
expect "LOGO.PNG frame.bmp photo.jpeg pics" rsrc2 replace startup.cnt 1 : 3 ""
expect "1 2 3 4" rsrc2 import-gif startup.cnt ""
expect "anim.gif pics" rsrc2 import-gif startup.cnt 2 ""
expect "anim.gif pics" rsrc2 export-gif startup.cnt 2 ""
expect "handset.rsr pics" rsr diff handset.rsr ""
expect "de.po pics" rsr import-po handset.rsr 0 ""
expect "16 18" picture encode --bits ""
expect "frame.bmp pics" picture decode firmware.bin ""

if [ ${#problems[@]} -gt 0 ]; then
  printf '%s\n' "${problems[@]}"
  exit 1
fi
echo "bash completion of tolvane-cli ok"
