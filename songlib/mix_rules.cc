/*
 * Keeps a mix varied: no second version of a song, and songs of one artist or album some way
 * apart. Tags or folders become comparison keys, MixRules remembers the keys of the songs taken
 * and names the rule that refuses a next one, and chooseSpacing() plays a mix through with rules
 * of its own to find how wide the spacing may be. Every song taken, the seed first, has to go
 * through add(), because a refusal is judged only against what was added.
 */
#include "songlib/mix_rules.h"

#include <algorithm>
#include <map>

namespace songlib {

std::string countOf(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

namespace {

// Folder keys never equal a tag key (tag keys are printable text).
const char kFolderMark = '\x1d';
// Stands between title and artist in a duplicate key, so that different pairs do not run together
// into one text.
const char kDuplicateSeparator = '\x1f';

// Whether key is among the last (spacing - 1) keys of recent.
bool withinSpacing(const std::deque<std::string>& recent, const std::string& key, int spacing) {
  if (key.empty()) return false;
  // Spacing 3 compares the last 2 keys and spacing 1 compares none. The clamp at 0 keeps a smaller
  // spacing from turning into a huge unsigned count.
  std::size_t look = std::min<std::size_t>(recent.size(), static_cast<std::size_t>(std::max(spacing - 1, 0)));
  return std::find(recent.end() - static_cast<std::ptrdiff_t>(look), recent.end(), key) != recent.end();
}

// An empty key is kept too: it matches nothing but takes a place, so that distance is counted in
// songs and not in tagged songs.
void remember(std::deque<std::string>& recent, const std::string& key, int spacing) {
  recent.push_back(key);
  while (recent.size() > static_cast<std::size_t>(std::max(spacing - 1, 0))) recent.pop_front();
}

std::string songsBefore(int spacing) {
  return spacing == 2 ? "the song before" : "the " + std::to_string(spacing - 1) + " songs before";
}

// Takes the candidates in order under spacing, each time the first the rules allow,
// for slots songs; the rule that kept a nearer song waiting where the song taken was
// not near enough, MixRule::none when there is no such place.
MixRule firstMisplacement(const RuleKeys& seed, const std::vector<const RuleKeys*>& candidates, std::size_t slots,
                          const NearEnough& nearEnough, const MixSpacing& spacing) {
  MixRules rules(spacing);
  rules.add(seed);
  std::vector<bool> taken(candidates.size(), false);
  std::size_t firstWaiting = 0;
  for (std::size_t place = 0; place < slots && place < candidates.size(); ++place) {
    while (taken[firstWaiting]) ++firstWaiting;
    // Starts at the nearest song not yet taken, so a song refused earlier gets its turn as soon as
    // the rules allow.
    std::size_t pick = firstWaiting;
    while (pick < candidates.size() && (taken[pick] || rules.refusal(*candidates[pick]) != MixRule::none)) ++pick;
    if (pick == candidates.size()) return MixRule::none;  // the candidates run out: the mix handles that
    // Without the spacing, the song of rank place would stand here, so the pick is measured
    // against that one.
    if (!nearEnough(pick, place)) {
      for (std::size_t i = firstWaiting; i < pick; ++i) {
        // Songs already taken, and those held back only as duplicates, give none here: closing a
        // spacing would not let them in.
        MixRule rule = taken[i] ? MixRule::none : rules.spacingRefusal(*candidates[i]);
        if (rule != MixRule::none) return rule;
      }
    }
    taken[pick] = true;
    rules.add(*candidates[pick]);
  }
  return MixRule::none;
}

}  // namespace

std::string folderOf(long long rootId, const std::string& relPath) {
  std::size_t slash = relPath.rfind('/');
  return std::to_string(rootId) + "/" + (slash == std::string::npos ? std::string() : relPath.substr(0, slash));
}

RuleKeys ruleKeys(const std::string& titleKey, const std::string& artistKey, const std::string& albumKey,
                  const std::string& folder) {
  RuleKeys keys{std::string(), artistKey, albumKey};
  if (artistKey.empty() && albumKey.empty()) {
    keys.album = kFolderMark + folder;
    std::size_t parent = folder.rfind('/');
    // "2/A/B" gives the artist "2/A". In "1/B" the last slash is also the first, the one after the
    // root's id, so there is no folder to serve as artist.
    if (parent != std::string::npos && folder.find('/') < parent) keys.artist = kFolderMark + folder.substr(0, parent);
  }
  // Has to come after the folder keys are set, so that untagged songs with the same title and
  // artist folder count as versions of one song.
  if (!titleKey.empty() && !keys.artist.empty()) keys.duplicate = titleKey + kDuplicateSeparator + keys.artist;
  return keys;
}

MixSpacing chooseSpacing(const RuleKeys& seed, const std::vector<const RuleKeys*>& candidates, std::size_t slots,
                         const NearEnough& nearEnough) {
  MixSpacing spacing;
  // Each round closes one spacing by one and plays the mix again from the start. From 3 and 4 that
  // makes at most 2 + 3 = 5 steps. A spacing of 1 refuses nothing, so it is never named and never
  // falls below 1.
  while (spacing.artist > 1 || spacing.album > 1) {
    MixRule misplacing = firstMisplacement(seed, candidates, slots, nearEnough, spacing);
    if (misplacing == MixRule::artist) --spacing.artist;
    else if (misplacing == MixRule::album) --spacing.album;
    else break;
  }
  return spacing;
}

std::string describeRefusal(MixRule rule, const MixSpacing& spacing) {
  switch (rule) {
    case MixRule::none: return std::string();
    case MixRule::duplicate: return "another version of a song in the mix";
    case MixRule::artist: return "by an artist of " + songsBefore(spacing.artist);
    case MixRule::album: return "from an album of " + songsBefore(spacing.album);
  }
  return std::string();
}

// counts_ is indexed by the values of MixRule; index 0 is none, which is not a refusal.
int MixRefusals::total() const { return counts_[1] + counts_[2] + counts_[3]; }

std::string MixRefusals::summary(const MixSpacing& spacing) const {
  if (total() == 0) return std::string();
  std::string text = total() == 1 ? "the one other song is " : "the other " + std::to_string(total()) + " songs are ";
  bool first = true;
  for (MixRule rule : {MixRule::artist, MixRule::album, MixRule::duplicate}) {
    int n = counts_[static_cast<int>(rule)];
    if (n == 0) continue;
    text += (first ? "" : " or ") + describeRefusal(rule, spacing) + " (" + std::to_string(n) + ")";
    first = false;
  }
  return text;
}

MixRule MixRules::refusal(const RuleKeys& song) const {
  if (!song.duplicate.empty() && duplicates_.count(song.duplicate)) return MixRule::duplicate;
  // Artist before album, the reverse of spacingRefusal(): this order decides the reason a user
  // reads, the other which spacing gives way first.
  if (withinSpacing(artists_, song.artist, spacing_.artist)) return MixRule::artist;
  if (withinSpacing(albums_, song.album, spacing_.album)) return MixRule::album;
  return MixRule::none;
}

MixRule MixRules::spacingRefusal(const RuleKeys& song) const {
  if (withinSpacing(albums_, song.album, spacing_.album)) return MixRule::album;
  if (withinSpacing(artists_, song.artist, spacing_.artist)) return MixRule::artist;
  return MixRule::none;
}

void MixRules::loosen(MixRule rule) {
  // Takes effect at once although the remembered keys are trimmed only at the next add(), since
  // withinSpacing() looks no further back than the current spacing.
  if (rule == MixRule::artist && spacing_.artist > 1) --spacing_.artist;
  if (rule == MixRule::album && spacing_.album > 1) --spacing_.album;
}

bool MixRules::loosenForTheFirstSpacedOut(const std::vector<RuleKeys>& keys, const std::vector<bool>& taken,
                                          std::size_t count, MixRefusals* refusals) {
  for (std::size_t i = 0; i < count; ++i) {
    if (taken[i]) continue;
    MixRule rule = refusal(keys[i]);
    if (rule == MixRule::artist || rule == MixRule::album) {
      // Asks again through spacingRefusal(), so that the album gives way first where both spacings
      // keep the song out. Only one step is taken; the song may still be refused afterwards.
      loosen(spacingRefusal(keys[i]));
      return true;
    }
    refusals->count(rule);
  }
  return false;
}

void MixRules::add(const RuleKeys& song) {
  if (!song.duplicate.empty()) duplicates_.insert(song.duplicate);
  remember(artists_, song.artist, spacing_.artist);
  remember(albums_, song.album, spacing_.album);
}

}  // namespace songlib
