/*
 * Checks how TThreadIndex groups messages into conversations from their ids, In-Reply-To and
 * References texts and their subjects, including arrivals out of order, removals and subject
 * prefixes. Each case names its messages; Ids turns those names into "<name@x>" tokens, Thread
 * adds the messages to a fresh index at slots equal to their places in the list, and Shape renders
 * the index's threads as text to compare. Because a message's date is taken from its slot, a later
 * message is newer, which decides both the order of the threads and the order of replies within a
 * thread.
 */
#include "store/ThreadIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A message of a case: its name (also its id "<name@x>"), whom it answers, its subject.
struct Msg {
    std::string name;
    std::string inReplyTo;   // names, blank-separated
    std::string references;  // names, blank-separated
    std::string subject = "s";
    // When set, the message is added with an empty id, so no other message can name it.
    bool noId = false;
};

// Turns blank-separated names into id tokens, for example "a b" into "<a@x> <b@x> "; an empty
// string gives an empty string.
std::string Ids(const std::string& names) {
    std::string out;
    size_t pos = 0;
    while (pos < names.size()) {
        // find returns npos after the last name, and min clamps that to the end of the text.
        const size_t end = std::min(names.find(' ', pos), names.size());
        // Two blanks in a row give an empty name, which is skipped.
        if (end > pos) out += "<" + names.substr(pos, end - pos) + "@x> ";
        pos = end + 1;
    }
    return out;
}

// The threads as "name:depth ..." each, newest thread first, joined by " | ". A message's
// date is its place in `messages`.
std::string Shape(TThreadIndex& index, const std::vector<Msg>& messages) {
    std::string out;
    // The date of slot n is 100 + n, so a later slot counts as newer.
    for (const cThread& t : index.Threads([](int slot) { return 100.0 + slot; })) {
        if (!out.empty()) out += " | ";
        for (size_t i = 0; i < t.Entries.size(); ++i) {
            if (i) out += ' ';
            // Slot indexes `messages`, so it is valid only while slots equal places in the list,
            // as Thread and the tests arrange.
            out += messages[static_cast<size_t>(t.Entries[i].Slot)].name + ":" +
                   std::to_string(t.Entries[i].Depth);
        }
    }
    return out;
}

std::string Thread(const std::vector<Msg>& messages) {
    // "Antw.:" is an extra answer prefix; the "prefixes of other mailers" case needs it to join f
    // to x.
    TThreadIndex index({"Antw.:"});
    std::vector<std::string> ids, replies, refs;
    for (const Msg& m : messages) {
        ids.push_back(m.noId ? "" : Ids(m.name));
        replies.push_back(Ids(m.inReplyTo));
        refs.push_back(Ids(m.references));
    }
    for (size_t i = 0; i < messages.size(); ++i)
        index.Add(static_cast<int>(i), {ids[i], replies[i], refs[i], messages[i].subject});
    // The count equals the number of messages given even when two of them share an id, as in "the
    // same id twice".
    EXPECT_EQ(index.Count(), static_cast<int>(messages.size()));
    return Shape(index, messages);
}

TEST(ThreadIndex, RealShapesGroupAsConversations) {
    struct Case {
        const char* name;
        std::vector<Msg> messages;
        const char* shape;
    } cases[] = {
        {"plain chain", {{"a", "", ""}, {"b", "a", "a"}, {"c", "b", "a b"}}, "a:0 b:1 c:2"},
        {"branch",
         {{"a", "", ""}, {"b", "a", "a"}, {"c", "a", "a"}, {"d", "b", "a b"}},
         "a:0 b:1 d:2 c:1"},
        {"missing parent", {{"b", "p", "p"}, {"c", "p", "p"}, {"z", "", ""}}, "z:0 | b:0 c:0"},
        {"cut references",
         {{"a", "", ""}, {"b", "", "a"}, {"c", "", "a b"}, {"d", "", "a c"}, {"e", "c", ""}},
         "a:0 b:1 c:2 d:3 e:3"},
        {"parent arrives last", {{"c", "", "a b"}, {"b", "", "a"}, {"a", "", ""}}, "a:0 b:1 c:2"},
        {"loop in references", {{"a", "", "b"}, {"b", "", "a"}, {"c", "", "c a b"}}, "b:0 a:1 c:1"},
        {"own parent", {{"a", "a", "a"}, {"b", "", "a b"}}, "a:0 b:1"},
        {"same subject, no references",
         {{"x", "", "", "Hello"}, {"y", "", "", "hello"}, {"r", "", "", "Re: Hello"}},
         "y:0 r:1 | x:0"},
        {"prefixes of other mailers",
         {{"x", "", "", "Plan"},
          {"r", "", "", "AW: Re[2]: plan"},
          {"f", "", "", "Antw.: Plan"},
          {"w", "", "", "Fwd:Plan "}},
         "x:0 r:1 f:1 w:1"},
        {"answer with references ignores its subject",
         {{"x", "", "", "Plan"}, {"r", "", "q", "Re: Plan"}},
         "r:0 | x:0"},
        {"the same id twice", {{"a", "", ""}, {"a", "", ""}, {"b", "", "a"}}, "a:0 b:1 | a:0"},
        {"no id at all", {{"a", "", "", "s", true}, {"b", "", "", "s", true}}, "b:0 | a:0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Thread(c.messages), c.shape) << c.name;
}

TEST(ThreadIndex, AThousandRepliesToOneMessageStayOneThread) {
    std::vector<Msg> messages = {{"root", "", ""}};
    // Every reply names the root both as In-Reply-To and in References.
    for (int i = 0; i < 1000; ++i) messages.push_back({"r" + std::to_string(i), "root", "root"});
    TThreadIndex index;
    std::vector<std::string> texts;
    for (const Msg& m : messages) texts.push_back(Ids(m.name));
    const std::string root = Ids("root");
    for (size_t i = 0; i < messages.size(); ++i)
        index.Add(static_cast<int>(i), {texts[i], i ? root : "", i ? root : "", "s"});
    const auto threads = index.Threads([](int slot) { return 1.0 * slot; });
    ASSERT_EQ(threads.size(), 1u);
    ASSERT_EQ(threads[0].Entries.size(), 1001u);
    EXPECT_EQ(threads[0].Entries[0].Slot, 0);
    for (int i = 1; i <= 1000; ++i) {
        EXPECT_EQ(threads[0].Entries[static_cast<size_t>(i)].Slot, i);
        EXPECT_EQ(threads[0].Entries[static_cast<size_t>(i)].Depth, 1);
    }
    // Newest is the date of the latest entry: slot 1000 gives 1.0 * 1000.
    EXPECT_EQ(threads[0].Newest, 1000.0);
}

// Messages come and go; a thread keeps the replies of a message that went, and a message
// that comes back takes its place again.
TEST(ThreadIndex, MessagesArriveAndGo) {
    const std::vector<Msg> m = {{"a", "", ""}, {"b", "a", "a"}, {"c", "b", "a b"}, {"z", "", ""}};
    TThreadIndex index;
    const std::string a = Ids("a"), b = Ids("b"), ab = Ids("a b"), z = Ids("z");
    index.Add(3, {z, "", "", "other"});
    // c arrives before a and b, so at first it heads a thread of its own.
    index.Add(2, {Ids("c"), b, ab, "s"});
    EXPECT_EQ(Shape(index, m), "z:0 | c:0");
    index.Add(0, {a, "", "", "s"});
    index.Add(1, {b, a, a, "s"});
    EXPECT_EQ(Shape(index, m), "z:0 | a:0 b:1 c:2");
    // ThreadOf returns the whole thread of the given slot, here a, b and c.
    EXPECT_EQ(index.ThreadOf(2, [](int s) { return 1.0 * s; }).Entries.size(), 3u);
    // With b gone, c hangs directly under a at depth 1.
    index.Remove(1);
    EXPECT_EQ(index.Count(), 3);
    EXPECT_EQ(Shape(index, m), "z:0 | a:0 c:1");
    index.Remove(0);
    EXPECT_EQ(Shape(index, m), "z:0 | c:0");
    index.Add(0, {a, "", "", "s"});
    // Adding the same slot a second time leaves the count at 3.
    index.Add(0, {a, "", "", "s"});  // given again: still one message
    EXPECT_EQ(index.Count(), 3);
    EXPECT_EQ(Shape(index, m), "z:0 | a:0 c:1");
    // Slot 7 was never added; the checks that follow still pass.
    index.Remove(7);
    index.Clear();
    EXPECT_EQ(Shape(index, m), "");
}

TEST(ThreadIndex, SubjectLosesEveryAnswerPrefix) {
    struct Case {
        const char* subject;
        const char* bare;
        bool answer;
    } cases[] = {
        {"Lunch", "lunch", false},
        {"  Re: Re:Lunch ", "lunch", true},
        {"RE[3]: Fwd: FW: Lunch", "lunch", true},
        {"SV: VS: TR: RIF: Lunch", "lunch", true},
        {"Antw.: Lunch", "lunch", true},
        {"\xE5\x9B\x9E\xE5\xA4\x8D\xEF\xBC\x9A"
         "Lunch",
         "lunch", true},
        {"Rebus: Lunch", "rebus: lunch", false},
        {"Re", "re", false},
    };
    for (const Case& c : cases) {
        bool answer = false;
        // The result is lower case and has lost every answer prefix; `answer` says whether any was
        // removed. "Rebus:" and a bare "Re" are kept as they are.
        EXPECT_EQ(ThreadSubject(c.subject, {"Antw.:"}, answer), c.bare) << c.subject;
        EXPECT_EQ(answer, c.answer) << c.subject;
    }
}

}  // namespace
