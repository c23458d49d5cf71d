#pragma once
// Where the records of one kind live until exit: blocks of a fixed number
// of records, so that a record never moves once made and making one
// allocates only when a block is full. (A deque's blocks hold a few
// hundred bytes: a malloc for every four target cells.)
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace mk {

template <class Record, std::size_t kBlockSize = 256>
class RecordStore {
 public:
  // A new record, value-initialised.
  Record& emplace_back() {
    if (size_ % kBlockSize == 0) blocks_.push_back(std::make_unique<Block>());
    Record& record = (*blocks_.back())[size_ % kBlockSize];
    ++size_;
    return record;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Record& operator[](std::size_t i) { return (*blocks_[i / kBlockSize])[i % kBlockSize]; }
  const Record& operator[](std::size_t i) const { return (*blocks_[i / kBlockSize])[i % kBlockSize]; }

  template <class Store, class Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Record;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;
    Iterator() = default;
    Iterator(Store* store, std::size_t i) : store_(store), i_(i) {}
    reference operator*() const { return (*store_)[i_]; }
    pointer operator->() const { return &(*store_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }

   private:
    Store* store_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = Iterator<RecordStore, Record>;
  using const_iterator = Iterator<const RecordStore, const Record>;
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  // The records of a block are made with it, value-initialised as a new
  // record is.
  using Block = std::array<Record, kBlockSize>;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace mk
