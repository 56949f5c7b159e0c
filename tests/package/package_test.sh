#!/usr/bin/env bash
# The Debian package: its content and control files, lintian without errors or
# hardening notes, the unit checked by systemd-analyze (its exposure at most
# 2.0), the install rules of its build tree into a temporary prefix; then the
# package in a booted Debian system (booted_system.sh, in_system.sh): installed,
# the service enabled and started, the road of one request through it under its
# own sandbox, removed and purged. Needs root.
#   tests/package/package_test.sh build-deb/package/sentrel_<version>_<arch>.deb [BUILD-TREE]
# BUILD-TREE: the tree the package was made in (default: the one above the
# package's folder).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
bash "$source/scripts/setup.sh" --package-checks
deb=$(realpath "$1")
tree=$(realpath "${2:-$(dirname "$deb")/..}")
WORK=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
source "$here/checks.sh"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$WORK/files"
for f in /usr/bin/sentrel /usr/bin/Vorblend /usr/bin/songlib /usr/bin/atsim /etc/sentrel/sentrel.cfg \
         /lib/systemd/system/sentrel.service /lib/systemd/system/songlib-watch.service \
         /lib/systemd/system/songlib-watch.path /usr/share/man/man1/sentrel.1.gz /usr/share/man/man1/songlib.1.gz \
         /usr/share/doc/sentrel/copyright /usr/share/doc/sentrel/changelog.gz /usr/share/doc/sentrel/README.md /usr/share/doc/sentrel/docs/settings.md; do
  check "the package holds $f" has_line "$WORK/files" "$f"
done
check "nothing outside /usr, /etc/sentrel and /lib/systemd/system" \
  bash -c "! grep -vE '^/(|usr/.*|etc/|etc/sentrel/.*|lib/|lib/systemd/|lib/systemd/system/.*)$' '$WORK/files'"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$WORK/conffiles"
check "the settings are a conffile" has_line "$WORK/conffiles" /etc/sentrel/sentrel.cfg
depends=$(dpkg-deb -f "$deb" Depends)
check "dependencies from the libraries (dpkg-shlibdeps) and adduser" \
  bash -c "grep -q 'libsqlite3-0' <<<'$depends' && grep -q 'libtag1v5' <<<'$depends' && grep -q 'adduser' <<<'$depends'"
check "the decoding libraries songlib loads when it analyses" \
  bash -c "grep -qE 'libavformat[0-9]+' <<<'$depends' && grep -qE 'libavcodec[0-9]+' <<<'$depends' &&
           grep -qE 'libswresample[0-9]+' <<<'$depends' && grep -qE 'libavutil[0-9]+' <<<'$depends' &&
           grep -q 'libvorbisfile3' <<<'$depends'"
lintian --info "$deb" >"$WORK/lintian" 2>&1
check "lintian finds no errors" bash -c "! grep -E '^E: ' '$WORK/lintian'"
check "lintian has no hardening notes (built with dpkg-buildflags)" bash -c "! grep -E ' hardening-' '$WORK/lintian'"
grep -E '^[EWI]: ' "$WORK/lintian" | sed 's/^/     /'
# The copyright file's licence is the one of LICENSE, word for word.
licence_words() { tr -s ' \n' '\n\n' | grep -vxE '\.?' ; }
export -f licence_words
check "debian/copyright carries the MIT licence of LICENSE" \
  bash -c "diff <(sed -n '/^Permission is hereby/,\$p' '$source/LICENSE' | licence_words) \
                <(dpkg-deb --fsys-tarfile '$deb' | tar -xO ./usr/share/doc/sentrel/copyright |
                  sed -n '/^ Permission is hereby/,\$p' | licence_words)"

dpkg-deb -x "$deb" "$WORK/extracted"

# The man pages render without a warning, lexgrog reads their NAME line, and
# what each program's --help names, its page names too.
man="$WORK/extracted/usr/share/man"
check "the package holds sentrel.cfg(5)" test -f "$man/man5/sentrel.cfg.5.gz"
for page in "$man"/man1/*.1.gz "$man/man5/sentrel.cfg.5.gz"; do
  name=$(basename "$page" .gz)
  check "man renders $name without a warning" bash -c "! man --warnings -l '$page' 2>&1 >/dev/null | grep ."
  check "lexgrog reads the NAME of $name" lexgrog "$page"
  LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null >"$WORK/$name.txt"
done
for program in sentrel Vorblend songlib atsim; do
  missing=$("$WORK/extracted/usr/bin/$program" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u |
            while read -r option; do grep -qF -- "$option" "$WORK/$program.1.txt" || echo "$option"; done)
  check "$program.1 names every option of $program --help" bash -c "[ -z '$missing' ] || { echo not named: $missing; exit 1; }"
done
commands=$("$WORK/extracted/usr/bin/songlib" --help | sed -n 's/^  songlib \([a-z]*\).*/\1/p' | sort -u)
check "songlib.1 gives each command a line of its own" \
  bash -c "for c in $(echo $commands); do grep -qE \"^       \$c( |\$)\" '$WORK/songlib.1.txt' || { echo \$c; exit 1; }; done"
check "atsim.1 shows the share \\\\PC\\music as it is typed" grep -qF "'\\\\PC\\music=/srv/music'" "$WORK/atsim.1.txt"
check "sentrel.1 names /etc/sentrel/sentrel.cfg among its FILES and the settings' page" \
  bash -c "sed -n '/^FILES/,/^[A-Z]/p' '$WORK/sentrel.1.txt' | grep -qF /etc/sentrel/sentrel.cfg &&
           grep -qF 'sentrel.cfg(5)' '$WORK/sentrel.1.txt'"
keys=$(sed -n 's/^#\([A-Za-z0-9]*\)=.*/\1/p' "$WORK/extracted/etc/sentrel/sentrel.cfg")
check "sentrel.cfg(5) tells every key of the sample settings ($(wc -w <<<"$keys"))" \
  bash -c "for k in $(echo $keys); do grep -qxE \"       \$k\" '$WORK/sentrel.cfg.5.txt' || { echo \$k; exit 1; }; done"
# Shell completion, loaded by bash-completion from the package's folder on
# demand: songlib's commands, options and settings keys as its help names them,
# the options of the other three.
completions=usr/share/bash-completion/completions
for program in sentrel Vorblend songlib atsim; do
  check "the package holds the bash completion of $program" test -f "$WORK/extracted/$completions/$program"
done
mkdir -p "$WORK/share/bash-completion"
ln -s "$WORK/extracted/$completions" "$WORK/share/bash-completion/completions"
commands=$("$WORK/extracted/usr/bin/songlib" --help | sed -n 's/^  songlib \([a-z]*\).*/\1/p' | sort -u | tr '\n' ' ')
keys=$("$WORK/extracted/usr/bin/songlib" set --help | sed -n 's/^  \([a-z]*\.[a-z.]*\) .*/\1/p' | sort | tr '\n' ' ')
while IFS='|' read -r line expected; do
  [ -z "$line" ] && continue
  check "Tab after '$line' offers $expected" bash -c '
    got=$(PATH=$1/usr/bin:$PATH XDG_DATA_DIRS=$2 bash --norc -c "
      source /usr/share/bash-completion/bash_completion; source \"\$0\"; complete_line \"\$1\"" "$3" "$4" | tr "\n" " ")
    [ "$got" = "$5 " ] || { echo "offered: $got"; exit 1; }' _ "$WORK/extracted" "$WORK/share" "$here/complete_line.sh" "$line" "$expected"
done <<TABLE
songlib |${commands% }
songlib an|analyse
songlib --db x.db ro|root
songlib help se|search set
songlib root |add list remove
songlib set |${keys% }
songlib analyse --|--db --for-watch --help --jobs --priority
songlib list --|--db --format --help --json
songlib search ar|artist:
sentrel --|--config= --foreground --help --log-file= --state-dir= --version
Vorblend --|--db= --help --version
atsim --|--address= --code-page= --control-address= --control-port= --help --name= --password= --port= --ready-file= --share= --version
TABLE

# systemd-analyze wants a unit's program where the unit says; the copy names
# the extracted one and is otherwise the unit as packaged. The watcher's unit
# and the library watch's.
for unit in sentrel.service songlib-watch.service; do
  sed "s|^ExecStart=/usr/bin/|ExecStart=$WORK/extracted/usr/bin/|" "$WORK/extracted/lib/systemd/system/$unit" \
    >"$WORK/$unit"
  check "systemd-analyze verify accepts $unit" systemd-analyze verify --man=no "$WORK/$unit"
  check "systemd-analyze security of $unit: exposure 2.0 at most" \
    systemd-analyze security --offline=yes --threshold=20 --no-pager "$WORK/$unit"
  systemd-analyze security --offline=yes --no-pager "$WORK/$unit" 2>&1 | grep 'Overall exposure' | sed 's/^/     /'
done
cp "$WORK/extracted/lib/systemd/system/songlib-watch.path" "$WORK/"
check "systemd-analyze verify accepts songlib-watch.path" systemd-analyze verify --man=no "$WORK/songlib-watch.path"

# The install rules place every file below the prefix given at install time,
# and below DESTDIR.
prefix="$WORK/prefix"
cmake --install "$tree" --prefix "$prefix" >"$WORK/install.log" 2>&1
check "cmake --install --prefix DIR installs" test -x "$prefix/bin/sentrel" -a -f "$prefix/etc/sentrel/sentrel.cfg" \
  -a -f "$prefix/lib/systemd/system/sentrel.service" -a -f "$prefix/share/man/man1/sentrel.1.gz"
check "... every file below DIR" bash -c "! grep -vF '$prefix/' '$tree/install_manifest.txt'"
check "... and its unit starts the program there" \
  grep -qxF "ExecStart=$prefix/bin/sentrel --config=$prefix/etc/sentrel/sentrel.cfg --state-dir=/var/lib/sentrel --log-file=/var/log/sentrel/sentrel.log" \
  "$prefix/lib/systemd/system/sentrel.service"
check "... and so does the library watch's" \
  grep -qxF "ExecStart=$prefix/bin/songlib --db=/var/lib/sentrel/songlib.db watch --priority=normal" \
  "$prefix/lib/systemd/system/songlib-watch.service"
DESTDIR="$WORK/destdir" cmake --install "$tree" --prefix /usr >>"$WORK/install.log" 2>&1
check "DESTDIR=D with the prefix /usr: the settings in D/etc, the unit in D/lib/systemd/system" \
  test -f "$WORK/destdir/etc/sentrel/sentrel.cfg" -a -f "$WORK/destdir/lib/systemd/system/sentrel.service" \
  -a -x "$WORK/destdir/usr/bin/sentrel"
check "... the same files as the package" \
  diff <(cd "$WORK/destdir" && find . ! -type d | sed 's|^\.||' | sort) <(grep -v '/$' "$WORK/files" | sort)

# The package in a booted system.
mkdir "$WORK/system"
unshare --mount --propagation private bash "$here/booted_system.sh" "$WORK/system" "$here/in_system.sh" "$deb"
inner=$?
FAILURES=$((FAILURES + inner))

[ "$FAILURES" = 0 ] && echo PASS && exit 0
echo "$FAILURES check(s) failed"
exit 1
