#include "songlib/scan_plan.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>

#include "songlib/folder_listing.h"
#include "songlib/tag_reader.h"
#include "songlib/utf8_path.h"

namespace songlib {
namespace {

namespace fs = std::filesystem;

// A playlist holds one path per line: a file whose path holds a line break cannot
// be one of its entries.
bool holdsLineBreak(const std::string& path) { return path.find_first_of("\r\n") != std::string::npos; }

// path with its line breaks shown as \r and \n, so that a report stays one line.
std::string onOneLine(const std::string& path) {
  std::string text;
  for (char c : path) text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return text;
}

// Whether path lies within folder (or is it); both with the same separators.
bool within(const std::string& path, const std::string& folder, char separator) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == separator ||
         (!folder.empty() && folder.back() == separator);
}

// What a listing found: music files with their stamps, and those still being written.
struct Listing {
  std::vector<SongRecord> files;      // relPath and stamp
  std::vector<std::string> unsettled;  // relPath
  bool complete = true;                // every folder could be read
};

class PlaceLister {
 public:
  PlaceLister(const ScanPlace& place, std::uint32_t settleMs, unsigned threads, Listing* listing,
              ScanSummary* summary)
      : place_(place), rootPath_(utf8Path(place.root.localPath)), threads_(threads), listing_(listing),
        summary_(summary), settle_(std::chrono::milliseconds(settleMs)), now_(fs::file_time_type::clock::now()) {}

  void list() {
    if (place_.relPath.empty()) return listFolder(rootPath_, " (its songs are kept)");
    std::error_code error;
    if (!fs::is_directory(rootPath_, error)) {
      summary_->problems.push_back(place_.root.localPath + ": the root folder is not there (its songs are kept)");
      listing_->complete = false;
      return;
    }
    const fs::path path = rootPath_ / utf8Path(place_.relPath);
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return;  // gone, with whatever was below it
    if (error) return incomplete(utf8Text(path), error);
    if (fs::is_directory(status)) return listFolder(path, "");
    if (fs::is_regular_file(status) && isMusicFileName(utf8Text(path.filename()))) add(listedFile(path));
  }

 private:
  void incomplete(const std::string& path, const std::error_code& error, const char* note = "") {
    summary_->problems.push_back(path + ": " + error.message() + note);
    listing_->complete = false;
  }

  void listFolder(const fs::path& folder, const char* note) {
    FolderTree tree = listFolderTree(folder, threads_, isMusicFileName);
    for (const auto& failure : tree.failures) {
      incomplete(failure.first, failure.second, failure.first == utf8Text(folder) ? note : "");
    }
    listing_->files.reserve(tree.files.size());
    for (ListedFile& file : tree.files) add(std::move(file));
  }

  void add(ListedFile file) {
    const std::string& text = file.path;
    if (holdsLineBreak(text)) {
      summary_->problems.push_back(onOneLine(text) +
                                   ": its name holds a line break, which no playlist can carry; left out of mixes");
      return;
    }
    if (file.error) {
      summary_->problems.push_back(text + ": " + file.error.message());
      return;
    }
    std::string relPath = relativeText(text);
    if (settle_.count() > 0 && now_ - file.modified < settle_) {
      listing_->unsettled.push_back(std::move(relPath));
      summary_->unsettled.push_back(text);
      return;
    }
    listing_->files.emplace_back();
    SongRecord& listed = listing_->files.back();
    listed.relPath = std::move(relPath);
    listed.stamp = {file.size, static_cast<std::int64_t>(file.modified.time_since_epoch().count())};
  }

  // The path below the root of text, a path the listing made from the root's
  // own, with '/' between its parts: cheaper than asking std::filesystem.
  std::string relativeText(const std::string& text) const {
    const std::string& root = place_.root.localPath;
    const bool endsWithSeparator = !root.empty() && (root.back() == '/' || root.back() == '\\');
    std::string relPath = text.substr(std::min(text.size(), root.size() + (endsWithSeparator ? 0 : 1)));
    if (fs::path::preferred_separator != '/') std::replace(relPath.begin(), relPath.end(), '\\', '/');
    return relPath;
  }

  const ScanPlace& place_;
  const fs::path rootPath_;
  const unsigned threads_;
  Listing* listing_;
  ScanSummary* summary_;
  const fs::file_time_type::duration settle_;
  const fs::file_time_type now_;
};

}  // namespace

namespace {

// Whether relPath or a folder above it is in places (paths below one root).
bool coveredBy(const std::set<std::string>& places, const std::string& relPath) {
  if (places.count("") || places.count(relPath)) return true;
  for (std::size_t slash = relPath.find('/'); slash != std::string::npos; slash = relPath.find('/', slash + 1)) {
    if (places.count(relPath.substr(0, slash))) return true;
  }
  return false;
}

}  // namespace

std::vector<ScanPlace> placesOf(const std::vector<Root>& roots, const std::vector<std::string>& paths,
                                std::vector<std::string>* problems) {
  const char separator = static_cast<char>(fs::path::preferred_separator);
  std::vector<ScanPlace> places;
  std::map<std::int64_t, std::set<std::string>> taken;  // by root: the places' relPaths
  std::vector<std::string> sorted = paths;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& path : sorted) {
    const std::string normal = utf8Text(utf8Path(path).lexically_normal());
    const auto root = std::find_if(roots.begin(), roots.end(),
                                   [&](const Root& r) { return within(normal, r.localPath, separator); });
    if (root == roots.end()) {
      problems->push_back(path + ": below no root of the library");
      continue;
    }
    ScanPlace place{*root, utf8GenericText(utf8Path(normal).lexically_relative(utf8Path(root->localPath)))};
    if (place.relPath == ".") place.relPath.clear();
    // Sorted, a folder comes before what lies within it.
    std::set<std::string>& ofRoot = taken[root->id];
    if (coveredBy(ofRoot, place.relPath)) continue;
    ofRoot.insert(place.relPath);
    places.push_back(place);
  }
  return places;
}

Status planPlace(Catalog& catalog, const ScanPlace& place, std::uint32_t settleMs, unsigned threads, PlacePlan* plan,
                 ScanSummary* summary) {
  plan->place = place;
  Listing listing;
  PlaceLister(place, settleMs, threads, &listing, summary).list();
  std::map<std::string, SongRecord> known;
  Status status = catalog.songStampsBelow(place.root.id, place.relPath, &known);
  if (!status.ok) return status;
  // In path order, the order of the catalog's index on paths: the rows go in at
  // its end, which makes the writes the cheapest they can be.
  std::sort(listing.files.begin(), listing.files.end(),
            [](const SongRecord& a, const SongRecord& b) { return a.relPath < b.relPath; });
  summary->files += listing.files.size() + listing.unsettled.size();
  // What is left of known once the files found are taken out is gone.
  for (const std::string& relPath : listing.unsettled) known.erase(relPath);
  for (SongRecord& file : listing.files) {
    auto old = known.find(file.relPath);
    const bool unchanged = old != known.end() && old->second.stamp.sameFileAs(file.stamp);
    file.id = old == known.end() ? 0 : old->second.id;
    if (old != known.end()) known.erase(old);
    if (unchanged) {
      ++summary->unchanged;
      continue;
    }
    file.rootId = place.root.id;
    file.entryPath = entryPathOf(place.root.uncPrefix, file.relPath);
    plan->toRead.push_back(std::move(file));
  }
  if (!listing.complete) return status;
  for (auto& entry : known) plan->gone.push_back(std::move(entry.second));
  return status;
}

namespace {

std::string fileNameOf(const std::string& relPath) { return relPath.substr(relPath.rfind('/') + 1); }

}  // namespace

GoneSongs::GoneSongs(const std::vector<PlacePlan>& plans) {
  for (const PlacePlan& plan : plans) {
    for (const SongRecord& song : plan.gone) bySize_.emplace(song.stamp.size, Entry{song, false, nullptr});
  }
  if (bySize_.empty()) return;
  for (const PlacePlan& plan : plans) {
    for (const SongRecord& file : plan.toRead) {
      auto range = bySize_.equal_range(file.stamp.size);
      for (auto it = range.first; it != range.second; ++it) {
        if (!it->second.namesake && fileNameOf(it->second.song.relPath) == fileNameOf(file.relPath)) {
          it->second.namesake = &file;
        }
      }
    }
  }
}

bool GoneSongs::matches(const SongRecord& gone, const SongRecord& file) {
  if (gone.contentHash != 0 && file.contentHash != 0) return gone.contentHash == file.contentHash;
  return gone.stamp.sameFileAs(file.stamp);
}

const SongRecord* GoneSongs::claim(const SongRecord& file) {
  auto range = bySize_.equal_range(file.stamp.size);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.claimed || !matches(it->second.song, file)) continue;
    const SongRecord* namesake = it->second.namesake;
    if (namesake && (namesake->rootId != file.rootId || namesake->relPath != file.relPath)) continue;
    it->second.claimed = true;
    return &it->second.song;
  }
  return nullptr;
}

std::vector<std::int64_t> GoneSongs::unclaimedIds() const {
  std::vector<std::int64_t> ids;
  for (const auto& entry : bySize_) {
    if (!entry.second.claimed) ids.push_back(entry.second.song.id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace songlib
