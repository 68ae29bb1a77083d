/*
 * File > Import and Export for the selected mailbox. Each asks in turn for the mailbox, the kind
 * and the file or folder, and a cancel at any step ends with nothing changed. Import empties the
 * message list and closes the mailbox, runs its job in a modal progress window, then loads the
 * mailbox again; export commits the mailbox first and leaves it open.
 */
#include "ui/main/MainExchangeCommands.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/Locations.h"
#include "ui/exchange/ExchangeJobs.h"
#include "ui/main/TfrmMain.h"
#include "ui/widgets/UiText.h"

namespace {

// Asks which of two kinds; false when the user cancels.
bool AskKind(QWidget* parent, const QString& question, const QString& first, const QString& second,
             bool& tookFirst) {
    // The box has Cancel and two accept buttons; closing it by any means other than the two
    // buttons returns false.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Post Rider"), question,
                    QMessageBox::Cancel, parent);
    QPushButton* one = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton* two = box.addButton(second, QMessageBox::AcceptRole);
    box.exec();
    // tookFirst is written even on cancel, so callers use it only after a true return.
    tookFirst = box.clickedButton() == one;
    return tookFirst || box.clickedButton() == two;
}

std::string SelectedMailbox(TfrmMain& main) {
    const std::string path = main.Data().CurrentMailboxFile();
    // The warning is shown here; callers stop on the empty path it returns.
    if (path.empty()) {
        QMessageBox::information(&main, QStringLiteral("Post Rider"),
                                 QStringLiteral("Select the mailbox to use first."));
    }
    return path;
}

void ImportCommand(TfrmMain& main) {
    const std::string mailbox = SelectedMailbox(main);
    // The default is overwritten by AskKind before it is read.
    bool mbox = true;
    if (mailbox.empty() ||
        !AskKind(&main, QStringLiteral("Import messages into the selected mailbox from:"),
                 QStringLiteral("An mbox file..."), QStringLiteral("A Maildir folder..."), mbox)) {
        return;
    }
    const QString source =
        mbox ? QFileDialog::getOpenFileName(&main, QStringLiteral("Import an mbox file"))
             : QFileDialog::getExistingDirectory(&main, QStringLiteral("Import a Maildir folder"));
    if (source.isEmpty()) return;
    // The job opens the mailbox with a writer's hold of its own.
    main.ClearMessageList(true);
    main.Data().CloseCurrentMailbox();
    TfrmExchangeProgress window(
        QStringLiteral("Import"), true,
        ImportJob(mbox ? TExchangeKind::MboxFile : TExchangeKind::MaildirFolder, ToStd(source),
                  mailbox, Locations().AttachmentsDir),
        &main);
    window.exec();
    // The mailbox is loaded again after the window closes, whatever the job's outcome.
    main.LoadMailboxIntoList(mailbox);
}

void ExportCommand(TfrmMain& main) {
    const std::string mailbox = SelectedMailbox(main);
    bool mbox = true;
    if (mailbox.empty() ||
        !AskKind(&main, QStringLiteral("Export the messages of the selected mailbox to:"),
                 QStringLiteral("An mbox file..."), QStringLiteral(".eml files in a folder..."),
                 mbox)) {
        return;
    }
    const QString target =
        mbox ? QFileDialog::getSaveFileName(&main, QStringLiteral("Export to an mbox file"))
             : QFileDialog::getExistingDirectory(&main, QStringLiteral("Export to a folder"));
    if (target.isEmpty()) return;
    // The job reads what is committed.
    if (main.Data().CurrentMailbox()) main.Data().CommitMailbox(*main.Data().CurrentMailbox());
    TfrmExchangeProgress window(QStringLiteral("Export"), false,
                                ExportJob(mbox ? TExchangeKind::MboxFile : TExchangeKind::EmlFolder,
                                          mailbox, ToStd(target)),
                                &main);
    window.exec();
}

}  // namespace

std::vector<TActionRow> ExchangeCommandRows(TfrmMain& main) {
    return {
        {"mnuImport", "Import...", QKeySequence(), [&main] { ImportCommand(main); },
         TfrmMain::kOnMailbox},
        {"mnuExport", "Export...", QKeySequence(), [&main] { ExportCommand(main); },
         TfrmMain::kOnMailbox},
    };
}
