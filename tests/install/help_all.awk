# Reads what "tolvane-cli --help-all" prints and writes one line for the program and for each
# group and command: its words, its positional arguments and its long options, separated by
# "|". An option that takes a value ends in "=" (--into=); --help is listed for the program
# only, as every group and command has it.
function flush() {
  print path "|" positionals "|" options
}
function append(list, word) {
  return list == "" ? word : list " " word
}
BEGIN { path = "" }
/^tolvane-cli [a-z0-9 -]+:$/ {
  flush()
  path = substr($0, 13, length($0) - 13)
  positionals = options = section = ""
  next
}
/^Usage: / {
  for (i = 3; i <= NF; i++) {
    word = $i
    if (word == "[OPTIONS]" || word == "SUBCOMMAND") continue
    gsub(/[][]|\.\.\./, "", word)
    positionals = append(positionals, word)
  }
  next
}
/^[A-Z][A-Za-z ]*:$/ { section = $0; next }
/^$/ { section = ""; next }
section == "Options:" && /^ +-/ {
  if (!match($0, /--[a-z0-9-]+( [A-Z])?/)) next
  option = substr($0, RSTART, RLENGTH)
  if (option ~ / [A-Z]$/) option = substr(option, 1, length(option) - 2) "="
  if (option != "--help" || path == "") options = append(options, option)
}
END { flush() }
