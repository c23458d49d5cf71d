/*
 * Looks for places in a stretch of input where a gzip member could begin and decodes from them on
 * worker threads, while the reader collects the results in offset order. Threads claim guesses
 * through next_guess_, the reader moves cursor_ forward, and the atomic state of each guess
 * settles which side disposes of its output. Each start() needs the stretch before it finished.
 */
#include "member_pool.h"

#include <algorithm>
#include <cstring>

#include "gzip_reader.h"

namespace decompress {
namespace {

// Decodes the member whose header begins at data[0] into `result`, through
// `scratch`; it is usable only if the whole member, trailer included, lies
// in data[0 .. size) and expands to at most kMemberOutput bytes.
void decode_guess(GzipReader& reader, std::vector<unsigned char>& scratch, const unsigned char* data,
                  std::size_t size, DecodedMember& result) {
  constexpr std::size_t kHeaderStart = 3;  // magic and method, read by open
  reader.restart(data + kHeaderStart, size - kHeaderStart);
  if (reader.open(data, true) != 0) return;
  std::size_t held = 0;
  for (;;) {
    // The buffer doubles only when full: from empty, a member of exactly 4 MiB fills it after six
    // doublings of 64 KiB, and a seventh makes room for the read that finds the end.
    if (held == scratch.size()) scratch.resize(std::max<std::size_t>(2 * held, 64 * 1024));
    int error = 0;
    long n = reader.read(scratch.data() + held, scratch.size() - held, error);
    if (n < 0) return;
    if (n == 0) break;
    held += static_cast<std::size_t>(n);
    if (held > MemberPool::kMemberOutput) return;
  }
  result.output.assign(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(held));
  result.end = kHeaderStart + reader.consumed();
  result.usable = true;
}

}  // namespace

std::vector<std::size_t> member_guesses(const unsigned char* data, std::size_t size) {
  constexpr unsigned char kFlagsRefused = 0xE2;
  std::vector<std::size_t> offsets;
  const unsigned char* p = data;
  const unsigned char* end = data + size;
  while (end - p >= 4) {
    // The search stops three bytes short so that p[1] to p[3] can be read: with 4 bytes left, only
    // the first is tried.
    p = static_cast<const unsigned char*>(std::memchr(p, 0x1F, static_cast<std::size_t>(end - p - 3)));
    if (p == nullptr) break;
    if ((p[1] == 0x8B || p[1] == 0x9E) && p[2] == 8 && !(p[3] & kFlagsRefused))
      offsets.push_back(static_cast<std::size_t>(p - data));
    ++p;
  }
  return offsets;
}

MemberPool::MemberPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

MemberPool::~MemberPool() {
  finish();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void MemberPool::start(const unsigned char* data, std::size_t size) {
  std::vector<std::size_t> offsets = member_guesses(data, size);
  {
    std::lock_guard lock(mutex_);
    data_ = data;
    size_ = size;
    count_ = offsets.size();
    guesses_ = std::make_unique<Guess[]>(count_);
    for (std::size_t i = 0; i < count_; ++i) guesses_[i].offset = offsets[i];
    next_guess_ = 0;
    held_ = 0;
    cursor_ = 0;
    // Set last, because a thread that is awake tests active_ without the lock and then uses the
    // fields above.
    active_ = true;
  }
  work_ready_.notify_all();
}

bool MemberPool::may_take() const { return active_ && next_guess_ < count_ && held_ < kHeldOutput; }

void MemberPool::work() {
  GzipReader reader;
  std::vector<unsigned char> scratch;
  for (;;) {
    // Counted before active_ is tested, while finish() clears active_ before waiting on the count:
    // either the thread sees the stretch ended or finish() waits for it.
    ++busy_;
    if (!may_take()) {
      --busy_;
      busy_.notify_all();
      std::unique_lock lock(mutex_);
      ++sleeping_;
      work_ready_.wait(lock, [&] { return stopping_ || may_take(); });
      --sleeping_;
      if (stopping_) return;
      continue;
    }
    std::size_t index = next_guess_++;
    // Several threads can pass may_take() for the last guess: with count_ 5 and next_guess_ 4, two
    // of them get 4 and 5, and the second finds nothing to do.
    if (index < count_) {
      Guess& guess = guesses_[index];
      int untaken = kUntaken;
      if (guess.state.compare_exchange_strong(untaken, kBusy)) {
        decode_guess(reader, scratch, data_ + guess.offset, size_ - guess.offset, guess.result);
        guess.result.end += guess.offset;
        std::size_t bytes = guess.result.output.size();
        // Added before the result turns ready, since pass() may subtract it right afterwards and
        // the unsigned count would wrap.
        held_ += bytes;
        int busy = kBusy;
        if (guess.state.compare_exchange_strong(busy, kReady)) {
          guess.state.notify_one();
        } else {
          held_ -= bytes;  // passed meanwhile
          std::vector<unsigned char>().swap(guess.result.output);
        }
      }
    }
    if (--busy_ == 0) busy_.notify_all();
  }
}

void MemberPool::pass(Guess& guess) {
  if (guess.state.exchange(kPassed) != kReady) return;  // a thread has it, or nobody will
  held_ -= guess.result.output.size();
  std::vector<unsigned char>().swap(guess.result.output);
}

const DecodedMember* MemberPool::member_at(std::size_t offset) {
  // With guesses at 0, 40 and 900, a call for 900 passes the first two. The guess at the cursor is
  // kept, so its result outlives this call.
  for (; cursor_ < count_ && guesses_[cursor_].offset < offset; ++cursor_) pass(guesses_[cursor_]);
  if (sleeping_ > 0 && may_take()) {
    // The lock keeps the notice from falling between a sleeper's test and its wait.
    std::lock_guard lock(mutex_);
    work_ready_.notify_all();
  }
  if (cursor_ == count_ || guesses_[cursor_].offset != offset) return nullptr;
  Guess& guess = guesses_[cursor_];
  int state;
  while ((state = guess.state.load()) == kUntaken || state == kBusy) guess.state.wait(state);
  return guess.result.usable ? &guess.result : nullptr;
}

void MemberPool::finish() {
  if (!active_) return;
  active_ = false;
  for (int busy; (busy = busy_.load()) != 0;) busy_.wait(busy);
  // Sleeping threads look at the stretch under the lock.
  std::lock_guard lock(mutex_);
  for (std::size_t i = cursor_; i < count_; ++i) pass(guesses_[i]);
  guesses_.reset();
  count_ = 0;
  held_ = 0;
}

}  // namespace decompress
