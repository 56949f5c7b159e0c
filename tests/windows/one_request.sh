# Sourced by the Windows end-to-end tests after tests/e2e/lib.sh: the road of one
# request with the simulated player on ADDRESS port 80, from the trigger to the
# mix playing, for a watcher that runs and whose log is SENTREL_LOG.
#   one_request ADDRESS PLAYLIST [SEED]
# PLAYLIST is the local path of PlaylistOutputFilename; SEED the song chosen on
# the player (default \\PC\music\Ambient\Drift.mp3), in UTF-8. The music is that
# of e2e_make_music, catalogued as \\PC\music; the base folder is shared as
# \\PC\ATCommand. With E2E_CODE_PAGE (the player's --code-page, an iconv name) the
# playlist is read in that character set. Every entry of the mix must name a file
# of the music. Returns 1 with the reason on standard output.
one_request() {
  local address=$1 playlist_file=$2 seed=${3:-'\\PC\music\Ambient\Drift.mp3'} playlist entry local missing=
  e2e_control "$address" clear-requests >/dev/null
  e2e_control "$address" play "\\\\PC\\ATCommand\\$address\\$TRIGGER" >/dev/null
  e2e_wait 30 e2e_requests_have "$address" 'GET /apimsg.asp?line1=Choose+a+song' ||
    { echo "the watcher did not ask for a song"; return 1; }
  e2e_control "$address" clear-requests >/dev/null
  e2e_control "$address" play "$seed" >/dev/null
  e2e_wait 60 e2e_requests_have "$address" 'GET /apicmd.asp?cmd=play' || { echo "no mix was played"; return 1; }
  e2e_requests "$address" | grep -qF "GET /apiqfile.asp?type=list&file=Auto+Generated+Playlist%2Em3u" ||
    { echo "the playlist was not queued: $(e2e_requests "$address")"; return 1; }
  playlist=$(iconv -f "${E2E_CODE_PAGE:-UTF-8}" -t UTF-8 "$playlist_file" | tr -d '\r')
  [ "$(grep -v '^#' <<<"$playlist" | head -n 1)" = "$seed" ] ||
    { echo "the mix does not begin with the seed $seed: $playlist"; return 1; }
  [ "$(grep -c '^\\\\PC\\music\\' <<<"$playlist")" -ge 5 ] || { echo "a short mix: $playlist"; return 1; }
  while IFS= read -r entry; do
    local=${entry#\\\\PC\\music\\}
    [ -f "$WORK/music/${local//\\//}" ] || missing+=" $entry"
  done < <(grep -v '^#' <<<"$playlist")
  [ -z "$missing" ] || { echo "entries that name no file:$missing"; return 1; }
  e2e_control "$address" state | tr -d '\r' | grep -qx 'Error=' ||
    { echo "the player cannot play the mix: $(e2e_control "$address" state)"; return 1; }
  grep -qF 'Playlist generation was successful' <(e2e_control "$address" display) ||
    { echo "the player does not show the success: $(e2e_control "$address" display)"; return 1; }
}
