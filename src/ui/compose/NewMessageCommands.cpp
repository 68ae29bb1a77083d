// The composition window's commands: the actions table, its menus and toolbar, the body
// and attachment popups, the insert commands, attachments, drops and address completion.
// Sending and saving are the session's.
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "compose/ComposeText.h"
#include "compose/SystemInfo.h"
#include "mime/InternetDate.h"
#include "personal/cAutoCompleteListLoader.h"
#include "personal/cSignatures.h"
#include "ui/compose/CompositionHost.h"
#include "ui/compose/TfrmNewMessage.h"
#include "ui/personal/PersonalDialogs.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/TfrmAbout.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

using K = QKeySequence;

// Lays out the menu bar by action name, in menu order. A "-" marks a separator, and every other
// name refers to a row of ActionRows.
const std::vector<TMenuLayout> kMenuBar = {
    {"&File", {"mnuSendNow", "mnuSendLater", "mnuFinishLater", "mnuSave", "-", "mnuClose"}},
    {"&Edit",
     {"mnuUndo", "-", "mnuCut", "mnuCopy", "mnuPaste", "mnuPasteQuoted", "mnuDeleteText", "-",
      "mnuSelectAll"}},
    {"&View", {"mnuCCField", "mnuBCCField", "mnuStatusBar", "mnuAccountPane"}},
    {"&Insert",
     {"mnuInsertTextFile", "mnuAttachment", "-", "mnuInsertDate", "mnuInsertTime",
      "mnuInsertDateTime", "-", "mnuInsertSystemInfo", "mnuInsertSignature"}},
    {"&Tools",
     {"mnuAutoComplete", "mnuManageSignatures", "mnuAddressBook", "-", "mnuEncodeRot13",
      "mnuDecodeRot13"}},
    {"&Help", {"mnuAbout"}},
};
// The toolbar's actions. The Signatures drop-down button is added after these by
// BuildMenusAndToolbar.
const std::vector<std::string_view> kToolbar = {
    "mnuSendNow", "mnuSendLater", "mnuSave",      "-", "mnuUndo",      "mnuCut",
    "mnuCopy",    "mnuPaste",     "mnuSelectAll", "-", "mnuAttachment"};
const std::vector<std::string_view> kBodyPopup = {"mnuUndo",       "-",        "mnuCut",
                                                  "mnuCopy",       "mnuPaste", "mnuPasteQuoted",
                                                  "mnuDeleteText", "-",        "mnuSelectAll"};
const std::vector<std::string_view> kAttachmentPopup = {"popOpenAttachment", "popAddAttachment",
                                                        "popRemoveAttachment"};

// Keys that never start completion: Backspace, Clear, Enter, Shift, Ctrl, Alt, Caps Lock,
// Home, the arrows and Delete.
bool StartsCompletion(int key) {
    // Returns false for editing, modifier and navigation keys, so releasing them does not schedule
    // a completion. Any other key, letters included, returns true.
    switch (key) {
        case Qt::Key_Backspace:
        case Qt::Key_Clear:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_CapsLock:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_Delete:
        case Qt::Key_Meta:
            return false;
        default:
            return true;
    }
}

// A new cSignatures is built on every call from the signatures file, the signatures directory and
// the options file.
cSignatures Signatures() {
    return cSignatures(Locations().SignaturesFile, Locations().SignaturesDir,
                       Locations().OptionsFile);
}

// Runs the edit slot `slot` (undo, cut, copy, paste, selectAll) of the focused field, or
// of the body when no field has the focus.
void OnFocusedEdit(QWidget* window, QPlainTextEdit* body, const char* slot) {
    // Only a QLineEdit with the focus counts. Focus on any other widget, or on none, sends the
    // slot to the body.
    QWidget* target = qobject_cast<QLineEdit*>(window->focusWidget());
    if (!target) target = body;
    // The slot is invoked by name through the meta-object system. Both QLineEdit and
    // QPlainTextEdit have undo, cut, copy, paste and selectAll slots, so either can be the target.
    QMetaObject::invokeMethod(target, slot);
}

}  // namespace

std::vector<TActionRow> TfrmNewMessage::ActionRows() {
    // edit(slot) builds a handler that picks the focused field when it is triggered, not when the
    // table is built.
    const auto edit = [this](const char* slot) {
        return [this, slot] { OnFocusedEdit(this, RichEdit, slot); };
    };
    // Each row gives an action name, its text, its shortcut and its handler. Some rows add
    // trailing values for an icon and a checkable flag. Each view toggle flips its widget's
    // current visibility with save true. Encode and Decode ROT13 both call Rot13Body, because
    // ROT13 is its own inverse. The auto-complete row writes the inverse of AutoCompleteOn, which
    // reads this action's check state.
    return {
        {"mnuSendNow", "Send Now", K(Qt::CTRL | Qt::Key_Return), [this] { SendNow(); }, 0, 0,
         CommandPicture("mail-send", QStyle::SP_ArrowForward)},
        {"mnuSendLater", "Send Later", K(Qt::CTRL | Qt::Key_L), [this] { SendLater(); }, 0, 0,
         CommandPicture("mail-queue", QStyle::SP_FileDialogStart)},
        {"mnuFinishLater", "&Finish later", K(Qt::CTRL | Qt::ALT | Qt::Key_L),
         [this] { FinishLater(); }},
        {"mnuSave", "Save", K(Qt::CTRL | Qt::Key_S), [this] { Save(); }, 0, 0,
         CommandPicture("document-save", QStyle::SP_DialogSaveButton)},
        {"mnuClose", "Close", K(), [this] { close(); }},
        {"mnuUndo", "&Undo", K(Qt::CTRL | Qt::Key_Z), edit("undo"), 0, 0,
         CommandPicture("edit-undo", QStyle::SP_ArrowBack)},
        {"mnuCut", "&Cut", K(Qt::CTRL | Qt::Key_X), edit("cut"), 0, 0,
         CommandPicture("edit-cut", QStyle::SP_DialogResetButton)},
        {"mnuCopy", "&Copy", K(Qt::CTRL | Qt::Key_C), edit("copy"), 0, 0,
         CommandPicture("edit-copy", QStyle::SP_FileDialogContentsView)},
        {"mnuPaste", "&Paste", K(Qt::CTRL | Qt::Key_V), edit("paste"), 0, 0,
         CommandPicture("edit-paste", QStyle::SP_DialogApplyButton)},
        {"mnuSelectAll", "&Select all", K(Qt::CTRL | Qt::Key_A), edit("selectAll"), 0, 0,
         CommandPicture("edit-select-all", QStyle::SP_FileDialogListView)},
        {"mnuPasteQuoted", "Paste &Quoted", K(Qt::CTRL | Qt::Key_Q),
         [this] { PasteQuoted(QApplication::clipboard()->text()); }},
        {"mnuDeleteText", "&Delete", K(), [this] { RichEdit->textCursor().removeSelectedText(); }},
        {"mnuCCField", "&CC field", K(),
         [this] { SetCompositionPaneVisible(0, !pnlCCContainer->isVisible(), true); }, 0, 0,
         QIcon(), true},
        {"mnuBCCField", "&BCC field", K(),
         [this] { SetCompositionPaneVisible(1, !pnlBCCContainer->isVisible(), true); }, 0, 0,
         QIcon(), true},
        {"mnuStatusBar", "&Status bar", K(),
         [this] { SetCompositionPaneVisible(2, !statusBar()->isVisible(), true); }, 0, 0, QIcon(),
         true},
        {"mnuAccountPane", "&Account information pane", K(),
         [this] { SetCompositionPaneVisible(3, !pnlAccountSelection->isVisible(), true); }, 0, 0,
         QIcon(), true},
        {"mnuInsertTextFile", "&Text file...", K(Qt::CTRL | Qt::Key_T),
         [this] { InsertTextFileCommand(); }},
        {"mnuAttachment", "Attachment", K(Qt::CTRL | Qt::ALT | Qt::Key_F),
         [this] { AttachCommand(); }, 0, 0, CommandPicture("mail-attachment", QStyle::SP_FileIcon)},
        {"mnuInsertDate", "Date", K(), [this] { InsertDateLine(0); }},
        {"mnuInsertTime", "Time", K(), [this] { InsertDateLine(1); }},
        {"mnuInsertDateTime", "Date&&Time", K(Qt::CTRL | Qt::Key_D), [this] { InsertDateLine(2); }},
        {"mnuInsertSystemInfo", "&Insert System Info", K(), [this] { InsertSystemInfo(); }},
        {"mnuInsertSignature", "&Signature...", K(Qt::CTRL | Qt::ALT | Qt::Key_S),
         [this] { InsertSignatureCommand(); }},
        {"mnuAutoComplete", "Auto-Complete addresses", K(),
         [this] { WriteOption(opt::DisableAutoComplete, !AutoCompleteOn()); }, 0, 0, QIcon(), true},
        {"mnuManageSignatures", "&Manage signatures", K(), [this] { host_.ShowSignatures(); }},
        {"mnuAddressBook", "&Address book", K(Qt::CTRL | Qt::Key_B),
         [this] { host_.ShowAddressBook(); }},
        {"mnuEncodeRot13", "&Encode ROT13", K(), [this] { Rot13Body(); }},
        {"mnuDecodeRot13", "&Decode ROT13", K(), [this] { Rot13Body(); }},
        {"mnuAbout", "&About", K(), [this] { TfrmAbout(this).exec(); }},
        {"popOpenAttachment", "&Open", K(), [this] { OpenSelectedAttachment(); }},
        {"popAddAttachment", "&Add...", K(), [this] { AttachCommand(); }},
        {"popRemoveAttachment", "&Remove", K(), [this] { RemoveSelectedAttachments(); }},
    };
}

void TfrmNewMessage::BuildMenusAndToolbar() {
    // Every action handler runs through this wrapper, which reports a std::exception instead of
    // letting it escape into Qt's event loop.
    actions_ =
        std::make_unique<TActionTable>(*this, ActionRows(), [](const std::function<void()>& work) {
            try {
                work();
            } catch (const std::exception& e) {
                ReportError(e.what());
            }
        });
    // These checkable actions start checked, so the view toggles and AutoCompleteOn read as on
    // until they are changed.
    for (const char* name :
         {"mnuCCField", "mnuBCCField", "mnuStatusBar", "mnuAccountPane", "mnuAutoComplete"}) {
        actions_->Action(name)->setChecked(true);
    }
    for (const TMenuLayout& menu : kMenuBar) {
        actions_->Fill(*menuBar()->addMenu(QString::fromUtf8(menu.title)), menu.items);
    }
    QToolBar* toolbar = addToolBar(QStringLiteral("Composition"));
    toolbar->setObjectName(QStringLiteral("CompositionToolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    actions_->Fill(*toolbar, kToolbar);
    tbSignatures = new QToolButton(toolbar);
    tbSignatures->setObjectName(QStringLiteral("tbSignatures"));
    tbSignatures->setText(QStringLiteral("Signatures"));
    tbSignatures->setIcon(CommandPicture("insert-text", QStyle::SP_FileDialogDetailedView));
    // Placed as a widget, it follows the toolbar's look by hand.
    tbSignatures->setToolButtonStyle(toolbar->toolButtonStyle());
    tbSignatures->setIconSize(toolbar->iconSize());
    // These connections keep the button in step when the toolbar's style or icon size changes
    // later.
    connect(toolbar, &QToolBar::toolButtonStyleChanged, tbSignatures,
            &QToolButton::setToolButtonStyle);
    connect(toolbar, &QToolBar::iconSizeChanged, tbSignatures, &QToolButton::setIconSize);
    // In MenuButtonPopup mode, clicking the main part inserts the default signature and the arrow
    // opens the menu.
    tbSignatures->setPopupMode(QToolButton::MenuButtonPopup);
    tbSignatures->setMenu(new QMenu(tbSignatures));
    connect(tbSignatures, &QToolButton::clicked, this, [this] { InsertDefaultSignature(); });
    // The menu is refilled each time it opens, so it lists the signatures as they are then.
    connect(tbSignatures->menu(), &QMenu::aboutToShow, this, [this] { FillSignatureMenu(); });
    toolbar->addWidget(tbSignatures);

    auto* bodyPopup = new QMenu(this);
    actions_->Fill(*bodyPopup, kBodyPopup);
    // customContextMenuRequested is emitted only when the widget's context menu policy is
    // Qt::CustomContextMenu. The position arrives in widget coordinates and is mapped to global
    // ones for popup.
    connect(RichEdit, &QWidget::customContextMenuRequested, this,
            [this, bodyPopup](const QPoint& pos) { bodyPopup->popup(RichEdit->mapToGlobal(pos)); });
    auto* attachmentPopup = new QMenu(this);
    actions_->Fill(*attachmentPopup, kAttachmentPopup);
    connect(lstAttachments, &QWidget::customContextMenuRequested, this,
            [this, attachmentPopup](const QPoint& pos) {
                attachmentPopup->popup(lstAttachments->mapToGlobal(pos));
            });
}

// The first item is the default signature, disabled when none is set. It is followed by the
// chooser dialog entry, a separator, and one item per name returned by Names().
void TfrmNewMessage::FillSignatureMenu() {
    QMenu* menu = tbSignatures->menu();
    menu->clear();
    const std::string name = Signatures().GetDefaultSignature();
    QAction* first =
        menu->addAction(name.empty() ? QStringLiteral("No default signature set/avaliable")
                                     : ToQ(name) + QStringLiteral(" (default)"),
                        this, [this] { InsertDefaultSignature(); });
    first->setEnabled(!name.empty());
    menu->addAction(QStringLiteral("More signatures..."), this,
                    [this] { InsertSignatureCommand(); });
    menu->addSeparator();
    for (const std::string& other : Signatures().Names()) {
        menu->addAction(ToQ(other), this, [this, other] { InsertSignatureByName(other); });
    }
}

// Appends at the very end of the body. Each line gets a leading newline, and on an empty document
// the first newline is dropped. For example, lines {"--", "x"} appended to "Hi" give
// "Hi\n--\nx\n". An empty name or a failed load returns false and inserts nothing.
bool TfrmNewMessage::InsertSignatureByName(const std::string& name) {
    std::vector<std::string> lines;
    if (name.empty() || !Signatures().LoadSignature(name, lines)) return false;
    QTextCursor end(RichEdit->document());
    end.movePosition(QTextCursor::End);
    QString text;
    for (const std::string& line : lines) text += QLatin1Char('\n') + ToQ(line);
    end.insertText((RichEdit->document()->isEmpty() ? text.mid(1) : text) + QLatin1Char('\n'));
    return true;
}

void TfrmNewMessage::InsertDefaultSignature() {
    // With no default signature set, the empty name makes InsertSignatureByName do nothing.
    InsertSignatureByName(Signatures().GetDefaultSignature());
}

void TfrmNewMessage::InsertSignatureCommand() {
    std::string name;
    if (ChooseSignature(this, name)) InsertSignatureByName(name);
}

// The clipboard text is split into lines, quoted with the MsgQuoteChar prefix, and each line ends
// with a newline. It is inserted at the cursor, which is then put back at the start of the insert,
// so the caret stays above the quoted block.
void TfrmNewMessage::PasteQuoted(const QString& text) {
    const std::string prefix = ReadOption(opt::MsgQuoteChar);
    QString quoted;
    for (const std::string& line : QuoteLines(pr3m_SplitLines(ToStd(text)), prefix)) {
        quoted += ToQ(line) + QLatin1Char('\n');
    }
    QTextCursor cursor = RichEdit->textCursor();
    const int at = cursor.position();
    cursor.insertText(quoted);
    cursor.setPosition(at);
    RichEdit->setTextCursor(cursor);
}

// A file that cannot be opened is reported and nothing is inserted. Otherwise its lines are
// rejoined with '\n' and inserted at the cursor, and the cursor returns to where the insert began,
// as in PasteQuoted.
void TfrmNewMessage::InsertTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportError("Insert text file has failed because of '" + ToStd(file.errorString()) + "'");
        return;
    }
    QString text;
    for (const std::string& line : pr3m_SplitLines(file.readAll().toStdString())) {
        text += ToQ(line) + QLatin1Char('\n');
    }
    QTextCursor cursor = RichEdit->textCursor();
    const int at = cursor.position();
    cursor.insertText(text);
    cursor.setPosition(at);
    RichEdit->setTextCursor(cursor);
}

void TfrmNewMessage::InsertTextFileCommand() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(), QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!path.isEmpty()) InsertTextFile(path);
}

// `which` is 0 for the date, 1 for the time and anything else for both, using the locale's short
// date and long time formats. A new cursor on the document sits at position 0, so the line goes at
// the very start of the body, not at the caret.
void TfrmNewMessage::InsertDateLine(int which) {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    const QString date = locale.toString(now.date(), QLocale::ShortFormat);
    const QString time = locale.toString(now.time(), QLocale::LongFormat);
    const QString line = which == 0 ? date : which == 1 ? time : date + QLatin1Char(' ') + time;
    QTextCursor start(RichEdit->document());
    start.insertText(line + QLatin1Char('\n'));
}

// Appends at the end of the body. Each line is preceded by a newline, and no newline follows the
// last one.
void TfrmNewMessage::InsertSystemInfo() {
    QTextCursor end(RichEdit->document());
    end.movePosition(QTextCursor::End);
    QString text;
    for (const std::string& line : SystemInfoLines(Locations()))
        text += QLatin1Char('\n') + ToQ(line);
    end.insertText(text);
}

void TfrmNewMessage::Rot13Body() {
    // The whole document is selected and replaced by the ROT13 of its plain text.
    QTextCursor all(RichEdit->document());
    all.select(QTextCursor::Document);
    all.insertText(ToQ(Rot13(ToStd(RichEdit->toPlainText()))));
}

// The list item and the path are appended together, so list row i always matches
// attachmentPaths_[i]. RemoveSelectedAttachments and OpenSelectedAttachment depend on that
// pairing.
void TfrmNewMessage::AddAttachment(const std::string& path) {
    const QString qpath = ToQ(path);
    auto* item = new QListWidgetItem(QFileIconProvider().icon(QFileInfo(qpath)),
                                     QFileInfo(qpath).fileName(), lstAttachments);
    item->setToolTip(qpath);
    attachmentPaths_.push_back(path);
    AttachmentPanel->show();
    NoteChange();
}

void TfrmNewMessage::RemoveSelectedAttachments() {
    bool removed = false;
    // Rows are walked from the end, so removing one does not shift rows not yet visited. The same
    // index erases the matching path.
    for (int row = lstAttachments->count() - 1; row >= 0; --row) {
        if (!lstAttachments->item(row)->isSelected()) continue;
        delete lstAttachments->takeItem(row);
        attachmentPaths_.erase(attachmentPaths_.begin() + row);
        removed = true;
    }
    if (removed) NoteChange();
    // Hides the panel whenever no attachment is left, even when nothing was removed by this call.
    if (attachmentPaths_.empty()) AttachmentPanel->hide();
}

void TfrmNewMessage::OpenSelectedAttachment() {
    const int row = lstAttachments->currentRow();
    // Returns without action when there is no current row or when the row has no matching path.
    if (row < 0 || static_cast<size_t>(row) >= attachmentPaths_.size()) return;
    OpenFileOnDesktop(ToQ(attachmentPaths_[static_cast<size_t>(row)]));
}

void TfrmNewMessage::AttachCommand() {
    for (const QString& path : QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                             QStringLiteral("All files (*)"))) {
        AddAttachment(ToStd(path));
    }
}

void TfrmNewMessage::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted. dropEvent then keeps only the URLs that are local
    // files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmNewMessage::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) AddAttachment(ToStd(url.toLocalFile()));
    }
    // The drop is accepted even when none of the URLs was a local file.
    event->acceptProposedAction();
}

bool TfrmNewMessage::AutoCompleteOn() const {
    return actions_->Action("mnuAutoComplete")->isChecked();
}

// False until loader_ exists and reports its list as loaded. Until then CompleteAddressNow does
// nothing.
bool TfrmNewMessage::AddressesLoaded() const { return loader_ && loader_->Loaded(); }

void TfrmNewMessage::CompleteAddressNow() {
    // Stopping the timer first keeps a pending run from completing a second time. Completion works
    // only in the To, CC and BCC fields.
    tmrAutoComplete->stop();
    auto* field = qobject_cast<QLineEdit*>(focusWidget());
    if (!field || (field != edtTo && field != edtCC && field != edtBCC) || !AddressesLoaded())
        return;
    const auto c = CompleteAddress(ToStd(field->text()), loader_->AutoCompleteList());
    if (!c) return;
    const QString head = ToQ(c->head);
    const QString typed = ToQ(c->typed);
    const QString entry = ToQ(c->entry);
    // The field becomes head plus the full entry, and only the part beyond what was typed is
    // selected, so further typing replaces it. For example, head "a@x, ", typed "bo" and entry
    // "bob@y" give "a@x, bob@y", with the selection from 7 for 3 characters, which covers "b@y".
    field->setText(head + entry);
    field->setSelection(static_cast<int>(head.size() + typed.size()),
                        static_cast<int>(entry.size() - typed.size()));
}

// Any key release in a recipient field stops tmrAutoComplete. The timer restarts only if
// completion is on and the key can start completion, so completion runs after the last qualifying
// key. Releasing a click on a label whose "field" property names a QLineEdit browses into that
// field and is consumed. In the body, Backtab moves to the subject, and Insert flips the INS/OVR
// status text without being consumed. Delete in the attachment list removes the selected items.
bool TfrmNewMessage::eventFilter(QObject* watched, QEvent* event) {
    const bool recipient = watched == edtTo || watched == edtCC || watched == edtBCC;
    if (recipient && event->type() == QEvent::KeyRelease) {
        tmrAutoComplete->stop();
        if (AutoCompleteOn() && StartsCompletion(static_cast<QKeyEvent*>(event)->key())) {
            tmrAutoComplete->start();
        }
    } else if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched)) {
        if (auto* field = qobject_cast<QLineEdit*>(watched->property("field").value<QObject*>())) {
            BrowseInto(field);
            return true;
        }
    } else if (watched == RichEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backtab) {
            edtSubject->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Insert) {
            stsInsert->setText(stsInsert->text() == QStringLiteral(" INS ")
                                   ? QStringLiteral(" OVR ")
                                   : QStringLiteral(" INS "));
        }
    } else if (watched == lstAttachments && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        RemoveSelectedAttachments();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
