#!/usr/bin/env bash
# man_page_test.sh TOLVANE_CLI PAGE: every group, command, argument and long option that
# "tolvane-cli --help-all" lists is documented in the manual page source PAGE: a section per
# group ("RBM COMMANDS"), a subsection per command headed by its synopsis with every
# argument, each option in that subsection's option list, and an example that runs the
# command. A command added without its documentation fails here.
set -euo pipefail
cli=${1:?tolvane-cli}
page=${2:?manual page source}
here=$(dirname "$0")

# The page's text without font changes and with plain hyphens, as the synopsis reads.
text=$(sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/\\&//g' "$page")
# The lines of the section (.SH) or subsection (.SS) whose heading starts with $1.
section() {
  awk -v head="$1" '/^\.S[HS] / { inside = index($0, head) == 1; next } inside' <<<"$text"
}
# Whether an item of the option list (the tag line after .TP) in the lines $2 names option $1.
has_option() {
  awk 'previous == ".TP" { print } { previous = $0 }' <<<"$2" | grep -qE -- "(^|[^a-z-])$1([^a-z-]|\$)"
}

problems=()
while IFS='|' read -r path positionals options; do
  words=($path)
  case ${#words[@]} in
    0)
      body=$(section ".SH OPTIONS")
      for option in $options; do
        has_option "${option%=}" "$body" || problems+=("OPTIONS does not name $option")
      done
      ;;
    1)
      grep -qx "\.SH \"${path^^} COMMANDS\"" <<<"$text" || problems+=("no section \"${path^^} COMMANDS\"")
      ;;
    *)
      heading=$(grep -m1 "^\.SS \"$path " <<<"$text" || true)
      if [ -z "$heading" ]; then
        problems+=("no subsection for \"$path\"")
        continue
      fi
      for positional in $positionals; do
        grep -qw -- "$positional" <<<"${heading#.SS \"$path }" || problems+=("\"$path\" lacks its argument $positional")
      done
      body=$(section ".SS \"$path ")
      for option in $options; do
        has_option "${option%=}" "$body" || problems+=("\"$path\" lacks its option ${option%=}")
      done
      grep -q "^tolvane-cli $path " <<<"$body" || problems+=("\"$path\" has no example")
      ;;
  esac
done < <("$cli" --help-all | awk -f "$here/help_all.awk")

if [ ${#problems[@]} -gt 0 ]; then
  printf '%s: %s\n' "$page" "${problems[@]}"
  exit 1
fi
echo "every command of tolvane-cli --help-all is in $(basename "$page")"
