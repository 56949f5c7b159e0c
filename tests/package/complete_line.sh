# Sourced by bash after bash_completion: complete_line LINE prints what Tab at
# the end of LINE offers, one candidate a line, sorted, as bash would; the
# completion is loaded on demand, as bash-completion does, from the
# completions folder of XDG_DATA_DIRS. The words are split at blanks only.
compopt() { :; }  # only a running completion may set its options
complete_line() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local program=${COMP_WORDS[0]} function
  complete -p "$program" >/dev/null 2>&1 || _completion_loader "$program"
  function=$(complete -p "$program" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  [ -n "$function" ] || { echo "no completion of $program is loaded"; return 1; }
  "$function" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
