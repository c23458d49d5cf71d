#pragma once
// Gzip members decoded ahead on other threads. A file of many members
// (concatenated .gz files, blocked formats) is decoded one member after the
// other, but every member starts without history, so each one can be
// decoded on its own once its first byte is known. That byte is known only
// when the member before has been decoded; so every place in a stretch of
// input where a member header could begin is decoded on a guess, and the
// reader takes a result only when its own member boundary falls there. The
// reader decides everything else as it would alone: a guess that fails
// (corrupt data, a member reaching past the stretch, too much output) is
// dropped, and the reader decodes that member itself.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace decompress {

// A member decoded on a guess.
struct DecodedMember {
  std::vector<unsigned char> output;
  std::size_t end = 0;  // offset just past its trailer, from the stretch start
  bool usable = false;  // decoded whole, trailer checked
};

class MemberPool {
 public:
  // Compressed input one stretch holds, and the most output the results
  // waiting to be taken may hold (each thread may go past it once).
  static constexpr std::size_t kStretch = 4 << 20;
  static constexpr std::size_t kHeldOutput = 16 << 20;
  // Members expanding to more than this are left to the reader.
  static constexpr std::size_t kMemberOutput = 4 << 20;

  explicit MemberPool(unsigned threads);
  ~MemberPool();
  MemberPool(const MemberPool&) = delete;
  MemberPool& operator=(const MemberPool&) = delete;

  // Starts on the stretch data[0 .. size), of which 16 more bytes must be
  // readable and all of it must stay unchanged until finish().
  void start(const unsigned char* data, std::size_t size);
  // The member that begins at `offset` of the stretch, waiting for it if it
  // is being decoded; null when none was guessed there or its guess
  // failed. Offsets must grow from call to call: results before `offset`
  // are dropped. The result stays valid until the next call.
  const DecodedMember* member_at(std::size_t offset);
  // Ends the stretch: returns once no thread reads it any more.
  void finish();

  bool active() const { return active_.load(); }

 private:
  // A guess goes from untaken to busy to ready, unless the reader passes
  // it first; the one that moves it on last frees its output.
  enum State : int { kUntaken, kBusy, kReady, kPassed };
  struct Guess {
    std::size_t offset = 0;
    std::atomic<int> state{kUntaken};
    DecodedMember result;
  };
  void work();
  bool may_take() const;
  void pass(Guess& guess);

  std::vector<std::thread> threads_;
  // Set by start() while no thread works; read by the threads after they
  // see active_.
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::unique_ptr<Guess[]> guesses_;  // in offset order
  std::size_t count_ = 0;

  std::atomic<bool> active_{false};
  std::atomic<std::size_t> next_guess_{0};  // the one a thread takes next
  std::atomic<std::size_t> held_{0};        // output bytes of results not yet passed
  std::atomic<int> busy_{0};                // threads that may read the stretch
  std::size_t cursor_ = 0;                  // the reader's: those before it are passed

  // Threads without work sleep here until start() or room.
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::atomic<int> sleeping_{0};
  bool stopping_ = false;
};

// The offsets in data[0 .. size) where a gzip member header could begin.
std::vector<std::size_t> member_guesses(const unsigned char* data, std::size_t size);

}  // namespace decompress
