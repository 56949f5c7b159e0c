#include "songlib/scanner.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "songlib/scan_plan.h"
#include "songlib/utf8_path.h"

namespace songlib {
namespace {

// Songs stored in one transaction: about 20 ms of writing. Fewer a transaction
// cost more in all, as each commit writes the pages of the indexes it touched.
constexpr std::size_t kBatchSize = 1000;

// One file to read, and what reading it gave.
struct FileRead {
  SongRecord* song = nullptr;
  const std::string* rootPath = nullptr;  // the local path of the song's root
  std::string path;                       // the file's, made by the reader
  Status status;
};

// Reads the files on a few threads, in any order, while the calling thread takes
// the results in file order: reading is most of a scan's time, and the catalog
// has one writer. With one reader the calling thread reads them itself.
class ParallelReading {
 public:
  ParallelReading(std::vector<FileRead>& reads, unsigned readers, std::function<void(FileRead&)> read)
      : reads_(reads), read_(std::move(read)), done_(new std::atomic<bool>[reads.size()]) {
    for (std::size_t i = 0; i < reads.size(); ++i) done_[i] = false;
    for (unsigned i = 0; readers > 1 && i < readers && i < reads.size(); ++i) {
      // Without room for another thread the calling thread reads what is left.
      try {
        threads_.emplace_back([this] { readAll(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    threadCount_ = threads_.size();
    started_.notify_all();
  }
  ~ParallelReading() {
    next_ = reads_.size();
    for (std::thread& thread : threads_) thread.join();
  }

  /// Waits for read index (reading files itself when no thread does) and returns it.
  FileRead& take(std::size_t index) {
    while (!done_[index]) {
      if (threads_.empty() && readOne()) continue;
      std::unique_lock<std::mutex> lock(mutex_);
      waitingFor_ = index;
      ready_.wait(lock, [&] { return done_[index].load(); });
      waitingFor_ = kNone;
    }
    return reads_[index];
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Reads files until none is left, then waits for every reading thread to have
  // started: under Wine a thread still starting while others ended was seen to
  // stay held in the thread library, and the join with it.
  void readAll() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++threadsStarted_;
    started_.notify_all();
    lock.unlock();
    while (readOne()) {
    }
    lock.lock();
    started_.wait(lock, [this] { return threadsStarted_ == threadCount_; });
  }

  // Reads the next unread file; false when none is left. Only the read the
  // writer waits for wakes it.
  bool readOne() {
    const std::size_t index = next_++;
    if (index >= reads_.size()) return false;
    read_(reads_[index]);
    done_[index] = true;
    if (waitingFor_ == index) {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_.notify_one();
    }
    return true;
  }

  std::vector<FileRead>& reads_;
  std::function<void(FileRead&)> read_;
  std::unique_ptr<std::atomic<bool>[]> done_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> waitingFor_{kNone};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable started_;         // threadsStarted_ or threadCount_ changed
  std::size_t threadsStarted_ = 0;          // threads in readAll()
  std::size_t threadCount_ = kNone;         // the threads made; kNone until known
  std::vector<std::thread> threads_;
};

unsigned readerCount(unsigned jobs) {
  if (jobs > 0) return jobs;
  return std::min(std::max(1u, std::thread::hardware_concurrency()), kMostScanReaders);
}

// A batch of the scan's writes, stored in one transaction.
struct Batch {
  std::vector<SongRecord> songs;               // read: new or changed
  std::vector<SongRecord> moved;               // found again: id of the gone song, the new place
  std::vector<std::int64_t> replaced;          // songs at the places the moved songs take
  std::size_t size() const { return songs.size() + moved.size(); }
};

Status saveBatch(Catalog& catalog, Batch* batch, ScanSummary* summary) {
  if (batch->size() == 0) return Status::success();
  Transaction transaction(catalog.database());
  Status status = transaction.status();
  for (const SongRecord& song : batch->songs) ++(song.id == 0 ? summary->added : summary->updated);
  for (std::size_t i = 0; status.ok && i < batch->replaced.size(); ++i) status = catalog.removeSong(batch->replaced[i]);
  for (std::size_t i = 0; status.ok && i < batch->moved.size(); ++i) status = catalog.moveSong(batch->moved[i]);
  if (status.ok) status = catalog.saveSongs(&batch->songs);
  if (status.ok) status = catalog.noteChange();
  if (status.ok) summary->moved += batch->moved.size();
  if (status.ok) summary->removed += batch->replaced.size();
  *batch = Batch();
  return status.ok ? transaction.commit() : status;
}

// Removes the songs, in transactions of a batch each.
Status removeSongs(Catalog& catalog, const std::vector<std::int64_t>& ids, ScanSummary* summary) {
  Status status;
  for (std::size_t begin = 0; status.ok && begin < ids.size(); begin += kBatchSize) {
    Transaction transaction(catalog.database());
    status = transaction.status();
    const std::size_t end = std::min(ids.size(), begin + kBatchSize);
    for (std::size_t i = begin; status.ok && i < end; ++i) status = catalog.removeSong(ids[i]);
    if (status.ok) status = catalog.noteChange();
    if (status.ok) status = transaction.commit();
    if (status.ok) summary->removed += end - begin;
  }
  return status;
}

class ScanWriter {
 public:
  ScanWriter(Catalog& catalog, GoneSongs& gone, const ScanOptions& options, ScanSummary* summary)
      : catalog_(catalog), gone_(gone), options_(options), summary_(summary) {}

  /// Takes each read in order and stores it, a batch at a time.
  Status store(ParallelReading& reading, std::vector<FileRead>& reads) {
    ScanProgress at{0, reads.size()};
    if (options_.progress) options_.progress(at);
    Batch batch;
    for (std::size_t i = 0; i < reads.size(); ++i) {
      FileRead& read = reading.take(i);
      if (read.status.ok && !takenAsMoved(*read.song, &batch)) batch.songs.push_back(*read.song);
      if (!read.status.ok) summary_->problems.push_back(read.path + ": " + read.status.description);
      ++at.done;
      const bool stopping = stopRequested();
      if (batch.size() >= kBatchSize || stopping) {
        Status status = saveBatch(catalog_, &batch, summary_);
        if (!status.ok || stopping) return status;
      }
      if (options_.progress) options_.progress(at);
    }
    return saveBatch(catalog_, &batch, summary_);
  }

  bool stopRequested() {
    if (options_.stopRequested && options_.stopRequested->load()) summary_->stopped = true;
    return summary_->stopped;
  }

 private:
  // Puts file into the batch as the gone song it is, if it is one.
  bool takenAsMoved(SongRecord file, Batch* batch) {
    const SongRecord* gone = gone_.claim(file);
    if (!gone) return false;
    // A song at the new place before is replaced by the song that moved there.
    if (file.id != 0) batch->replaced.push_back(file.id);
    file.id = gone->id;
    batch->moved.push_back(file);
    return true;
  }

  Catalog& catalog_;
  GoneSongs& gone_;
  const ScanOptions& options_;
  ScanSummary* summary_;
};

Status scanPlaces(Catalog& catalog, TagReader& reader, const std::vector<ScanPlace>& places,
                  const ScanOptions& options, ScanSummary* summary) {
  std::vector<PlacePlan> plans(places.size());
  Status status;
  for (std::size_t i = 0; status.ok && i < places.size(); ++i) {
    status = planPlace(catalog, places[i], options.settleMs, readerCount(options.jobs), &plans[i], summary);
  }
  if (!status.ok) return status;
  GoneSongs gone(plans);
  std::vector<FileRead> reads;
  std::size_t toRead = 0;
  for (const PlacePlan& plan : plans) toRead += plan.toRead.size();
  reads.reserve(toRead);
  for (PlacePlan& plan : plans) {
    for (SongRecord& song : plan.toRead) {
      reads.emplace_back();
      reads.back().song = &song;
      reads.back().rootPath = &plan.place.root.localPath;
    }
  }
  ScanWriter writer(catalog, gone, options, summary);
  {
    ParallelReading reading(reads, readerCount(options.jobs), [&reader](FileRead& read) {
      read.path = utf8Join(*read.rootPath, read.song->relPath);
      read.status = reader.read(read.path, &read.song->tags, &read.song->contentHash);
    });
    status = writer.store(reading, reads);
  }
  if (!status.ok || writer.stopRequested()) return status;
  return removeSongs(catalog, gone.unclaimedIds(), summary);
}

}  // namespace

Status scanPaths(Catalog& catalog, TagReader& reader, const std::vector<std::string>& paths,
                 const ScanOptions& options, ScanSummary* summary) {
  *summary = ScanSummary();
  std::vector<Root> roots;
  Status status = catalog.roots(&roots);
  if (!status.ok) return status;
  return scanPlaces(catalog, reader, placesOf(roots, paths, &summary->problems), options, summary);
}

Status scanLibrary(Catalog& catalog, TagReader& reader, const ScanOptions& options, ScanSummary* summary) {
  *summary = ScanSummary();
  std::vector<Root> roots;
  Status status = catalog.roots(&roots);
  std::vector<ScanPlace> places;
  for (const Root& root : roots) places.push_back({root, ""});
  return status.ok ? scanPlaces(catalog, reader, places, options, summary) : status;
}

Status scanLibrary(Catalog& catalog, TagReader& reader,
                   const std::function<void(const ScanProgress&)>& progress, ScanSummary* summary) {
  ScanOptions options;
  options.progress = progress;
  return scanLibrary(catalog, reader, options, summary);
}

}  // namespace songlib
