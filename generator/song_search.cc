/*
 * Finds the job's song by walking the library and asking the mixer for each path, then mixes
 * around the song left selected and reads the entries back. The selection lives in the mixer, so a
 * search must come before a mix, and a mix before its entries are read.
 */
#include "generator/song_search.h"

#include "core/ascii.h"

namespace generator {
namespace {

// 0 - id without signed overflow.
std::int32_t negated(std::int32_t id) {
  // The lowest 32-bit value has no positive counterpart and comes back unchanged.
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(id));
}

Status lookAtSong(SongLibrary& library, Mixer& mixer, std::int32_t position, std::string* path,
                  SongSearch* search) {
  std::int32_t detail = 0;
  std::int32_t id = 0;
  Status status = library.songIdAt(position, &detail, &id);
  if (status.ok) status = mixer.selectSong(negated(id));
  if (status.ok) status = mixer.entryPath(-1, path);
  // Selecting by the plain id comes before isMixable, which refers to that selection and not to
  // the negated one.
  if (status.ok) status = mixer.selectSong(id);
  if (status.ok) status = mixer.isMixable(&search->mixable);
  return status;
}

}  // namespace

bool pathMatches(const std::string& path, const std::string& matchName) {
  // The length check also keeps the subtraction below from wrapping. For MySong.mp3 and Song.mp3
  // the compared tail starts at 10 - 8 = 2.
  if (matchName.empty() || path.size() < matchName.size()) return false;
  return core::equalsIgnoringAsciiCase(std::string_view(path).substr(path.size() - matchName.size()), matchName);
}

Status findSong(SongLibrary& library, Mixer& mixer, const std::string& matchName, SongSearch* search) {
  *search = SongSearch();
  std::int32_t count = 0;
  Status status = library.songCount(&count);
  std::string path;
  for (std::int32_t position = 1; status.ok && position <= count; ++position) {
    status = lookAtSong(library, mixer, position, &path, search);
    if (status.ok && pathMatches(path, matchName)) {
      search->found = true;
      // Stopping here keeps the match selected for the mix; another step would select the next
      // song.
      break;
    }
  }
  return status;
}

Status SongLibrary::findByMatchName(Mixer& mixer, const std::string& matchName, SongSearch* search) {
  return findSong(*this, mixer, matchName, search);
}

Status mixSelectedSong(Mixer& mixer, std::int32_t* count) {
  *count = 0;
  Status status = mixer.setMixSetting1(0);
  if (status.ok) status = mixer.setMixSetting2(0);
  if (status.ok) status = mixer.mix();
  if (status.ok) status = mixer.mixCount(count);
  return status;
}

Status readMixEntries(Mixer& mixer, std::vector<std::string>* entries) {
  entries->clear();
  std::int32_t count = 0;
  Status status = mixer.mixCount(&count);
  for (std::int32_t index = 1; status.ok && index <= count; ++index) {
    std::string path;
    status = mixer.entryPath(index, &path);
    // When a later entry fails, those read before it stay in the list beside the error status.
    if (status.ok) entries->push_back(path);
  }
  return status;
}

}  // namespace generator
