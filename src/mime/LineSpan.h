// Lines of one message buffer, each kept as its place in the buffer: eight bytes a line
// where a string_view takes sixteen, so a message of short lines is split at little cost.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

// A line: its first byte's offset from the buffer's start and its length, line end left out.
struct TLineRef {
    uint32_t Offset = 0;
    uint32_t Length = 0;
};
using TLineRefs = std::vector<TLineRef>;

// A run of lines of one buffer, read as string_views.
class LineSpan {
  public:
    class Iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const char* base, const TLineRef* at) : base_(base), at_(at) {}
        std::string_view operator*() const { return {base_ + at_->Offset, at_->Length}; }
        std::string_view operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() { return ++at_, *this; }
        Iterator operator++(int) { return {base_, at_++}; }
        Iterator& operator--() { return --at_, *this; }
        Iterator operator--(int) { return {base_, at_--}; }
        Iterator& operator+=(difference_type n) { return at_ += n, *this; }
        Iterator& operator-=(difference_type n) { return at_ -= n, *this; }
        friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
        friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(Iterator a, Iterator b) { return a.at_ - b.at_; }
        friend bool operator==(Iterator a, Iterator b) { return a.at_ == b.at_; }
        friend auto operator<=>(Iterator a, Iterator b) { return a.at_ <=> b.at_; }

      private:
        const char* base_ = nullptr;
        const TLineRef* at_ = nullptr;
    };

    LineSpan() = default;
    LineSpan(const char* base, std::span<const TLineRef> refs) : base_(base), refs_(refs) {}

    size_t size() const { return refs_.size(); }
    bool empty() const { return refs_.empty(); }
    std::string_view operator[](size_t i) const {
        return {base_ + refs_[i].Offset, refs_[i].Length};
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    LineSpan subspan(size_t offset, size_t count = std::dynamic_extent) const {
        return {base_, refs_.subspan(offset, count)};
    }
    Iterator begin() const { return {base_, refs_.data()}; }
    Iterator end() const { return {base_, refs_.data() + refs_.size()}; }
    const char* Base() const { return base_; }
    std::span<const TLineRef> Refs() const { return refs_; }

  private:
    const char* base_ = nullptr;
    std::span<const TLineRef> refs_;
};
