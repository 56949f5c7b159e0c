#!/usr/bin/env bash
# The command lines of the four programs: --help and --version answer and end
# without starting anything, an unknown option or a bad value gives one line
# naming it, then the usage, on standard error and exit code 2.
#   command_lines_test.sh BIN VERSION
set -u
bin="$1"
version="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$bin/sentrel" "$bin/Vorblend" "$bin/songlib" "$bin/atsim" "$dir/"
failures=0

# program | arguments | exit code | stream | its first line (and, for code 2, a second line "Usage: ...")
while IFS='|' read -r program args code stream first; do
  [ -z "$program" ] && continue
  read -r -a argv <<<"$args"
  timeout 10 "$dir/$program" "${argv[@]}" >"$dir/out" 2>"$dir/err" </dev/null
  got=$?
  text=$(head -1 "$dir/$stream")
  second=$(sed -n 2p "$dir/$stream")
  other=$([ "$stream" = out ] && echo err || echo out)
  problem=""
  [ "$got" = "$code" ] || problem="exit code $got"
  [ "$text" = "$first" ] || problem="$problem first line '$text'"
  [ "$code" != 2 ] || [ "${second:0:6}" = "Usage:" ] || problem="$problem no usage after the error"
  [ -s "$dir/$other" ] && problem="$problem; also wrote to std$other: $(head -1 "$dir/$other")"
  if [ -n "$problem" ]; then
    echo "FAIL $program $args: $problem"
    failures=$((failures + 1))
  else
    echo "ok   $program $args"
  fi
done <<TABLE
sentrel|--help|0|out|Usage: sentrel [OPTION]...
sentrel|-h|0|out|Usage: sentrel [OPTION]...
sentrel|--version|0|out|sentrel $version
sentrel|--bogus|2|err|sentrel: unknown option --bogus
sentrel|--config|2|err|sentrel: option --config needs a value
sentrel|--state-dir=$dir/none|2|err|sentrel: --state-dir $dir/none: no such folder
sentrel|--foreground=yes|2|err|sentrel: option --foreground takes no value
Vorblend|--help|0|out|Usage: Vorblend [--db=FILE] JOB-FILE
Vorblend|--version|0|out|Vorblend $version
Vorblend|--bogus /tmp/pl.txt|2|err|Vorblend: unknown option --bogus
Vorblend|--db=|2|err|Vorblend: option --db needs a value
songlib|--help|0|out|Usage: songlib [--db FILE] COMMAND [ARGUMENTS]
songlib|stats --help|0|out|Usage: songlib [--db FILE] stats [--json]
songlib|--version|0|out|songlib $version
songlib|stats --bogus|2|err|songlib: unknown option --bogus
songlib|analyse --jobs=0|2|err|songlib: --jobs must be a number from 1 to 256
songlib|set nosuch.key 3|2|err|songlib: no setting is named nosuch.key
songlib|mix -j a.mp3|2|err|songlib: unknown option -j
atsim|--help|0|out|Usage: atsim --address=A [--port=P] [--password=PW] [--share='\\\\PC\\music=/dir']...
atsim|--version|0|out|atsim $version
atsim|--bogus|2|err|atsim: unknown option --bogus
atsim|--port=99999|2|err|atsim: bad port for --port: 99999
TABLE

# Nothing was started: no log, lock or catalog beside the programs.
left=$(cd "$dir" && ls -A | grep -vxE 'sentrel|Vorblend|songlib|atsim|out|err')
if [ -n "$left" ]; then echo "FAIL files were made: $left"; failures=$((failures + 1)); fi
[ "$failures" = 0 ] && echo PASS && exit 0
echo "$failures failed"
exit 1
