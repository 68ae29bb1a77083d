/*
 * Checks how TFolderTree turns the Mail directory into a tree of folder and mailbox nodes, and how
 * it keeps disk, nodes and its mailbox map in step while nodes are added, renamed, moved and
 * deleted. Each test first lays out empty mailbox files and .FLD directories, then calls
 * CreateDefaultMailboxes, which reads that layout into the tree; no node exists before that call.
 * The fixture gives one TDataMain, a scripted prompter and a recording view to the tree. Tests
 * therefore answer prompts in order, read back the questions asked and count view events. Reported
 * errors are checked as exact texts or as counts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "app/IniFile.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/FolderTree.h"
#include "store/StoreTestSupport.h"
#include "store/TDataMain.h"
#include "support/TempDir.h"

namespace {

// Members are built in declaration order, so the temporary directory exists before the paths taken
// from it, and data is built before the tree that is given it.
class FolderTreeTest : public ::testing::Test {
  protected:
    FolderTreeTest() {
        // The Mail directory has to exist before any Touch or MakeDir call and before the tree
        // reads it.
        std::filesystem::create_directories(mail);
        // The same view goes to both the tree and data, so events from either land in one record.
        tree.SetView(&view);
        data.SetView(&view);
    }
    std::string Mail(const std::string& rel) const { return mail + rel; }
    // An empty mailbox file.
    void Touch(const std::string& rel) {
        // Setting a file name and closing the TQDB leaves a mailbox file with no messages on disk,
        // and later checks rely on that file existing.
        TQDB q;
        q.SetFileName(Mail(rel));
        q.Close();
    }
    void MakeDir(const std::string& rel) { std::filesystem::create_directories(Mail(rel)); }

    // "Text[picture]" of every node below `node`, depth first, folders with their children.
    static std::string Shape(const TFolderNode& node) {
        std::string out;
        for (size_t i = 0; i < node.ChildCount(); ++i) {
            const TFolderNode& c = node.Child(i);
            // For example, a root holding only Old, which holds 2001, gives "Old[7](2001[6])". The
            // space is added only in front of later entries of the same level.
            out += (out.empty() ? "" : " ") + c.Text + "[" + std::to_string(c.ImageIndex) + "]";
            // Parentheses appear only for nodes with children, so a folder with none shows bare,
            // as Loop[7] does.
            if (c.ChildCount()) out += "(" + Shape(c) + ")";
        }
        return out;
    }
    // Matching is exact and only one level deep, so Named(root, "Old") never finds nodes inside
    // other folders.
    TFolderNode* Named(TFolderNode& parent, const std::string& text) {
        for (size_t i = 0; i < parent.ChildCount(); ++i) {
            if (parent.Child(i).Text == text) return &parent.Child(i);
        }
        return nullptr;
    }

    TempDir dir;
    // The path ends with a slash and Mail(rel) just appends to it, so rel must not start with one.
    std::string mail = dir.path() + "/Mail/";
    std::string options = dir.file("PR35_Options.ini");
    CollectingErrorSink collector;
    ScriptedPrompter prompter;
    RecordingView view;
    TDataMain data{&prompter};
    TFolderTree tree{mail, options, data, &prompter};
};

}  // namespace

TEST_F(FolderTreeTest, BuildsTheTreeFromTheDiskLayout) {
    MakeDir("Old.FLD");
    Touch("Inbox.prm");
    Touch("Work.prm");
    Touch("inbox.prm");
    Touch("Old.FLD/2001.prm");
    Touch("notes.txt");
    // The link points back at the Mail directory and so makes a cycle; the expected shape shows
    // Loop as a folder without children.
    std::filesystem::create_directory_symlink(mail, Mail("Old.FLD/Loop.FLD"));
    tree.CreateDefaultMailboxes();

    const TFolderNode& root = *tree.Root();
    EXPECT_EQ(root.Text, "Post Rider Mail");
    EXPECT_EQ(root.Info.Path, mail);
    EXPECT_TRUE(root.Expanded);
    // The special mailboxes come first with image indexes 1 to 5. Other mailboxes get 6 and
    // folders get 7, and notes.txt gets no node at all.
    EXPECT_EQ(Shape(root),
              "Inbox[1] Unsent[2] Sent Items[3] Unfinished[4] Trash[5] inbox[6] Work[6] "
              "Old[7](2001[6] Loop[7])");  // a link back up is not read again
    const TFolderNode* old = Named(*tree.Root(), "Old");
    EXPECT_EQ(old->Info.Kind, nkFolder);
    EXPECT_EQ(old->Info.Path, Mail("Old.FLD/"));
    EXPECT_EQ(old->Child(0).Info.Path, Mail("Old.FLD/2001.prm"));
    // 8 is the five special mailboxes plus inbox, Work and 2001; the folders Old and Loop are not
    // in the map.
    EXPECT_EQ(tree.MailboxMap().size(), 8u);

    // Special names are exact: the lower-case file is a mailbox of its own.
    EXPECT_EQ(tree.FindMailboxNode(Mail("inbox.prm"))->ImageIndex, npMailbox);
    EXPECT_EQ(tree.FindMailboxNode(Mail("Inbox.prm"))->ImageIndex, npInbox);
    // The folder part is given in a different case here and the node is still found, unlike the
    // exact match on mailbox names just above.
    EXPECT_EQ(tree.FindMailboxNode(Mail("OLD.FLD/2001.prm")), &old->Child(0));
    EXPECT_EQ(tree.FindMailboxNode(Mail("Gone.prm")), nullptr);
    // A special mailbox at the top level reports the root as its container.
    EXPECT_EQ(&tree.GetContainerNode(*tree.SpecialNode(npTrash)), tree.Root());

    // Missing special mailbox files are made again.
    for (const char* name : {"Unsent", "Sent Items", "Unfinished", "Trash"}) {
        EXPECT_TRUE(FileExists(Mail(std::string(name) + ".prm"))) << name;
    }
    EXPECT_EQ(view.pendingChanges, 0);
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(FolderTreeTest, BoldedFoldersAreLoadedAndSavedForExistingFilesOnly) {
    MakeDir("Old.FLD");
    Touch("Old.FLD/2001.prm");
    Touch("Work.prm");
    {
        IniFile ini(options);
        // Gone.prm has no file, so it is dropped on load and not saved back.
        ini.WriteBool("BoldedFolders", Mail("Old.FLD/2001.prm"), true);
        ini.WriteBool("BoldedFolders", Mail("Gone.prm"), true);
        ini.WriteBool("BoldedFolders", Mail("Work.prm"), true);
        ini.UpdateFile();
    }
    tree.CreateDefaultMailboxes();
    TFolderNode* old = Named(*tree.Root(), "Old");
    // A bolded entry gives its mailbox one unread message and expands the folder that holds it.
    EXPECT_EQ(old->Child(0).Info.UnreadCount, 1);
    EXPECT_TRUE(old->Expanded);
    TFolderNode* work = Named(*tree.Root(), "Work");
    // Work starts at 1 from its bold entry; -5 stops at 0 instead of going negative, so Work is
    // not saved as bolded.
    tree.AdjustUnreadCount(*work, -5);
    EXPECT_EQ(work->Info.UnreadCount, 0);
    // Unsent goes from 0 to 2, which makes it bolded.
    tree.AdjustUnreadCount(*tree.SpecialNode(npUnsent), 2);

    ASSERT_TRUE(tree.SaveBoldedFolders());
    IniFile saved(options);
    // Entries are written in tree order, so Unsent, a special mailbox, comes before the child of
    // Old.
    EXPECT_EQ(saved.ReadSection("BoldedFolders"),
              (std::vector<std::string>{Mail("Unsent.prm"), Mail("Old.FLD/2001.prm")}));
}

TEST_F(FolderTreeTest, NewMailboxesAndFoldersGoIntoTheContainer) {
    MakeDir("Old.FLD");
    tree.CreateDefaultMailboxes();
    TFolderNode* old = Named(*tree.Root(), "Old");
    // The texts are used in order: the first names the folder, the second the mailbox.
    prompter.texts = {"Projects", "Plans"};
    TFolderNode* folder = tree.NewFolder(*old);
    ASSERT_TRUE(folder);
    TFolderNode* box = tree.NewMailbox(*folder);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Info.Path, Mail("Old.FLD/Projects.FLD/Plans.prm"));
    EXPECT_TRUE(FileExists(box->Info.Path));
    EXPECT_EQ(tree.FindMailboxNode(box->Info.Path), box);
    // A mailbox as the focused node adds beside it.
    ASSERT_TRUE(tree.AddMailbox(*box, "Ideas"));
    EXPECT_EQ(Shape(*folder), "Plans[6] Ideas[6]");
    // NewFolder and NewMailbox each ask once; AddMailbox takes its name directly and asks nothing.
    EXPECT_EQ(prompter.asked, (std::vector<std::string>{"Add new folder", "Add new mailbox"}));
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(FolderTreeTest, BadOrTakenNamesAreRefusedAndChangeNothing) {
    MakeDir("Old.FLD");
    Touch("Work.prm");
    Touch("Home.prm");
    tree.CreateDefaultMailboxes();
    TFolderNode* work = Named(*tree.Root(), "Work");
    // "Home" is already used by a mailbox; each other name is empty, holds a separator or a tab,
    // or is a dot name.
    const std::string bad[] = {"", "a/b", ".", "..", "tab\there", "Home"};
    for (const std::string& name : bad) {
        collector.texts.clear();
        EXPECT_FALSE(tree.RenameNode(*work, name)) << name;
        EXPECT_FALSE(tree.AddMailbox(*tree.Root(), name)) << name;
        // A folder named Home would not clash with the Home mailbox, so the taken-name case for
        // folders uses Old.
        EXPECT_FALSE(tree.AddFolder(*tree.Root(), name == "Home" ? "Old" : name)) << name;
        // Each of the three refusals reports exactly one error.
        EXPECT_EQ(collector.texts.size(), 3u) << name;
    }
    EXPECT_EQ(work->Info.Path, Mail("Work.prm"));
    EXPECT_TRUE(FileExists(Mail("Home.prm")));
    EXPECT_TRUE(FileExists(Mail("Work.prm")));

    // The root and the special mailboxes keep their names and places.
    for (TFolderNode* node : {tree.Root(), tree.SpecialNode(npInbox), tree.SpecialNode(npTrash)}) {
        EXPECT_FALSE(tree.CanRename(*node));
        EXPECT_FALSE(tree.RenameNode(*node, "X"));
        EXPECT_FALSE(tree.DeleteNode(*node));
    }
    EXPECT_FALSE(tree.MoveMailbox(*tree.SpecialNode(npInbox), *Named(*tree.Root(), "Old")));
    // The root and the special nodes are refused without asking the user anything.
    EXPECT_TRUE(prompter.asked.empty());
}

TEST_F(FolderTreeTest, RenamedFoldersTakeTheirNodesAlong) {
    MakeDir("Old.FLD/Deep.FLD");
    Touch("Old.FLD/2001.prm");
    Touch("Old.FLD/Deep.FLD/1999.prm");
    Touch("Work.prm");
    tree.CreateDefaultMailboxes();
    ASSERT_TRUE(data.SetCurrentMailbox(Mail("Old.FLD/2001.prm")));
    TFolderNode* old = Named(*tree.Root(), "Old");
    ASSERT_TRUE(tree.RenameNode(*old, "Archive"));
    // Renaming a folder that holds the current mailbox closes that mailbox first.
    EXPECT_EQ(data.CurrentMailboxFile(), "");
    EXPECT_EQ(old->Info.Path, Mail("Archive.FLD/"));
    const TFolderNode* deep = Named(*old, "Deep");
    EXPECT_EQ(deep->Info.Path, Mail("Archive.FLD/Deep.FLD/"));
    EXPECT_EQ(tree.FindMailboxNode(Mail("Archive.FLD/Deep.FLD/1999.prm")), &deep->Child(0));
    EXPECT_EQ(tree.FindMailboxNode(Mail("Old.FLD/2001.prm")), nullptr);
    EXPECT_TRUE(FileExists(Mail("Archive.FLD/2001.prm")));

    TFolderNode* work = Named(*tree.Root(), "Work");
    ASSERT_TRUE(tree.RenameNode(*work, "Job"));
    EXPECT_EQ(work->Text, "Job");
    EXPECT_EQ(tree.FindMailboxNode(Mail("Job.prm")), work);
    EXPECT_FALSE(FileExists(Mail("Work.prm")));

    // A rename the file system refuses leaves the node and the map as they were.
    std::filesystem::remove(Mail("Job.prm"));
    EXPECT_FALSE(tree.RenameNode(*work, "Gig"));
    EXPECT_EQ(work->Text, "Job");
    EXPECT_EQ(tree.FindMailboxNode(Mail("Job.prm")), work);
    ASSERT_EQ(collector.texts.size(), 1u);
    EXPECT_EQ(collector.texts[0], "'No such file or directory' has occured while renaming a node.");
    EXPECT_EQ(view.pendingChanges, 0);
}

TEST_F(FolderTreeTest, MailboxesMoveIntoFoldersButNeverOverAnother) {
    MakeDir("Old.FLD");
    Touch("Work.prm");
    Touch("Old.FLD/Home.prm");
    Touch("Home.prm");
    tree.CreateDefaultMailboxes();
    TFolderNode* old = Named(*tree.Root(), "Old");
    TFolderNode* work = Named(*tree.Root(), "Work");
    ASSERT_TRUE(tree.MoveMailbox(*work, *old));
    EXPECT_EQ(work->Parent(), old);
    EXPECT_EQ(tree.FindMailboxNode(Mail("Old.FLD/Work.prm")), work);
    EXPECT_TRUE(FileExists(Mail("Old.FLD/Work.prm")));

    TFolderNode* home = Named(*tree.Root(), "Home");
    EXPECT_FALSE(tree.MoveMailbox(*home, *old));
    EXPECT_EQ(home->Parent(), tree.Root());
    EXPECT_EQ(collector.texts.size(), 1u);

    // A mailbox open in another window stays where it is.
    TQDBRef engine;
    // Opening the mailbox under another owner name marks it as in use elsewhere. Move, rename and
    // even a delete the user confirmed are then all refused.
    ASSERT_TRUE(data.OpenMailbox(work->Info.Path, "composer", engine));
    EXPECT_FALSE(tree.MoveMailbox(*work, *tree.Root()));
    EXPECT_FALSE(tree.RenameNode(*work, "Other"));
    prompter.answers = {PromptAnswer::Yes};
    EXPECT_FALSE(tree.DeleteNode(*work));
    EXPECT_TRUE(FileExists(Mail("Old.FLD/Work.prm")));
    data.CloseMailbox(engine);
}

TEST_F(FolderTreeTest, DeletingAsksAndRefusesFoldersHoldingFolders) {
    MakeDir("Old.FLD/Deep.FLD");
    MakeDir("Flat.FLD");
    Touch("Flat.FLD/a.prm");
    Touch("Flat.FLD/b.prm");
    // Files a crash left beside mailboxes go with them, or the folder could not go.
    Touch("Flat.FLD/a.prm.moving");
    Touch("Flat.FLD/b.prm.newfiles");
    Touch("Work.prm");
    tree.CreateDefaultMailboxes();

    TFolderNode* work = Named(*tree.Root(), "Work");
    // Answering No cancels the delete.
    prompter.answers = {PromptAnswer::No};
    EXPECT_FALSE(tree.DeleteNode(*work));
    EXPECT_TRUE(FileExists(Mail("Work.prm")));
    // Making Work current shows that deleting it closes it without writing the file again.
    ASSERT_TRUE(data.SetCurrentMailbox(Mail("Work.prm")));
    prompter.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(tree.DeleteNode(*work));
    EXPECT_FALSE(FileExists(Mail("Work.prm")));  // not written back by the close
    EXPECT_EQ(tree.FindMailboxNode(Mail("Work.prm")), nullptr);

    prompter.answers = {PromptAnswer::Yes};
    // The delete is refused because of Deep.FLD, even though the user already answered Yes.
    EXPECT_FALSE(tree.DeleteNode(*Named(*tree.Root(), "Old")));
    EXPECT_EQ(collector.texts,
              std::vector<std::string>{"The folder cannot be removed because it as subfolders in "
                                       "it. Move them out or delete them before proceeding."});
    EXPECT_TRUE(FolderExists(Mail("Old.FLD/Deep.FLD")));

    prompter.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(tree.DeleteNode(*Named(*tree.Root(), "Flat")));
    EXPECT_FALSE(FolderExists(Mail("Flat.FLD")));
    EXPECT_EQ(tree.FindMailboxNode(Mail("Flat.FLD/a.prm")), nullptr);
    EXPECT_EQ(Named(*tree.Root(), "Flat"), nullptr);
    // 4 questions are Work twice, Old once and Flat once; each DeleteNode on a deletable node asks
    // before acting.
    EXPECT_EQ(prompter.asked.size(), 4u);
    EXPECT_EQ(prompter.asked[0],
              "Delete confirmation: Are you certain you wish to permanently erase 'Work'?");
    // Focus moves to the root once for each delete that succeeded, Work and Flat, which gives 2.
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "focus root"), 2);
}

TEST_F(FolderTreeTest, EmptyingTheTrashAsksUntilToldNotTo) {
    tree.CreateDefaultMailboxes();
    TQDBRef trash;
    ASSERT_TRUE(data.OpenMailbox(Mail("Trash.prm"), "x", trash));
    ASSERT_TRUE(data.AddMessage(*trash, MakeMessage("old", false), ""));
    ASSERT_TRUE(data.CloseMailbox(trash));
    // One message added to the Trash shows as an unread count of 1 on its node after the close.
    EXPECT_EQ(tree.SpecialNode(npTrash)->Info.UnreadCount, 1);

    view.trashAnswer = PromptAnswer::No;
    EXPECT_FALSE(tree.ConfirmEmptyTrash());
    view.trashAnswer = PromptAnswer::Yes;
    // Yes together with the "don't ask" box returns true and writes TrashPrompt=false to the
    // options file.
    view.trashDontAsk = true;
    EXPECT_TRUE(tree.ConfirmEmptyTrash());
    EXPECT_TRUE(tree.ConfirmEmptyTrash());  // not asked again
    // 2 is the refused question and the accepted one; the third call goes by the saved setting and
    // asks nothing.
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "ask trash"), 2);
    EXPECT_FALSE(IniFile(options).ReadBool("Options", "TrashPrompt", true));

    tree.EmptyTrash();
    EXPECT_EQ(tree.SpecialNode(npTrash)->Info.UnreadCount, 0);
    ASSERT_TRUE(data.OpenMailbox(Mail("Trash.prm"), "x", trash));
    EXPECT_EQ(trash->ItemCount(), 0);
    data.CloseMailbox(trash);
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(FolderTreeTest, NamesDifferingOnlyInCaseFromASiblingAreRefused) {
    MakeDir("Old.FLD");
    Touch("Work.prm");
    Touch("Old.FLD/Plans.prm");
    tree.CreateDefaultMailboxes();  // Inbox's file does not exist yet: its node counts
    TFolderNode* root = tree.Root();
    TFolderNode* old = Named(*root, "Old");
    TFolderNode* work = Named(*root, "Work");
    struct Case {
        const char* what;
        std::function<bool()> act;
    };
    // Each case has to fail with exactly one error about letter case.
    const Case refused[] = {
        {"mailbox beside Inbox", [&] { return tree.AddMailbox(*root, "inbox") != nullptr; }},
        {"mailbox beside Work", [&] { return tree.AddMailbox(*root, "WORK") != nullptr; }},
        {"folder beside Old", [&] { return tree.AddFolder(*root, "old") != nullptr; }},
        {"rename to trash", [&] { return tree.RenameNode(*work, "trash"); }},
        {"move beside Plans",
         [&] {
             // Adding "plans" at the root succeeds because the root holds no Plans; the clash
             // comes from the move into Old.
             tree.AddMailbox(*root, "plans");
             return tree.MoveMailbox(*Named(*root, "plans"), *old);
         }},
    };
    for (const Case& c : refused) {
        collector.texts.clear();
        EXPECT_FALSE(c.act()) << c.what;
        ASSERT_EQ(collector.texts.size(), 1u) << c.what;
        EXPECT_NE(collector.texts[0].find("differs only in letter case"), std::string::npos);
    }
    // None of the refused actions left anything on disk.
    EXPECT_FALSE(FileExists(Mail("inbox.prm")));
    EXPECT_FALSE(FileExists(Mail("old.FLD")));
    EXPECT_TRUE(FileExists(Mail("Work.prm")));

    // A mailbox and a folder are different things; a node may change its own case.
    collector.texts.clear();
    EXPECT_TRUE(tree.AddFolder(*root, "work"));
    // A node may take a case variant of its own name without clashing with itself, and the file is
    // renamed on disk.
    EXPECT_TRUE(tree.RenameNode(*work, "WORK"));
    EXPECT_TRUE(FileExists(Mail("WORK.prm")));
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(FolderTreeTest, NewFolderDirectoriesAreOwnerOnly) {
    tree.CreateDefaultMailboxes();
    // With umask 0 nothing is masked, so the mode on disk is exactly what AddFolder asks for; 0700
    // is owner read, write and search only.
    const mode_t old = ::umask(0);  // whatever the umask lets through
    TFolderNode* folder = tree.AddFolder(*tree.Root(), "Private");
    ::umask(old);
    ASSERT_TRUE(folder);
    struct stat st {};
    ASSERT_EQ(::stat(Mail("Private.FLD").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}
