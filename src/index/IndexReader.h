// Answers a search from the index file, for one thread: the candidates of a mailbox when
// the index holds it as it is on disk now (its stamp), else nothing, so the search reads
// the mailbox itself. A text of fewer than three characters, or one that is not sound
// UTF-8, is not answered (the trigram index cannot find it); neither is anything when the
// file is missing or damaged.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "find/CaseFold.h"
#include "find/FindIndex.h"

class TSearchIndex;

// How a search's criteria are asked of the index; nullopt when the index cannot answer
// them whatever it holds.
struct TIndexQuery;
std::optional<TIndexQuery> IndexQueryFor(const TFindCriteria& criteria, TCaseFolder& folder);

class TIndexReader : public IFindIndex {
  public:
    // `damaged` (may be null) is set when the file turns out damaged.
    explicit TIndexReader(std::string indexPath, std::atomic<bool>* damaged = nullptr);
    ~TIndexReader() override;

    std::optional<TIndexAnswer> Lookup(const TFindCriteria& criteria,
                                       const std::string& path) override;

  private:
    std::string indexPath_;
    std::atomic<bool>* damaged_;
    std::unique_ptr<TSearchIndex> index_;
    TCaseFolder folder_;
};
