// Commands of the main window on the focused message: properties, print, save as text or
// as a message file, wrapping, links, and the sender commands.
#include <QFileDialog>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/FontSetting.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "exchange/MessageSave.h"
#include "qdb/TQDB.h"
#include "rules/RuleCommands.h"
#include "ui/main/MainContactPane.h"
#include "ui/main/MessageListModel.h"
#include "ui/main/MessageText.h"
#include "ui/main/MessageView.h"
#include "ui/main/TfrmMain.h"
#include "ui/main/TfrmMessageProperties.h"
#include "ui/widgets/QtPrompter.h"
#include "ui/widgets/UiText.h"

namespace {

// Re-reads the options file on every call. With UseCustomFont the printing-font section is used,
// otherwise the message-preview font. Name, size, bold and italic all come from that one section.
QFont PrintingFont() {
    const IniFile ini(Locations().OptionsFile);
    const char* section =
        ReadOption(ini, opt::UseCustomFont) ? opt::kPrintingFont : opt::kMsgPreviewFont;
    const FontSetting s = LoadFontSetting(ini, section);
    QFont f(ToQ(s.name), s.size);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    return f;
}

}  // namespace

// Does nothing when no message is focused or the fetch fails. Exceptions from the fetch or the
// dialog are reported instead of being passed up to the caller.
void TfrmMain::ShowMessageProperties() {
    try {
        cPR3Message rec;
        if (!FetchFocused(true, rec)) return;
        TfrmMessageProperties window(rec, this);
        window.exec();
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while showing message properties.");
    }
}

void TfrmMain::PrintCommand() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintFocusedMessage(printer);
}

// HTML messages are printed by the view itself. Plain ones are painted line by line from the
// summary lines, in the printing font.
void TfrmMain::PrintFocusedMessage(QPrinter& printer) {
    cPR3Message rec;
    if (!FetchFocused(true, rec)) return;
    if (rec.IsHtml) {
        view_->PrintBody(printer);
        return;
    }
    const TLineList lines = BuildMessageSummary(rec, false, ToStd(DateTimeText(rec.Date)));
    QPainter painter;
    if (!painter.begin(&printer)) {
        ReportError(
            "The message could not be printed: the printer or the file could not be "
            "opened.");
        return;
    }
    painter.setFont(PrintingFont());
    const QFontMetrics metrics(painter.font(), &printer);
    // Every line gets the same height: the capital alphabet's bounding height plus one pixel of
    // spacing.
    const int lineHeight =
        metrics.boundingRect(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")).height() + 1;
    const int left = ReadOption(opt::LeftMargin);
    const int top = ReadOption(opt::TopMargin);
    // Both the margins and this bottom edge are in printer pixels, and both are measured inside
    // the paintable area.
    const int bottom = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    int y = top;
    for (const std::string& line : lines) {
        // A line that would not fit whole goes to the top of a new page.
        if (y + lineHeight > bottom && y > top) {
            printer.newPage();
            y = top;
        }
        painter.drawText(left, y + metrics.ascent(), ToQ(line));
        y += lineHeight;
    }
    painter.end();
}

void TfrmMain::SaveMessageAsCommand() {
    const int row = FocusedRow();
    if (row < 0) return;
    QFileDialog dialog(this, QStringLiteral("Save message as..."));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    const QString messageFiles = QStringLiteral("Message files (*.eml)");
    dialog.setNameFilters(
        {QStringLiteral("Text files (*.txt)"), messageFiles, QStringLiteral("All files (*)")});
    // Choosing the .eml filter makes a bare name end in .eml, which SaveFocusedMessageAs then
    // writes as a message file rather than text.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter == messageFiles ? QStringLiteral("eml")
                                                       : QStringLiteral("txt"));
    });
    dialog.selectFile(ToQ(ProposedFileName(messageModel_->Row(row).Subject)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveFocusedMessageAs(dialog.selectedFiles().first());
}

// Returns false when nothing is focused, the fetch fails, or writing throws. The whole file is
// written at once with mode 0644. Notes gathered while building a message file are reported only
// after the write succeeds.
bool TfrmMain::SaveFocusedMessageAs(const QString& file) {
    try {
        cPR3Message rec;
        if (!FetchFocused(true, rec)) return false;
        const std::string path = ToStd(file);
        std::vector<std::string> notes;
        // A name ending in .eml gets the message itself; any other gets readable text.
        const std::string bytes =
            WantsMessageFile(path) ? MessageFileBytes(rec, &notes) : MessageTextBytes(rec);
        WriteFileAtomically(path, bytes, 0644);
        for (const std::string& note : notes) ReportError(note);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while saving message to disk.");
        return false;
    }
    return true;
}

// The wrapped body is shown and also written back to the mailbox through ModifyMessage, so the
// wrapping lasts. Nothing happens without a focused row, an open mailbox and a successful fetch.
void TfrmMain::WrapFocusedMessage() {
    const int row = FocusedRow();
    const TQDBRef engine = data_.CurrentMailbox();
    cPR3Message rec;
    if (row < 0 || !engine || !FetchFocused(true, rec)) return;
    rec.Body = WrapBodyText(rec.Body);
    if (rec.IsHtml) {
        view_->ShowHtmlBody(rec);
    } else {
        view_->ShowBodyPlain(rec.Body);
    }
    data_.ModifyMessage(*engine, messageModel_->Row(row).Key, false, rec);
}

void TfrmMain::ShowBodyWithLinks() {
    cPR3Message rec;
    // Only plain-text bodies are turned into HTML with links. HTML bodies are left as they are.
    if (FetchFocused(true, rec) && !rec.IsHtml) view_->ShowBodyHtml(PlainTextToHtml(rec.Body));
}

// Fetches the focused message with false as the first argument, then hands it to BlockSender with
// the incoming rules read from their file and the window's prompter.
void TfrmMain::BlockSelectedSender() {
    cPR3Message rec;
    if (!FetchFocused(false, rec)) return;
    cIncomingRuleList rules(Locations().IncomingRulesFile);
    BlockSender(rules, rec, *prompter_);
}

// Messages that fail to fetch are skipped, so the list handed on can be shorter than the selection
// or even empty.
void TfrmMain::AddSelectedSendersToAddressBook() {
    const TQDBRef engine = data_.CurrentMailbox();
    const std::vector<int> rows = SelectedRowNumbers();
    if (!engine || rows.empty()) return;
    std::vector<std::pair<std::string, std::string>> senders;
    for (const std::string& key : KeysOf(rows)) {
        cPR3Message rec;
        if (data_.FetchMessage(*engine, key, -1, false, rec)) {
            senders.emplace_back(rec.FromName, rec.FromEmail);
        }
    }
    // Into the contact pane's group: one sender through the new-contact dialog.
    contacts_->AddSenders(senders);
}
