/*
 * Groups messages into threads for display. Add hashes a message's first Message-ID to find or
 * create its node, then links the ids of its References and In-Reply-To headers parent to child;
 * ids not seen yet get placeholder nodes that a later message with that id takes over. A message
 * with no usable reference is joined to another by its subject with answer prefixes stripped.
 * Nodes sit in one vector and point at each other by index, and two probing tables map id and
 * subject hashes to node indices. Remove only frees a node's slot, so placeholders keep holding
 * their replies; Threads and ThreadOf walk the links and order messages by the dates a caller
 * supplies.
 */
#include "store/ThreadIndex.h"

#include <algorithm>
#include <cstring>

#include "mime/MessageReferences.h"

namespace {

// FNV-1a, 64 bits; 0 is kept for "no key".
uint64_t HashOf(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Key 0 marks an empty table slot, so a hash that comes out as 0 is stored as 1.
    return hash == 0 ? 1 : hash;
}

// Only ASCII letters are folded; the bytes of multibyte UTF-8 characters pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    }
    return true;
}

// Reply and forward words of common languages, each followed by an optional counter
// ("[2]", "(2)") and a colon (also the full-width one).
constexpr const char* kAnswerWords[] = {"re",
                                        "fwd",
                                        "fw",
                                        "aw",
                                        "wg",
                                        "sv",
                                        "vs",
                                        "antw",
                                        "tr",
                                        "rif",
                                        "r",
                                        "odp",
                                        "ynt",
                                        "enc",
                                        "res",
                                        "rv",
                                        "ref",
                                        "vl",
                                        "vb",
                                        "doorst",
                                        "\xCE\x91\xCE\xA0",
                                        "\xE5\x9B\x9E\xE5\xA4\x8D",
                                        "\xE8\xBD\xAC\xE5\x8F\x91",
                                        "\xE7\xAD\x94\xE5\xA4\x8D"};

// Returns the index just past the colon that ends a prefix whose word ends at `at`, or 0 when
// there is none. For "re[2]: x" with `at` 2, the bracket holds the digit 2 and closes at index 4,
// the colon sits at 5, and the result is 6.
size_t ColonAt(std::string_view text, size_t at) {
    if (at < text.size() && (text[at] == '[' || text[at] == '(')) {
        const char close = text[at] == '[' ? ']' : ')';
        size_t end = at + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // Empty or unclosed brackets, or anything but digits inside them, mean no prefix.
        if (end == at + 1 || end >= text.size() || text[end] != close) return 0;
        at = end + 1;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (text.substr(at).starts_with(":")) return at + 1;
    if (text.substr(at).starts_with("\xEF\xBC\x9A")) return at + 3;  // full-width colon
    return 0;
}

// The length of the answer prefix that starts `text`, 0 when none does.
size_t AnswerPrefixLength(std::string_view text, const std::vector<std::string>& extra) {
    // Extra prefixes are matched whole, with folded case and no colon required, and they are tried
    // before the built-in words.
    for (const std::string& prefix : extra) {
        if (!prefix.empty() && StartsWithFolded(text, prefix)) return prefix.size();
    }
    for (const char* word : kAnswerWords) {
        const std::string_view w(word);
        // A word counts only when ColonAt finds the colon after it. "Rebate: x" starts with both
        // "re" and "r", but neither is followed by a colon, so it has no prefix.
        if (!StartsWithFolded(text, w)) continue;
        if (const size_t end = ColonAt(text, w.size())) return end;
    }
    return 0;
}

}  // namespace

// Strips prefixes again and again, trimming blanks between them. "Re: Fwd: Plan " gives "plan"
// with isAnswer set: "re" ends at 3, "Fwd:" then ends at 4, and the trailing space is trimmed
// before lowercasing.
std::string ThreadSubject(std::string_view subject, const std::vector<std::string>& extraPrefixes,
                          bool& isAnswer) {
    isAnswer = false;
    for (;;) {
        // Every byte up to the space, control bytes included, counts as blank.
        while (!subject.empty() && static_cast<unsigned char>(subject.front()) <= ' ')
            subject.remove_prefix(1);
        const size_t prefix = AnswerPrefixLength(subject, extraPrefixes);
        if (prefix == 0) break;
        isAnswer = true;
        subject.remove_prefix(prefix);
    }
    while (!subject.empty() && static_cast<unsigned char>(subject.back()) <= ' ')
        subject.remove_suffix(1);
    std::string out;
    out.reserve(subject.size());
    for (char c : subject) out.push_back(Lower(c));
    return out;
}

// --- the table ---

int32_t TThreadIndex::TTable::Find(uint64_t key) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    // Linear probing. The slot count is a power of two, so the mask wraps the index, and Put
    // always leaves an empty slot, which ends the loop. Only the 64-bit hashes are compared, so
    // two ids with the same hash share one node.
    for (size_t i = key & mask;; i = (i + 1) & mask) {
        if (slots_[i].Key == key) return slots_[i].Node;
        if (slots_[i].Key == 0) return -1;
    }
}

void TThreadIndex::TTable::Put(uint64_t key, int32_t node) {
    // Up to four fifths full: probes stay short, and the table small.
    if ((used_ + 1) * 5 > slots_.size() * 4) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = key & mask;; i = (i + 1) & mask) {
        if (slots_[i].Key == key) {
            slots_[i].Node = node;
            return;
        }
        if (slots_[i].Key == 0) {
            slots_[i] = {key, node};
            ++used_;
            return;
        }
    }
}

void TThreadIndex::TTable::Grow() {
    // The size starts at 16 and then doubles, keeping it a power of two; the old entries are put
    // back through Put into the larger table.
    std::vector<TEntry> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const TEntry& e : old) {
        if (e.Key != 0) Put(e.Key, e.Node);
    }
}

void TThreadIndex::TTable::Clear() {
    // Swapping with an empty vector also frees the memory.
    std::vector<TEntry>().swap(slots_);
    used_ = 0;
}

// --- linking ---

TThreadIndex::TThreadIndex(std::vector<std::string> extraPrefixes)
    : prefixes_(std::move(extraPrefixes)) {}

// A node's index stays valid until Clear, because nodes are only ever appended.
int32_t TThreadIndex::NewNode() {
    nodes_.push_back(TNode{});
    return static_cast<int32_t>(nodes_.size() - 1);
}

// An id not seen yet gets a placeholder node, which a message carrying that id takes over later in
// Add.
int32_t TThreadIndex::NodeFor(uint64_t id) {
    int32_t node = ids_.Find(id);
    if (node < 0) {
        node = NewNode();
        ids_.Put(id, node);
    }
    return node;
}

// True when `node` is `of` itself or one of its parents. Links are refused when this holds, so the
// links never form a cycle.
bool TThreadIndex::IsAncestor(int32_t node, int32_t of) const {
    for (int32_t at = of; at >= 0; at = nodes_[static_cast<size_t>(at)].Parent) {
        if (at == node) return true;
    }
    return false;
}

// Prepends the child to the parent's child list. The child must have no parent yet, which callers
// ensure with Unlink or a Parent check.
void TThreadIndex::Link(int32_t child, int32_t parent) {
    TNode& c = nodes_[static_cast<size_t>(child)];
    TNode& p = nodes_[static_cast<size_t>(parent)];
    c.Parent = parent;
    c.NextSibling = p.FirstChild;
    p.FirstChild = child;
}

void TThreadIndex::Unlink(int32_t child) {
    TNode& c = nodes_[static_cast<size_t>(child)];
    if (c.Parent < 0) return;
    // Walks the parent's sibling chain to the link that points at the child, then splices it out.
    int32_t* link = &nodes_[static_cast<size_t>(c.Parent)].FirstChild;
    while (*link != child) link = &nodes_[static_cast<size_t>(*link)].NextSibling;
    *link = c.NextSibling;
    c.Parent = -1;
    c.NextSibling = -1;
}

int32_t TThreadIndex::RootOf(int32_t node) const {
    while (nodes_[static_cast<size_t>(node)].Parent >= 0)
        node = nodes_[static_cast<size_t>(node)].Parent;
    return node;
}

// The holder counts only while its node holds a message. For "Plan" A followed by "Re: Plan" B, B
// becomes A's child; a later "Plan" C replaces A as the holder, and later answers go under C. An
// answer whose holder lies below it is neither linked nor stored.
void TThreadIndex::LinkBySubject(int32_t node, const cThreadMessage& message) {
    bool isAnswer = false;
    const std::string subject = ThreadSubject(message.Subject, prefixes_, isAnswer);
    if (subject.empty()) return;
    const uint64_t key = HashOf(subject);
    const int32_t holder = subjects_.Find(key);
    const bool held = holder >= 0 && nodes_[static_cast<size_t>(holder)].Slot >= 0;
    if (isAnswer && held && !IsAncestor(node, holder)) {
        Link(node, holder);
    } else if (!isAnswer || !held) {
        subjects_.Put(key, node);  // the latest start of the subject, or its first answer
    }
}

void TThreadIndex::Add(int slot, const cThreadMessage& message) {
    if (slot < 0) return;
    // Re-adding a slot first frees its old node, whose links stay in place.
    Remove(slot);
    const size_t s = static_cast<size_t>(slot);
    if (nodeOfSlot_.size() <= s) nodeOfSlot_.resize(s + 1, -1);

    uint64_t own = 0;
    ForEachMessageId(message.MessageId, [&own](std::string_view id) {
        // Only the first id of Message-ID names the node; 0 means the message has none.
        if (own == 0) own = HashOf(id);
    });
    int32_t node = own == 0 ? -1 : ids_.Find(own);
    if (node < 0) {
        // A placeholder created earlier by another message's references is taken over here,
        // together with the replies already linked under it.
        node = own == 0 ? NewNode() : NodeFor(own);
    } else if (nodes_[static_cast<size_t>(node)].Slot >= 0) {
        node = NewNode();  // the same id twice: the second copy stands apart
    }
    nodes_[static_cast<size_t>(node)].Slot = slot;
    nodeOfSlot_[s] = node;
    ++count_;

    // The chain of parents, oldest first; In-Reply-To ends it when References does not.
    std::vector<uint64_t>& chain = chain_;
    // The member buffer is reused, so chains allocate again only when they grow.
    chain.clear();
    ForEachMessageId(message.References, [&](std::string_view id) { chain.push_back(HashOf(id)); });
    int parents = 0;
    uint64_t replyTo = 0;
    ForEachMessageId(message.InReplyTo, [&](std::string_view id) {
        if (parents++ == 0) replyTo = HashOf(id);
    });
    // In-Reply-To is used only when it holds exactly one id, and it is appended unless References
    // already ends with it: References <a> <b> with In-Reply-To <c> gives the chain a, b, c.
    if (parents == 1 && (chain.empty() || chain.back() != replyTo)) chain.push_back(replyTo);
    // The message's own id is removed so that it cannot become its own parent.
    if (own != 0) std::erase(chain, own);

    int32_t previous = -1;
    for (uint64_t id : chain) {
        const int32_t at = NodeFor(id);
        // A node that already has a parent keeps it, so the first chain to link an id wins for
        // every node except the message itself.
        if (previous >= 0 && at != previous && nodes_[static_cast<size_t>(at)].Parent < 0 &&
            !IsAncestor(at, previous)) {
            Link(at, previous);
        }
        previous = at;
    }
    TNode& self = nodes_[static_cast<size_t>(node)];
    // The last id of the chain is the direct parent.
    if (previous >= 0) {
        // The message's own references say best who its parent is.
        if (self.Parent != previous && !IsAncestor(node, previous)) {
            Unlink(node);
            Link(node, previous);
        }
    } else if (self.Parent < 0) {
        // The subject is used only when the message has no reference at all and no reply has
        // placed it already.
        LinkBySubject(node, message);
    }
}

// The node stays in the tree as a placeholder and its id stays in the table, so a later Add of the
// same id takes the node back and its replies stay grouped.
void TThreadIndex::Remove(int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= nodeOfSlot_.size()) return;
    const int32_t node = nodeOfSlot_[static_cast<size_t>(slot)];
    if (node < 0) return;
    nodes_[static_cast<size_t>(node)].Slot = -1;
    nodeOfSlot_[static_cast<size_t>(slot)] = -1;
    --count_;
}

void TThreadIndex::Clear() {
    nodes_.clear();
    ids_.Clear();
    subjects_.Clear();
    nodeOfSlot_.clear();
    count_ = 0;
}

void TThreadIndex::Reserve(size_t messages) {
    nodes_.reserve(messages);
    nodeOfSlot_.reserve(messages);
}

// --- the threads as shown ---

cThread TThreadIndex::Collect(int32_t root, const TDateOf& dateOf) const {
    // A message's date; a node that only stands for a missing parent sorts by its first
    // reply, so a thread keeps the order its messages came in.
    const auto keyOf = [&](int32_t node) {
        const TNode& n = nodes_[static_cast<size_t>(node)];
        if (n.Slot >= 0) return dateOf(n.Slot);
        // A placeholder with no direct reply that holds a message gets 1e300, which sorts it after
        // every dated node.
        double first = 1e300;
        for (int32_t c = n.FirstChild; c >= 0; c = nodes_[static_cast<size_t>(c)].NextSibling) {
            const int32_t slot = nodes_[static_cast<size_t>(c)].Slot;
            if (slot >= 0) first = std::min(first, dateOf(slot));
        }
        return first;
    };
    cThread thread;
    struct TVisit {
        int32_t Node;
        int Depth;
    };
    // An explicit stack instead of recursion, so deep threads cannot exhaust the call stack.
    std::vector<TVisit> stack{{root, 0}};
    std::vector<std::pair<double, int32_t>> kids;
    while (!stack.empty()) {
        const TVisit at = stack.back();
        stack.pop_back();
        const TNode& n = nodes_[static_cast<size_t>(at.Node)];
        // Placeholders add no depth: two replies to a missing parent both appear at the
        // placeholder's own depth.
        int childDepth = at.Depth;
        if (n.Slot >= 0) {
            const double date = dateOf(n.Slot);
            if (thread.Entries.empty() || date > thread.Newest) thread.Newest = date;
            thread.Entries.push_back({n.Slot, at.Depth});
            ++childDepth;
        }
        kids.clear();
        for (int32_t c = n.FirstChild; c >= 0; c = nodes_[static_cast<size_t>(c)].NextSibling)
            kids.emplace_back(keyOf(c), c);
        // Newest pushed first, so the oldest reply is visited first.
        std::sort(kids.begin(), kids.end(), [](const auto& a, const auto& b) {
            // Ties are broken by node index, so equal dates keep a fixed order.
            return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
        for (const auto& kid : kids) stack.push_back({kid.second, childDepth});
    }
    return thread;
}

// Roots are the nodes without a parent. A placeholder with no children is skipped, and a thread
// that holds no message is dropped. The stable sort puts the newest threads first and keeps node
// order among equal dates.
std::vector<cThread> TThreadIndex::Threads(const TDateOf& dateOf) const {
    std::vector<cThread> threads;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].Parent >= 0) continue;
        if (nodes_[i].Slot < 0 && nodes_[i].FirstChild < 0) continue;
        cThread thread = Collect(static_cast<int32_t>(i), dateOf);
        if (!thread.Entries.empty()) threads.push_back(std::move(thread));
    }
    std::stable_sort(threads.begin(), threads.end(),
                     [](const cThread& a, const cThread& b) { return a.Newest > b.Newest; });
    return threads;
}

cThread TThreadIndex::ThreadOf(int slot, const TDateOf& dateOf) const {
    if (slot < 0 || static_cast<size_t>(slot) >= nodeOfSlot_.size()) return {};
    const int32_t node = nodeOfSlot_[static_cast<size_t>(slot)];
    // Collects the whole thread from the root, not only the part below this slot; an unknown or
    // removed slot gives an empty thread.
    return node < 0 ? cThread{} : Collect(RootOf(node), dateOf);
}

size_t TThreadIndex::MemoryBytes() const {
    // Counts capacities rather than sizes, since reserved memory is held as well.
    return nodes_.capacity() * sizeof(TNode) + ids_.Bytes() + subjects_.Bytes() +
           nodeOfSlot_.capacity() * sizeof(int32_t) + chain_.capacity() * sizeof(uint64_t);
}
