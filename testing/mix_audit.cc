/*
 * Checks a finished mix against the variety rules. One function reads the catalog into a map of
 * rule keys and analysis failures; the other walks the mix's choices once, looks each up in that
 * map and gathers a text per breach, so one song may add several. The keys of the songs passed so
 * far are kept by position, because the spacing rules look back along them.
 */
#include "testing/mix_audit.h"

#include <set>

#include "songlib/sqlite_db.h"

namespace testing_support {
namespace {

using songlib::RuleKeys;

std::string songText(std::int32_t id) { return "song " + std::to_string(id); }

// Whether the key of the song at position i appeared within the spacing before it.
bool tooClose(const std::vector<const RuleKeys*>& keys, std::size_t i, std::string RuleKeys::*field, int spacing) {
  const std::string& key = keys[i]->*field;
  // An empty key matches nothing: two songs without an artist are not taken for the same artist.
  if (key.empty()) return false;
  // Looks back spacing - 1 places: with spacing 3, position 5 is compared with 4 and 3, so equal
  // keys at 2 and 5 are allowed.
  for (std::size_t back = 1; back < static_cast<std::size_t>(spacing) && back <= i; ++back) {
    if (keys[i - back]->*field == key) return true;
  }
  return false;
}

}  // namespace

std::map<std::int32_t, AuditSong> auditSongs(songlib::Catalog& catalog) {
  std::map<std::int32_t, AuditSong> songs;
  songlib::Statement read;
  // EXISTS gives one 0 or 1 per song, so a song without a features row still appears, as not
  // failed. If the query cannot be prepared the map stays empty, and brokenRules() then reports
  // each song as missing.
  songlib::Status status = catalog.database().prepare(
      "SELECT s.id, s.title, s.artist_key, s.album_key, s.root_id, s.rel_path, "
      "EXISTS (SELECT 1 FROM features f WHERE f.song_id = s.id AND f.status IN (1, 2, 3)) FROM songs s",
      &read);
  while (status.ok && read.step(&status)) {
    AuditSong& song = songs[static_cast<std::int32_t>(read.integer(0))];
    song.keys = songlib::ruleKeys(songlib::tagKey(read.text(1)), read.text(2), read.text(3),
                                  songlib::folderOf(read.integer(4), read.text(5)));
    song.failed = read.integer(6) != 0;
  }
  return songs;
}

std::vector<std::string> brokenRules(const songlib::Mix& mix, std::int32_t seedId,
                                     const std::map<std::int32_t, AuditSong>& songs) {
  std::vector<std::string> broken;
  if (mix.choices.empty() || mix.choices[0].id != seedId) broken.push_back("the seed is not first");
  std::set<std::int32_t> ids;
  std::set<std::string> duplicates;
  std::vector<const RuleKeys*> keys;
  // Fills the place of a song that is not in the catalog, so that keys keeps one entry per
  // position.
  static const RuleKeys kUnknown;
  for (std::size_t i = 0; i < mix.choices.size(); ++i) {
    std::int32_t id = mix.choices[i].id;
    auto song = songs.find(id);
    keys.push_back(song == songs.end() ? &kUnknown : &song->second.keys);
    if (song == songs.end()) broken.push_back(songText(id) + " is not in the catalog");
    if (song != songs.end() && song->second.failed) broken.push_back(songText(id) + " failed at analysis");
    if (!ids.insert(id).second) broken.push_back(songText(id) + " twice");
    const std::string& duplicate = keys.back()->duplicate;
    // A song chosen twice is reported here as well when it has a duplicate key, since its own key
    // is already in the set.
    if (!duplicate.empty() && !duplicates.insert(duplicate).second) {
      broken.push_back(songText(id) + " is another version of a song before it");
    }
    if (tooClose(keys, i, &RuleKeys::artist, mix.spacing.artist)) {
      broken.push_back("the artist of " + songText(id) + " within " + std::to_string(mix.spacing.artist) + " songs");
    }
    if (tooClose(keys, i, &RuleKeys::album, mix.spacing.album)) {
      broken.push_back("the album of " + songText(id) + " within " + std::to_string(mix.spacing.album) + " songs");
    }
  }
  // The checks above take the spacing from the mix itself, so its bounds are tested apart from
  // them.
  if (mix.spacing.artist < 1 || mix.spacing.artist > songlib::kArtistSpacing || mix.spacing.album < 1 ||
      mix.spacing.album > songlib::kAlbumSpacing) {
    broken.push_back("the spacing is out of its range");
  }
  return broken;
}

}  // namespace testing_support
