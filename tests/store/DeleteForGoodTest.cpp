// Messages deleted for good take their saved attachment files along, unless another
// stored message still names them.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/FolderTree.h"
#include "store/StoreTestSupport.h"
#include "store/TDataMain.h"
#include "support/TempDir.h"

namespace {

class DeleteForGoodTest : public ::testing::Test {
  protected:
    DeleteForGoodTest() {
        std::filesystem::create_directories(mail + "Old.FLD");
        std::filesystem::create_directories(dir.file("att"));
    }
    std::string File(const std::string& name) {
        const std::string path = dir.file("att/" + name);
        if (!FileExists(path)) WriteFileAtomically(path, "bytes of " + name, 0600);
        return path;
    }
    // Stores a message naming `files` in the mailbox file `path`; returns its key.
    std::string Store(const std::string& path, const std::vector<std::string>& files) {
        TQDBRef engine;
        EXPECT_TRUE(data.OpenMailbox(path, "test", engine));
        cPR3Message rec = MakeMessage("with files", true);
        rec.Attachments = files;
        rec.HasAttachments = true;
        std::string key;
        EXPECT_TRUE(data.AddMessage(*engine, rec, "", &key));
        data.CloseMailbox(engine);
        return key;
    }
    std::string Trash() const { return mail + "Trash.prm"; }

    TempDir dir;
    std::string mail = dir.path() + "/Mail/";
    CollectingErrorSink collector;
    ScriptedPrompter prompter;
    TDataMain data{&prompter};
    TFolderTree tree{mail, dir.file("PR35_Options.ini"), data, &prompter};
};

TEST_F(DeleteForGoodTest, DeletingInTrashRemovesOnlyFilesNoOtherMessageNames) {
    const std::string shared = File("shared.pdf");
    const std::string inFolder = File("folder.pdf");
    const std::string alone = File("alone.pdf");
    const std::string key = Store(Trash(), {alone, shared, inFolder});
    Store(mail + "Kept.prm", {shared});            // a copy in a closed mailbox
    Store(mail + "Old.FLD/Deep.prm", {inFolder});  // one in a folder
    tree.CreateDefaultMailboxes();

    // Moving to the Trash is no deletion for good.
    const std::string moved = Store(mail + "Kept.prm", {File("moved.pdf")});
    TQDBRef kept;
    ASSERT_TRUE(data.OpenMailbox(mail + "Kept.prm", "test", kept));
    EXPECT_EQ(data.DeleteOrTrash(*kept, {moved}), TRemoval::Removed);
    data.CloseMailbox(kept);
    EXPECT_TRUE(FileExists(File("moved.pdf")));

    TQDBRef trash;
    ASSERT_TRUE(data.OpenMailbox(Trash(), "test", trash));
    EXPECT_EQ(data.DeleteOrTrash(*trash, {key}), TRemoval::Removed);
    data.CloseMailbox(trash);
    EXPECT_FALSE(FileExists(alone));
    EXPECT_TRUE(FileExists(shared));
    EXPECT_TRUE(FileExists(inFolder));
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(DeleteForGoodTest, EmptyingTheTrashRemovesFilesTheOpenMailboxesDoNotName) {
    const std::string named = File("named.doc");
    const std::string gone = File("gone.doc");
    Store(Trash(), {gone, named});
    Store(Trash(), {named});  // two in the Trash share one: both go
    const std::string inboxKey = Store(mail + "Inbox.prm", {});
    tree.CreateDefaultMailboxes();
    // The Inbox is open with a change not yet written: what it holds in memory counts.
    ASSERT_TRUE(data.SetCurrentMailbox(mail + "Inbox.prm"));
    cPR3Message rec = MakeMessage("edited", true);
    rec.Attachments = {named};
    ASSERT_TRUE(data.ModifyMessage(*data.CurrentMailbox(), inboxKey, false, rec));
    tree.EmptyTrash();
    EXPECT_FALSE(FileExists(gone));
    EXPECT_TRUE(FileExists(named));
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(DeleteForGoodTest, AMailboxThatCannotBeReadKeepsEveryFile) {
    const std::string file = File("secret.txt");
    Store(Trash(), {file});
    ASSERT_TRUE(data.SetCurrentMailbox(mail + "Locked.prm"));
    ASSERT_TRUE(data.SetCurrentMailboxPassword("pw"));
    ASSERT_TRUE(data.CloseCurrentMailbox());
    tree.CreateDefaultMailboxes();
    tree.EmptyTrash();
    EXPECT_TRUE(FileExists(file));  // the locked mailbox might name it
    EXPECT_TRUE(collector.texts.empty());
}

}  // namespace
