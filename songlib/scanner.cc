/*
 * Compares the music files on disk with the catalog and applies the difference in three steps.
 * Each root is first listed and planned against its stored songs, then the planned files are read
 * and saved, and last the songs whose files are gone are removed. The plans own the song records;
 * the reading threads fill in tags through pointers to them, while the calling thread alone
 * touches the catalog. A failed Status stops the steps that follow, but batches committed before
 * it stay.
 */
#include "songlib/scanner.h"
#include "songlib/utf8_path.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace songlib {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBatchSize = 200;

struct FoundFile {
  std::string relPath;
  FileStamp stamp;
};

// The plan for one root: files to read (new or changed) and songs to remove.
struct RootPlan {
  Root root;
  std::vector<SongRecord> toRead;
  std::vector<std::int64_t> toRemove;
};

// A playlist holds one path per line: a file whose path holds a line break cannot
// be one of its entries.
bool holdsLineBreak(const std::string& path) { return path.find_first_of("\r\n") != std::string::npos; }

// path with its line breaks shown as \r and \n, so that a report stays one line.
std::string onOneLine(const std::string& path) {
  std::string text;
  for (char c : path) text += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  return text;
}

// Lists the music files below root; false when the listing was not complete.
bool listMusicFiles(const Root& root, std::vector<FoundFile>* files, std::vector<std::string>* problems) {
  std::error_code error;
  fs::recursive_directory_iterator it(utf8Path(root.localPath), fs::directory_options::skip_permission_denied, error);
  // A root that cannot be opened, such as an unplugged drive, must not look like an empty one, or
  // planRoot would remove its songs.
  if (error) {
    problems->push_back(root.localPath + ": " + error.message() + " (its songs are kept)");
    return false;
  }
  bool complete = true;
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) {
      problems->push_back(root.localPath + ": " + error.message());
      complete = false;
      break;
    }
    if (!it->is_regular_file(error) || !isMusicFileName(utf8Text(it->path().filename()))) continue;
    // The whole path is tested, so a break in a folder's name leaves out the files below it too. A
    // song already stored under such a path counts as gone.
    if (holdsLineBreak(utf8Text(it->path()))) {
      problems->push_back(onOneLine(utf8Text(it->path())) +
                          ": its name holds a line break, which no playlist can carry; left out of mixes");
      continue;
    }
    std::error_code statError;
    auto size = it->file_size(statError);
    auto time = it->last_write_time(statError);
    if (statError) {
      problems->push_back(utf8Text(it->path()) + ": " + statError.message());
      continue;
    }
    files->push_back({utf8GenericText(it->path().lexically_relative(utf8Path(root.localPath))),
                      {static_cast<std::int64_t>(size), static_cast<std::int64_t>(time.time_since_epoch().count())}});
  }
  return complete;
}

// Sorts the files of one root into unchanged, to read and to remove. With a, b and c stored and a
// changed, b deleted and d new on disk, it plans to read a under its old id and d with id 0, and
// to remove b.
Status planRoot(Catalog& catalog, const Root& root, RootPlan* plan, ScanSummary* summary) {
  plan->root = root;
  std::vector<FoundFile> files;
  bool complete = listMusicFiles(root, &files, &summary->problems);
  std::map<std::string, SongRecord> known;
  Status status = catalog.songStamps(root.id, &known);
  if (!status.ok) return status;
  summary->files += files.size();
  std::set<std::string> seen;
  for (const FoundFile& file : files) {
    seen.insert(file.relPath);
    auto old = known.find(file.relPath);
    if (old != known.end() && old->second.stamp.sameFileAs(file.stamp)) {
      ++summary->unchanged;
      continue;
    }
    SongRecord song;
    // Id 0 marks a new song, which saveBatch counts as added; a changed file keeps the id it had.
    song.id = old == known.end() ? 0 : old->second.id;
    song.rootId = root.id;
    song.relPath = file.relPath;
    song.entryPath = entryPathOf(root.uncPrefix, file.relPath);
    song.stamp = file.stamp;
    plan->toRead.push_back(song);
  }
  for (const auto& entry : known) {
    // A partial listing proves nothing about files it did not reach, so it removes no songs.
    if (complete && seen.count(entry.first) == 0) plan->toRemove.push_back(entry.second.id);
  }
  return status;
}

Status saveBatch(Catalog& catalog, std::vector<SongRecord>* batch, ScanSummary* summary) {
  Transaction transaction(catalog.database());
  Status status = transaction.status();
  for (const SongRecord& song : *batch) ++(song.id == 0 ? summary->added : summary->updated);
  if (status.ok) status = catalog.saveSongs(batch);
  batch->clear();
  return status.ok ? transaction.commit() : status;
}

// One file to read, and what reading it gave.
struct TagRead {
  // Points into a RootPlan's toRead, which must neither grow nor move while reads are going on.
  SongRecord* song = nullptr;
  std::string path;
  Status status;
  // Guarded by the mutex of ParallelTagReading; once true, no thread writes this entry or its
  // song's tags again.
  bool done = false;
};

// Reads the tags of every file on a few threads, in any order, while the calling
// thread takes the results in file order: reading is most of a scan's time, and the
// catalog has one writer.
class ParallelTagReading {
 public:
  ParallelTagReading(TagReader& reader, std::vector<TagRead>& reads) : reader_(reader), reads_(reads) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread counts as one reader, hence the loop from 1: 16 cores and 40 files start
    // 7 threads, a single file starts none.
    const std::size_t readers = std::min<std::size_t>({cores, kMaxReaders, reads.size()});
    for (std::size_t i = 1; i < readers; ++i) {
      // Without room for another thread the calling thread's own reads still go on.
      try {
        threads_.emplace_back([this] { readAll(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  ~ParallelTagReading() {
    // After this each thread makes at most the one read it has begun or is about to begin, so the
    // joins below do not wait for the rest of the files.
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }

  /// Waits for read `index` (reading files itself meanwhile) and returns it.
  TagRead& take(std::size_t index) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (reads_[index].done) return reads_[index];
        // Every file has been handed out, so there is nothing left to help with but waiting for
        // the thread that holds this one.
        if (next_ >= reads_.size()) {
          ready_.wait(lock, [&] { return reads_[index].done; });
          return reads_[index];
        }
      }
      readOne();
    }
  }

 private:
  static constexpr unsigned kMaxReaders = 8;

  void readAll() {
    while (!stop_ && readOne()) {
    }
  }

  // Reads the next unread file; false when none is left.
  bool readOne() {
    std::size_t index;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= reads_.size()) return false;
      index = next_++;
    }
    TagRead& read = reads_[index];
    // Outside the lock, or the reads would run one after another.
    Status status = reader_.read(read.path, &read.song->tags);
    {
      // Setting done under the lock makes the tags written above visible to the thread that sees
      // it.
      std::lock_guard<std::mutex> lock(mutex_);
      read.status = status;
      read.done = true;
    }
    ready_.notify_all();
    return true;
  }

  TagReader& reader_;
  std::vector<TagRead>& reads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::size_t next_ = 0;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

Status readAndSave(Catalog& catalog, TagReader& reader, std::vector<RootPlan>& plans,
                   const std::function<void(const ScanProgress&)>& progress, ScanSummary* summary) {
  std::vector<TagRead> reads;
  for (RootPlan& plan : plans) {
    for (SongRecord& song : plan.toRead) {
      reads.emplace_back();
      reads.back().song = &song;
      reads.back().path = utf8Join(plan.root.localPath, song.relPath);
    }
  }
  ScanProgress at{0, reads.size()};
  if (progress) progress(at);
  // Declared after reads, so on an early return its destructor joins the threads before reads goes
  // away.
  ParallelTagReading reading(reader, reads);
  std::vector<SongRecord> batch;
  Status status;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const TagRead& read = reading.take(i);
    if (read.status.ok) batch.push_back(*read.song);
    if (!read.status.ok) summary->problems.push_back(read.path + ": " + read.status.description);
    ++at.done;
    if (batch.size() >= kBatchSize) status = saveBatch(catalog, &batch, summary);
    if (!status.ok) return status;
    if (progress) progress(at);
  }
  // Saves the rest, fewer than kBatchSize: with 450 songs read, the last 50.
  return saveBatch(catalog, &batch, summary);
}

Status removeGone(Catalog& catalog, const std::vector<RootPlan>& plans, ScanSummary* summary) {
  Transaction transaction(catalog.database());
  Status status = transaction.status();
  for (const RootPlan& plan : plans) {
    for (std::int64_t id : plan.toRemove) {
      if (status.ok) status = catalog.removeSong(id);
      if (status.ok) ++summary->removed;
    }
  }
  return status.ok ? transaction.commit() : status;
}

}  // namespace

Status scanLibrary(Catalog& catalog, TagReader& reader,
                   const std::function<void(const ScanProgress&)>& progress, ScanSummary* summary) {
  *summary = ScanSummary();
  std::vector<Root> roots;
  Status status = catalog.roots(&roots);
  std::vector<RootPlan> plans(roots.size());
  // Planning each root before any reading gives progress its full total from the first call.
  for (std::size_t i = 0; status.ok && i < roots.size(); ++i) status = planRoot(catalog, roots[i], &plans[i], summary);
  if (status.ok) status = readAndSave(catalog, reader, plans, progress, summary);
  // Removal comes last, so a scan that failed while reading or saving removes nothing.
  if (status.ok) status = removeGone(catalog, plans, summary);
  return status;
}

}  // namespace songlib
