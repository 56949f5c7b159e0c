#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace songlib {

/// "1 song", "3 songs": a count and a noun that takes a plain "s" in the plural.
std::string countOf(std::size_t count, const std::string& noun);

/// The widest spacing of the variety rules: an artist at most once in any this many
/// songs in a row, an album at most once in any this many.
constexpr int kArtistSpacing = 3;
constexpr int kAlbumSpacing = 4;

/// What the variety rules compare of a song. Empty keys match nothing.
struct RuleKeys {
  std::string duplicate;  ///< title and artist: two versions of one song share it
  std::string artist;
  std::string album;
};

/// The keys of a song from its tag keys and its folder (folderOf()). A song with
/// neither an artist nor an album tag counts its folder as its album and the folder
/// above as its artist (when that lies below the music folder), so that untagged
/// songs are spaced like the others; the tags shown stay as they are.
RuleKeys ruleKeys(const std::string& titleKey, const std::string& artistKey, const std::string& albumKey,
                  const std::string& folder);

/// The folder of a song for ruleKeys(): the root's id and the folder part of its path
/// below the root ("3/Artist/Album" for Artist/Album/song.mp3 in root 3, "3/" for a
/// song directly in the root).
std::string folderOf(long long rootId, const std::string& relPath);

/// How far apart a mix keeps the songs of one artist and of one album: at most once
/// in any this many songs in a row (1: no limit).
struct MixSpacing {
  int artist = kArtistSpacing;
  int album = kAlbumSpacing;
};

/// A rule that keeps a song out of a mix at some point.
enum class MixRule { none, duplicate, artist, album };

/// "by an artist of the 2 songs before" and the like; empty for none.
std::string describeRefusal(MixRule rule, const MixSpacing& spacing);

/// Whether the candidate of rank taken may stand in a mix where, without the
/// spacing, the candidate of rank displaced would stand (ranks from 0, nearest first).
using NearEnough = std::function<bool(std::size_t taken, std::size_t displaced)>;

/// The spacing for a mix of slots songs after the seed, from its candidates nearest
/// first: the widest, up to kArtistSpacing and kAlbumSpacing, under which taking the
/// candidates in this order, each time the first the rules allow, never puts a song
/// that is not near enough in the place of another. Where the songs nearest the seed
/// are mostly of one artist or album (a soundtrack, a box set), the spacing closes,
/// down to none, so that the rules never push the mix away from the seed's kind of
/// music.
MixSpacing chooseSpacing(const RuleKeys& seed, const std::vector<const RuleKeys*>& candidates, std::size_t slots,
                         const NearEnough& nearEnough);

/// The songs the rules kept out when a mix could not go on, counted by rule.
class MixRefusals {
 public:
  void count(MixRule rule) { ++counts_[static_cast<int>(rule)]; }
  int total() const;
  /// "the other 12 songs are by an artist of the song before (9) or another version
  /// of a song in the mix (3)"; empty when none was counted.
  std::string summary(const MixSpacing& spacing) const;

 private:
  int counts_[4] = {};
};

/// The variety rules of one mix as it grows: no song twice (nor another version of
/// it), the spacing of artists and albums.
class MixRules {
 public:
  explicit MixRules(MixSpacing spacing) : spacing_(spacing) {}

  const MixSpacing& spacing() const { return spacing_; }
  /// Closes the spacing of rule (artist or album) by one song, down to none.
  void loosen(MixRule rule);
  /// The rule that keeps song from coming next; MixRule::none when it may.
  MixRule refusal(const RuleKeys& song) const;
  /// The spacing that keeps song from coming next: the album's when both do (so that
  /// a song by the seed's artist on the seed's album counts against the album
  /// first); MixRule::none when neither does.
  MixRule spacingRefusal(const RuleKeys& song) const;
  /// Adds song as the next one of the mix.
  void add(const RuleKeys& song);
  /// When no candidate left may come next (keys[i] for i < count where taken[i] is
  /// false): closes the spacing that keeps the first one out that a spacing refuses,
  /// and returns true; when only other rules refuse them, counts each refusal into
  /// *refusals and returns false.
  bool loosenForTheFirstSpacedOut(const std::vector<RuleKeys>& keys, const std::vector<bool>& taken,
                                  std::size_t count, MixRefusals* refusals);

 private:
  MixSpacing spacing_;
  std::set<std::string> duplicates_;
  std::deque<std::string> artists_;  // of the last songs, the latest last
  std::deque<std::string> albums_;
};

}  // namespace songlib
