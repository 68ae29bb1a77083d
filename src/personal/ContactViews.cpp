/*
 * Keeps a process-wide list of contact views, each registered at most once. Every registered view
 * is told when a group's contacts change or when the set of groups changes.
 */
#include "personal/ContactViews.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<IContactView*>& Views() {
    static std::vector<IContactView*> views;
    return views;
}

template <class Call>
void TellViews(Call&& call) {
    // The loop runs over a copy so that a view may add or remove views during its call. A view
    // removed by an earlier call is skipped by the find, and one added meanwhile is not told this
    // time.
    const std::vector<IContactView*> views = Views();
    for (IContactView* view : views) {
        if (std::find(Views().begin(), Views().end(), view) != Views().end()) call(*view);
    }
}

}  // namespace

void AddContactView(IContactView* view) {
    if (std::find(Views().begin(), Views().end(), view) == Views().end()) Views().push_back(view);
}

void RemoveContactView(IContactView* view) { std::erase(Views(), view); }

void NotifyGroupContactsChanged(const std::string& group) {
    TellViews([&](IContactView& v) { v.GroupContactsChanged(group); });
}

void NotifyContactGroupsChanged() {
    TellViews([](IContactView& v) { v.ContactGroupsChanged(); });
}
