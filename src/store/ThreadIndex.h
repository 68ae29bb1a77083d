// Conversations of a message listing: messages grouped into threads by the ids they carry
// (Message-ID, In-Reply-To, References), after the well-known container algorithm of
// mail threading, from header rows alone. Messages without any reference fall back to the
// subject: one whose subject carries a reply or forward prefix joins the latest thread
// started under the same bare subject.
//
// The index keeps 64-bit hashes of the ids, never the texts, so its memory stays small and
// fixed per message. Two different ids with the same hash would join their threads; at
// 64 bits that is not expected below billions of ids.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the index reads of one message: texts of its header row.
struct cThreadMessage {
    std::string_view MessageId;
    std::string_view InReplyTo;
    std::string_view References;
    std::string_view Subject;
};

// One row of a shown thread: the caller's message number and its depth below the top.
struct cThreadEntry {
    int Slot = -1;
    int Depth = 0;
};

// A thread as shown: its messages in tree order (a parent before its replies, replies
// oldest first) and the date of its newest message.
struct cThread {
    std::vector<cThreadEntry> Entries;
    double Newest = 0;
};

// The subject a thread is known by: reply and forward prefixes ("Re:", "Fwd:", "AW:",
// "Re[2]:", the `extraPrefixes` of the settings...) and blanks removed from its start,
// letters folded to lower case (ASCII). `isAnswer` tells whether any prefix was removed.
std::string ThreadSubject(std::string_view subject, const std::vector<std::string>& extraPrefixes,
                          bool& isAnswer);

class TThreadIndex {
  public:
    // `extraPrefixes`: the configured reply and forward prefixes ("Re:", "FW:").
    explicit TThreadIndex(std::vector<std::string> extraPrefixes = {});

    // Adds message `slot` (a number the caller keeps for it: distinct, not negative, best
    // dense). A slot given again is removed first. A message that names itself, or
    // references that loop, never make a cycle: the link that would close one is left out.
    void Add(int slot, const cThreadMessage& message);
    // Takes the message out; its replies stay in the thread. Unknown slots are ignored.
    void Remove(int slot);
    void Clear();
    int Count() const { return count_; }
    // Room for this many messages, so that a listing grows no table while it is read.
    void Reserve(size_t messages);

    // The date of a message, by its slot: the caller keeps dates, the index does not.
    using TDateOf = std::function<double(int slot)>;
    // Every thread, newest first (equal dates keep the order threads were started in). A
    // reply whose parents are all missing or removed still forms the thread with its
    // siblings, at the top.
    std::vector<cThread> Threads(const TDateOf& dateOf) const;
    // The thread that holds `slot`, as Threads() gives it; empty when the slot is unknown.
    cThread ThreadOf(int slot, const TDateOf& dateOf) const;

    // Bytes the index holds (its tables), to keep its cost per message in view.
    size_t MemoryBytes() const;

  private:
    struct TNode {
        int32_t Parent = -1;
        int32_t FirstChild = -1;
        int32_t NextSibling = -1;
        int32_t Slot = -1;  // -1: a message only referred to, or removed
    };
    // Open addressing from a 64-bit key to a node number.
    class TTable {
      public:
        int32_t Find(uint64_t key) const;
        void Put(uint64_t key, int32_t node);
        void Clear();
        size_t Bytes() const { return slots_.capacity() * sizeof(TEntry); }

      private:
#pragma pack(push, 4)
        struct TEntry {
            uint64_t Key = 0;
            int32_t Node = -1;
        };
#pragma pack(pop)
        void Grow();
        std::vector<TEntry> slots_;
        size_t used_ = 0;
    };

    int32_t NodeFor(uint64_t id);
    int32_t NewNode();
    bool IsAncestor(int32_t node, int32_t of) const;
    void Link(int32_t child, int32_t parent);
    void Unlink(int32_t child);
    void LinkBySubject(int32_t node, const cThreadMessage& message);
    int32_t RootOf(int32_t node) const;
    cThread Collect(int32_t root, const TDateOf& dateOf) const;

    std::vector<std::string> prefixes_;
    std::vector<TNode> nodes_;
    TTable ids_;
    TTable subjects_;  // bare subject -> the node of the latest message that started it
    std::vector<int32_t> nodeOfSlot_;
    std::vector<uint64_t> chain_;  // scratch of Add
    int count_ = 0;
};
