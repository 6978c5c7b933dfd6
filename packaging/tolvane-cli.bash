# bash completion for tolvane-cli: groups, commands, each command's options, and file names
# by the kind of file an argument takes. Works with or without the bash-completion package.

# The commands of a group.
_tolvane_cli_commands() {
  case $1 in
    container) echo "list extract pack put rm" ;;
    rbm) echo "list export replace import" ;;
    rsrc2) echo "info export sounds replace insert export-gif import-gif import" ;;
    rsr) echo "langs strings set export-po import-po add-lang diff" ;;
    picture) echo "decode encode" ;;
  esac
}

# "KINDS|OPTIONS" of a command: the kind of each positional argument in order (a kind ending
# in "..." repeats), then its options. Kinds: file (any), dir, rbm, rsrc2, rsr,
# picture, bmp, gif, po, animation, target, and none (nothing to offer).
_tolvane_cli_command() {
  case "$1 $2" in
    "container list") echo "file|--json" ;;
    "container extract") echo "file none...|--into" ;;
    "container pack") echo "dir|-o --output --all" ;;
    "container put") echo "file none file|-o --output" ;;
    "container rm") echo "file none|-r --recursive -o --output" ;;
    "rbm list") echo "rbm|--json" ;;
    "rbm export") echo "rbm none...|--into" ;;
    "rbm replace") echo "rbm none picture|-o --output" ;;
    "rbm import") echo "rbm dir|-o --output --dry-run --json" ;;
    "rsrc2 info") echo "rsrc2|--json" ;;
    "rsrc2 export") echo "rsrc2|--into" ;;
    "rsrc2 sounds") echo "rsrc2|--into" ;;
    "rsrc2 replace") echo "rsrc2 target picture|-o --output --duration" ;;
    "rsrc2 insert") echo "rsrc2 animation picture|-o --output --duration" ;;
    "rsrc2 export-gif") echo "rsrc2 animation gif|" ;;
    "rsrc2 import-gif") echo "rsrc2 animation gif|--keep-durations -o --output" ;;
    "rsrc2 import") echo "rsrc2 dir|-o --output" ;;
    "rsr langs") echo "rsr|--json" ;;
    "rsr strings") echo "rsr none|--json" ;;
    "rsr set") echo "rsr none none none|-o --output" ;;
    "rsr export-po") echo "rsr none|--source -o --output" ;;
    "rsr import-po") echo "rsr none po|-o --output --any-lang" ;;
    "rsr add-lang") echo "rsr none|--copy-from -o --output" ;;
    "rsr diff") echo "rsr rsr|--json" ;;
    "picture decode") echo "file bmp|--bits --size --any-length" ;;
    "picture encode") echo "picture file|--bits --pack" ;;
  esac
}

# The kind of value an option takes, or nothing for a flag.
_tolvane_cli_option_value() {
  case $1 in
    -o | --output) echo file ;;
    --into) echo dir ;;
    --bits) echo bits ;;
    --source | --copy-from | --duration | --size) echo none ;;
  esac
}

# Adds to COMPREPLY the names starting with $2 that are folders or files of the kind $1: any
# file for "file", none for "dir", else those ending in one of the kind's extensions in any case.
_tolvane_cli_files() {
  local kind=$1 prefix=$2 extensions= name lower extension
  case $kind in
    rsrc2) extensions="cnt bin" ;;
    rbm | rsr | bmp | gif | po) extensions=$kind ;;
    picture) extensions="bmp png jpg jpeg" ;;
  esac
  while IFS= read -r name; do
    if [[ -d $name || $kind == file ]]; then
      COMPREPLY+=("$name")
      continue
    fi
    lower=${name,,}
    for extension in $extensions; do
      if [[ $lower == *."$extension" ]]; then
        COMPREPLY+=("$name")
        break
      fi
    done
  done < <(compgen -f -- "$prefix")
  # Folders are offered to reach the files inside them; readline marks them with a slash.
  compopt -o filenames 2>/dev/null
}

# Adds to COMPREPLY what a value of the kind $1 may be, starting with $2.
_tolvane_cli_values() {
  case $1 in
    bits) COMPREPLY+=($(compgen -W "16 18" -- "$2")) ;;
    animation) COMPREPLY+=($(compgen -W "1 2 3 4" -- "$2")) ;;
    target) COMPREPLY+=($(compgen -W "internal external" -- "$2")) ;;
    none) ;;
    *) _tolvane_cli_files "$1" "$2" ;;
  esac
}

_tolvane_cli() {
  COMPREPLY=()
  # bash splits "--into=DIR" and "1:3" at = and :, so such pieces are joined back into the
  # word they belong to; cur is what the line holds of the word being completed.
  local -a words=()
  local i word joined=0
  for ((i = 1; i <= COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((${#words[@]} > 0)) && [[ $word == [=:] || $joined == 1 ]]; then
      words[-1]+=$word
      [[ $word == [=:] ]] && joined=1 || joined=0
    else
      words+=("$word")
      joined=0
    fi
  done
  local cur=${words[-1]}
  unset 'words[-1]'

  local group= command= pending= kinds= options=
  local -a positionals=()
  for word in "${words[@]}"; do
    if [[ -n $pending ]]; then
      pending=
      continue
    fi
    case $word in
      --*=*) ;;
      -*) pending=$(_tolvane_cli_option_value "$word") ;;
      *)
        if [[ -z $group ]]; then
          group=$word
        elif [[ -z $command ]]; then
          command=$word
        else
          positionals+=("$word")
        fi
        ;;
    esac
  done

  if [[ -z $group ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "-h --help --help-all --version -q --quiet" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "container rbm rsrc2 rsr picture" -- "$cur"))
    fi
    return
  fi
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "-h --help" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$(_tolvane_cli_commands "$group")" -- "$cur"))
    fi
    return
  fi
  local described
  described=$(_tolvane_cli_command "$group" "$command")
  [[ -z $described ]] && return
  kinds=${described%%|*}
  options=${described#*|}

  if [[ -n $pending ]]; then
    _tolvane_cli_values "$pending" "$cur"
    return
  fi
  if [[ $cur == --*=* ]]; then
    # Only the part after "=" is the word bash replaces.
    _tolvane_cli_values "$(_tolvane_cli_option_value "${cur%%=*}")" "${cur#*=}"
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options -h --help -q --quiet" -- "$cur"))
    return
  fi
  # A TARGET such as 1:3 has nothing more to offer once its colon is typed.
  [[ $cur == *:* ]] && return

  local -a kind_list=($kinds)
  local count=${#kind_list[@]} index=${#positionals[@]} kind
  ((count == 0)) && return
  if ((index < count)); then
    kind=${kind_list[index]}
  else
    kind=${kind_list[count - 1]}
    [[ $kind == *... ]] || return
  fi
  _tolvane_cli_values "${kind%...}" "$cur"
}

complete -F _tolvane_cli tolvane-cli
