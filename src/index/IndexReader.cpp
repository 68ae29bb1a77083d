/*
 * Turns find criteria into an index query and answers lookups through a connection that is opened
 * lazily and dropped on any index error.
 */
#include "index/IndexReader.h"

#include "index/IndexText.h"
#include "index/MailboxStamp.h"
#include "index/SearchIndex.h"

namespace {

// A trigram index finds texts of at least this many characters.
constexpr size_t kShortestText = 3;

}  // namespace

std::optional<TIndexQuery> IndexQueryFor(const TFindCriteria& criteria, TCaseFolder& folder) {
    if (!criteria.Usable()) return std::nullopt;
    TIndexQuery query;
    // A search with case finds a subset of what the folded text finds.
    query.Folded = folder.Fold(criteria.Text);
    // Length is counted in characters, not bytes: "äbc" is four bytes but three characters, so it
    // passes.
    if (!IsCleanUtf8(query.Folded) || Utf8Length(query.Folded) < kShortestText) {
        return std::nullopt;
    }
    query.Subject = criteria.Subject;
    query.Author = criteria.Author;
    query.Body = criteria.Body;
    // A case-sensitive search has every folded hit marked for checking against the message.
    query.CheckAll = criteria.CaseSensitive;
    return query;
}

TIndexReader::TIndexReader(std::string indexPath, std::atomic<bool>* damaged)
    : indexPath_(std::move(indexPath)), damaged_(damaged) {}

TIndexReader::~TIndexReader() = default;

std::optional<TIndexAnswer> TIndexReader::Lookup(const TFindCriteria& criteria,
                                                 const std::string& path) {
    const std::optional<TIndexQuery> query = IndexQueryFor(criteria, folder_);
    if (!query) return std::nullopt;
    try {
        // Opened without create, so a reader never makes the file; a missing file ends in nullopt.
        if (!index_) index_ = std::make_unique<TSearchIndex>(indexPath_, false);
        return index_->Lookup(path, MailboxStamp(path), *query);
    } catch (const ESearchIndex& e) {
        if (e.Damaged() && damaged_) *damaged_ = true;
        // The connection is dropped so the next lookup opens the file afresh, which may have been
        // remade by then.
        index_.reset();
        return std::nullopt;
    }
}
