// Lines of text kept in one buffer: the body of a message. A line costs its bytes and the
// eight of its end's place, where a string of its own costs some forty more, so a parsed
// message of short lines is held in about its own size.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TTextLines {
  public:
    class Iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const TTextLines* lines, size_t index) : lines_(lines), index_(index) {}
        std::string_view operator*() const { return (*lines_)[index_]; }
        std::string_view operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() { return ++index_, *this; }
        Iterator operator++(int) { return {lines_, index_++}; }
        Iterator& operator--() { return --index_, *this; }
        Iterator operator--(int) { return {lines_, index_--}; }
        Iterator& operator+=(difference_type n) { return index_ += n, *this; }
        Iterator& operator-=(difference_type n) { return index_ -= n, *this; }
        friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
        friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(Iterator a, Iterator b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(Iterator a, Iterator b) { return a.index_ == b.index_; }
        friend auto operator<=>(Iterator a, Iterator b) { return a.index_ <=> b.index_; }

      private:
        const TTextLines* lines_ = nullptr;
        size_t index_ = 0;
    };

    TTextLines() = default;
    TTextLines(std::initializer_list<std::string_view> lines);
    explicit TTextLines(const std::vector<std::string>& lines);

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    // Throws std::out_of_range past the last line.
    std::string_view at(size_t i) const {
        if (i >= size()) throw std::out_of_range("TTextLines::at");
        return (*this)[i];
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    void push_back(std::string_view line);
    // Room for `lines` more lines of `bytes` more bytes. Room already there grows at least
    // twofold, so that many small appends stay linear.
    void Reserve(size_t lines, size_t bytes);
    // Empties the lines and gives their memory back.
    void Release();
    // The lines as strings of their own (what a stored record holds).
    std::vector<std::string> ToVector() const;

    friend bool operator==(const TTextLines& a, const TTextLines& b) {
        return a.text_ == b.text_ && a.ends_ == b.ends_;
    }
    friend bool operator==(const TTextLines& a, const std::vector<std::string>& b);

  private:
    std::string text_;          // every line, one after another, without line ends
    std::vector<size_t> ends_;  // where each line ends in text_
};
