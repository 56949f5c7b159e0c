# Sourced by the Windows end-to-end tests after tests/e2e/lib.sh: the road of one
# request with the simulated player on ADDRESS port 80, from the trigger to the
# mix playing, for a watcher that runs and whose log is SENTREL_LOG.
#   one_request ADDRESS PLAYLIST
# PLAYLIST is the local path of PlaylistOutputFilename. The music is that of
# e2e_make_music, catalogued as \\PC\music; the base folder is shared as
# \\PC\ATCommand. Returns 1 with the reason on standard output.
one_request() {
  local address=$1 playlist_file=$2 playlist
  e2e_control "$address" play "\\\\PC\\ATCommand\\$address\\$TRIGGER" >/dev/null
  e2e_wait 30 e2e_requests_have "$address" 'GET /apimsg.asp?line1=Choose+a+song' ||
    { echo "the watcher did not ask for a song"; return 1; }
  e2e_control "$address" play '\\PC\music\Ambient\Drift.mp3' >/dev/null
  e2e_wait 60 e2e_requests_have "$address" 'GET /apicmd.asp?cmd=play' || { echo "no mix was played"; return 1; }
  e2e_requests "$address" | grep -qF "GET /apiqfile.asp?type=list&file=Auto+Generated+Playlist%2Em3u" ||
    { echo "the playlist was not queued: $(e2e_requests "$address")"; return 1; }
  playlist=$(tr -d '\r' <"$playlist_file")
  [ "$(grep -v '^#' <<<"$playlist" | head -n 1)" = '\\PC\music\Ambient\Drift.mp3' ] ||
    { echo "the mix does not begin with the seed: $playlist"; return 1; }
  [ "$(grep -c '^\\\\PC\\music\\' <<<"$playlist")" -ge 5 ] || { echo "a short mix: $playlist"; return 1; }
  grep -qF 'Playlist generation was successful' <(e2e_control "$address" display) ||
    { echo "the player does not show the success: $(e2e_control "$address" display)"; return 1; }
}
