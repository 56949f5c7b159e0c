#include "songlib/folder_listing.h"

#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>

#include "songlib/utf8_path.h"

namespace songlib {
namespace {

namespace fs = std::filesystem;

// What the listing of one folder found: the files taken, the folders in it, and
// whether it failed.
struct FolderContent {
  std::vector<ListedFile> files;
  std::vector<fs::path> folders;
  std::error_code error;
};

FolderContent listOneFolder(const fs::path& path, bool (*wanted)(const std::string&)) {
  FolderContent content;
  std::error_code& error = content.error;
  fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code kindError;
    // The kind the system listed the entry as: a link to a folder is no folder here.
    if (entry.symlink_status(kindError).type() == fs::file_type::directory) {
      content.folders.push_back(entry.path());
    } else if (wanted(utf8Text(entry.path().filename())) && entry.is_regular_file(kindError)) {
      content.files.push_back(listedFile(entry.path()));
    }
  }
  return content;
}

// The folders of one tree, listed by whichever thread is free; each folder's
// listing hands the folders in it to the others.
class TreeListing {
 public:
  TreeListing(const fs::path& top, bool (*wanted)(const std::string&)) : wanted_(wanted) { pending_.push_back(top); }

  /// Lists folders until none is left and every thread of the listing has
  /// started, on any number of threads at once.
  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++started_;
    changed_.notify_all();
    for (;;) {
      changed_.wait(lock, [this] { return !pending_.empty() || (busy_ == 0 && started_ == threads_); });
      if (pending_.empty()) return;
      const fs::path folder = std::move(pending_.front());
      pending_.pop_front();
      ++busy_;
      lock.unlock();
      FolderContent content = listOneFolder(folder, wanted_);
      lock.lock();
      take(folder, std::move(content));
      --busy_;
      changed_.notify_all();
    }
  }

  /// The threads that will run work(), the calling one among them: none leaves
  /// before all have started (under Wine a thread still starting while others
  /// ended was seen to stay held in the thread library, and its join with it).
  void expect(unsigned threads) {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_ = threads;
    changed_.notify_all();
  }

  /// What was found; once every work() has returned.
  FolderTree& result() { return tree_; }

 private:
  void take(const fs::path& folder, FolderContent content) {
    if (content.error) tree_.failures.emplace_back(utf8Text(folder), content.error);
    std::move(content.folders.begin(), content.folders.end(), std::back_inserter(pending_));
    if (tree_.files.empty()) {
      tree_.files = std::move(content.files);
    } else {
      std::move(content.files.begin(), content.files.end(), std::back_inserter(tree_.files));
    }
  }

  bool (*const wanted_)(const std::string&);
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<fs::path> pending_;  // folders not yet listed
  unsigned busy_ = 0;             // folders being listed
  unsigned started_ = 0;          // threads in work()
  unsigned threads_ = 0;          // threads that will be; 0: not known yet
  FolderTree tree_;
};

}  // namespace

ListedFile listedFile(const fs::path& path) {
  ListedFile file;
  file.path = utf8Text(path);
  const auto size = fs::file_size(path, file.error);
  if (!file.error) file.modified = fs::last_write_time(path, file.error);
  if (!file.error) file.size = static_cast<std::int64_t>(size);
  else file.modified = fs::file_time_type();
  return file;
}

FolderTree listFolderTree(const fs::path& folder, unsigned threads, bool (*wanted)(const std::string& name)) {
  TreeListing listing(folder, wanted);
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < threads; ++i) {
    // Without room for another thread the ones there list what is left.
    try {
      helpers.emplace_back([&listing] { listing.work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  listing.expect(static_cast<unsigned>(helpers.size()) + 1);
  listing.work();
  for (std::thread& helper : helpers) helper.join();
  return std::move(listing.result());
}

}  // namespace songlib
