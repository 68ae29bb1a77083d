/*
 * Builds the composition window's widgets, connects their edits to the session's modified flag and
 * the auto-save timer, and moves content between the fields and a cCompositionContent (Fill one
 * way, Content the other). The constructor creates the address loader and the CompositionSession,
 * builds the fields, the attachment panel, the status bar and the menus, fills the account list,
 * and calls ReadSettings last; ReadSettings uses actions_ and the built panes. A change in any
 * field starts a single-shot timer whose timeout, like losing activation, auto-saves through the
 * session. Closing asks the session first, then writes the toolbar layout and window size that
 * ReadSettings and PlaceWindow read back.
 */
#include "ui/compose/TfrmNewMessage.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/Utils.h"
#include "compose/DraftKeeper.h"
#include "mime/InternetDate.h"
#include "personal/cAccounts.h"
#include "personal/cAutoCompleteListLoader.h"
#include "personal/cContactGroups.h"
#include "personal/cSignatures.h"
#include "store/TDataMain.h"
#include "ui/compose/CompositionHost.h"
#include "ui/personal/PersonalDialogs.h"
#include "ui/widgets/UiText.h"

namespace {

// The constructor's minimum size; PlaceWindow only raises it when the layout's size hint needs
// more.
constexpr int kDesignWidth = 433;
constexpr int kMinimumHeight = 362;

// A label that opens the contact browser when clicked (blue, underlined, hand cursor).
QLabel* LinkLabel(const char* text, const char* name, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    // The object name is what FocusControl's findChild looks up, so the names given here are the
    // names a request can ask to focus.
    label->setObjectName(QString::fromUtf8(name));
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(p);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

QLineEdit* Field(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    return edit;
}

// One row of the header block: a label and its field, in a panel of its own so the row
// can be hidden.
QWidget* Row(const char* name, QLabel* label, QWidget* field, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromUtf8(name));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // setBuddy makes the label's ampersand key move the focus to the field.
    label->setMinimumWidth(60);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    return panel;
}

// Each call builds a new cAccounts from the accounts and options file locations; FillAccounts,
// OpenComposition and LoadMessageIntoComposition each make their own.
cAccounts Accounts() { return cAccounts(Locations().AccountsFile, Locations().OptionsFile); }

}  // namespace

TfrmNewMessage::TfrmNewMessage(ICompositionHost& host, QWidget* parent)
    : QMainWindow(parent, Qt::Window), host_(host) {
    setObjectName(QStringLiteral("frmNewMessage"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(CaptionFor(QString()));
    setMinimumSize(kDesignWidth, kMinimumHeight);
    loader_ = std::make_unique<cAutoCompleteListLoader>(
        cContactGroups(Locations().ContactsFile, Locations().ContactsDir));
    // The session gets this window as its view; the lambda holds `host` by reference, which the
    // header requires to outlive the window.
    session_ = std::make_unique<CompositionSession>(
        host_.Data(), host_.Prompter(), host_,
        [&host](int picture) { return host.SpecialMailboxFile(picture); },
        static_cast<ICompositionView&>(*this), DraftMarksFile());
    // BuildAttachmentPanel adds to the central widget's layout, so BuildFields must run first;
    // ReadSettings comes last because it uses the actions and the panes built before it.
    BuildFields();
    BuildAttachmentPanel();
    BuildStatusBar();
    BuildMenusAndToolbar();
    FillAccounts();
    setAcceptDrops(true);
    ReadSettings();
}

TfrmNewMessage::~TfrmNewMessage() = default;

// Example: "Lunch" gives "Lunch - Message Composition"; an empty subject gives the bare "Message
// Composition".
QString TfrmNewMessage::CaptionFor(const QString& subject) {
    return subject.isEmpty() ? QStringLiteral("Message Composition")
                             : subject + QStringLiteral(" - Message Composition");
}

void TfrmNewMessage::BuildFields() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    lblTo = LinkLabel("T&o", "lblTo", central);
    lblCC = LinkLabel("&CC", "lblCC", central);
    lblBCC = LinkLabel("&BCC", "lblBCC", central);
    edtTo = Field("edtTo", central);
    edtCC = Field("edtCC", central);
    edtBCC = Field("edtBCC", central);
    edtSubject = Field("edtSubject", central);
    // The To row is not kept in a member, while the CC, BCC and account rows are, because
    // SetCompositionPaneVisible hides only those.
    layout->addWidget(Row("pnlToContainer", lblTo, edtTo, central));
    pnlCCContainer = Row("pnlCCContainer", lblCC, edtCC, central);
    pnlBCCContainer = Row("pnlBCCContainer", lblBCC, edtBCC, central);
    layout->addWidget(pnlCCContainer);
    layout->addWidget(pnlBCCContainer);
    auto* subjectLabel = new QLabel(QStringLiteral("&Subject"), central);
    layout->addWidget(Row("pnlSubjectContainer", subjectLabel, edtSubject, central));
    AccountsList = new QComboBox(central);
    AccountsList->setObjectName(QStringLiteral("AccountsList"));
    // A long account name shortens the list, never the label beside it.
    AccountsList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    AccountsList->setMinimumContentsLength(12);
    pnlAccountSelection =
        Row("pnlAccountSelection",
            new QLabel(QStringLiteral("Send this message with the account"), central), AccountsList,
            central);
    layout->addWidget(pnlAccountSelection);
    RichEdit = new QPlainTextEdit(central);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    // Tab types a tab character in the body instead of leaving it.
    RichEdit->setTabChangesFocus(false);
    RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(RichEdit, 1);
    setCentralWidget(central);
    // Tab goes from the Subject to the body: typing meant for the body never lands in the
    // account list, where it would pick another account.
    setTabOrder(edtSubject, RichEdit);
    setTabOrder(RichEdit, AccountsList);

    tmrAutoComplete = new QTimer(this);
    tmrAutoComplete->setObjectName(QStringLiteral("tmrAutoComplete"));
    // Single-shot 250 ms; when it fires, the address in the focused field is completed.
    tmrAutoComplete->setSingleShot(true);
    tmrAutoComplete->setInterval(250);
    connect(tmrAutoComplete, &QTimer::timeout, this, [this] { CompleteAddressNow(); });
    tmrAutoSave = new QTimer(this);
    tmrAutoSave->setObjectName(QStringLiteral("tmrAutoSave"));
    tmrAutoSave->setSingleShot(true);
    tmrAutoSave->setInterval(cDraftKeeper::kAutoSaveDelayMs);
    connect(tmrAutoSave, &QTimer::timeout, this, [this] { AutoSave(); });
    for (QLineEdit* edit : {edtTo, edtCC, edtBCC, edtSubject}) {
        edit->installEventFilter(this);
        // Line edits have no modified flag of their own, so every header change marks the
        // composition modified directly.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            SetModified(true);
            NoteChange();
        });
    }
    connect(RichEdit, &QPlainTextEdit::textChanged, this, [this] { NoteChange(); });
    // The body's modified flag drives the session's, so undoing the body back to its stored text
    // clears it again.
    connect(RichEdit->document(), &QTextDocument::modificationChanged, this,
            [this](bool on) { SetModified(on); });
    RichEdit->installEventFilter(this);
    connect(edtSubject, &QLineEdit::textChanged, this,
            [this](const QString& s) { setWindowTitle(CaptionFor(s)); });
    // Each link label keeps its field in the "field" property and is watched by this window's
    // event filter.
    for (auto [label, field] : {std::pair{lblTo, edtTo}, {lblCC, edtCC}, {lblBCC, edtBCC}}) {
        label->installEventFilter(this);
        label->setProperty("field", QVariant::fromValue(static_cast<QObject*>(field)));
    }
}

void TfrmNewMessage::BuildAttachmentPanel() {
    AttachmentPanel = new QWidget(centralWidget());
    AttachmentPanel->setObjectName(QStringLiteral("AttachmentPanel"));
    auto* layout = new QVBoxLayout(AttachmentPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    lstAttachments = new QListWidget(AttachmentPanel);
    lstAttachments->setObjectName(QStringLiteral("lstAttachments"));
    lstAttachments->setViewMode(QListView::IconMode);
    lstAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstAttachments->setContextMenuPolicy(Qt::CustomContextMenu);
    // Capped at 90 pixels so attachments never take the body's space; the panel starts hidden
    // below the body.
    lstAttachments->setMaximumHeight(90);
    lstAttachments->installEventFilter(this);
    layout->addWidget(lstAttachments);
    centralWidget()->layout()->addWidget(AttachmentPanel);
    AttachmentPanel->hide();
    connect(lstAttachments, &QListWidget::itemDoubleClicked, this,
            [this] { OpenSelectedAttachment(); });
}

void TfrmNewMessage::BuildStatusBar() {
    // Only the INS panel is kept in a member; CAPS and NUM are fixed labels.
    auto* caps = new QLabel(QStringLiteral(" CAPS "), statusBar());
    auto* num = new QLabel(QStringLiteral(" NUM "), statusBar());
    stsInsert = new QLabel(QStringLiteral(" INS "), statusBar());
    stsInsert->setObjectName(QStringLiteral("stsInsert"));
    for (QLabel* panel : {caps, num, stsInsert}) statusBar()->addPermanentWidget(panel);
}

void TfrmNewMessage::FillAccounts() {
    const cAccounts accounts = Accounts();
    accountNames_ = accounts.Names();
    for (const std::string& name : accountNames_) {
        const std::string email = accounts.Read(name, false).Email;
        // Entry i of the list belongs to accountNames_[i]; SelectAccountByName and
        // GetSelectedAccountName rely on that order. An account with an email shows as name plus
        // the email in brackets, one without shows its name alone.
        AccountsList->addItem(ToQ(email.empty() ? name : name + " (" + email + ")"));
    }
}

void TfrmNewMessage::ReadSettings() {
    const IniFile ini(Locations().OptionsFile);
    const BoolOption panes[] = {opt::MsgCompCCField, opt::MsgCompBCCField, opt::MsgCompStatusBar,
                                opt::MsgCompAccountPane};
    // The options are in pane order 0 to 3, and `save` is false so reading the settings does not
    // write them back.
    for (int i = 0; i < 4; ++i) {
        if (!ReadOption(ini, panes[i])) SetCompositionPaneVisible(i, false, false);
    }
    if (ReadOption(ini, opt::DisableAutoComplete)) {
        // The blocker unchecks the action without running its handlers.
        QSignalBlocker block(actions_->Action("mnuAutoComplete"));
        actions_->Action("mnuAutoComplete")->setChecked(false);
    }
    bool found = false;
    const std::string layout = ReadFileIfExists(Locations().CompWndToolbarFile, found);
    // The toolbar layout is restored only when its file exists.
    if (found) restoreState(QByteArray::fromStdString(layout));
    ApplyFont(ini);
    ApplyToolbarPictures();
    // Placed last, so the minimum size hint it reads already counts the hidden rows and the body
    // font.
    PlaceWindow(ini);
}

void TfrmNewMessage::SetCompositionPaneVisible(int pane, bool on, bool save) {
    static const char* const kActions[] = {"mnuCCField", "mnuBCCField", "mnuStatusBar",
                                           "mnuAccountPane"};
    QWidget* const widgets[] = {pnlCCContainer, pnlBCCContainer, statusBar(), pnlAccountSelection};
    // `pane` must be 0 to 3; it indexes three parallel arrays unchecked.
    widgets[pane]->setVisible(on);
    QAction* action = actions_->Action(kActions[pane]);
    // Setting the check state without signals keeps this from running again through the action's
    // toggle.
    QSignalBlocker block(action);
    action->setChecked(on);
    if (!save) return;
    const BoolOption options[] = {opt::MsgCompCCField, opt::MsgCompBCCField, opt::MsgCompStatusBar,
                                  opt::MsgCompAccountPane};
    try {
        WriteOption(options[pane], on);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

void TfrmNewMessage::OpenComposition(const cCompositionRequest& request) {
    const cCompositionContent content = PrepareComposition(
        request, cCompositionSettings::Read(), Accounts(),
        cSignatures(Locations().SignaturesFile, Locations().SignaturesDir, Locations().OptionsFile),
        Now());
    Fill(content);
    // The caret goes to the start of the body line the prepared content names.
    QTextCursor cursor(
        RichEdit->document()->findBlockByNumber(static_cast<int>(content.CaretLine)));
    RichEdit->setTextCursor(cursor);
    // Shown before focusing, because FocusControl passes over controls that are not yet visible.
    show();
    FocusControl(request.FocusControl, content.FocusTarget);
}

void TfrmNewMessage::LoadMessageIntoComposition(const cPR3Message& rec, const std::string& path,
                                                bool stored, const std::string& key) {
    Fill(ContentForEditing(rec, Accounts(), !stored));
    // Only a stored message tells the session which mailbox item later saves rewrite.
    if (stored) session_->EditsStoredItem(path, key, rec);
}

void TfrmNewMessage::Fill(const cCompositionContent& c) {
    edtTo->setText(ToQ(c.To));
    edtCC->setText(ToQ(c.CC));
    edtBCC->setText(ToQ(c.BCC));
    edtSubject->setText(ToQ(c.Subject));
    QString body;
    // Lines are joined with single newlines and no trailing one: {"a", "b"} gives "a\nb", which
    // Content splits back into lines.
    for (size_t i = 0; i < c.Body.size(); ++i) {
        if (i > 0) body += QLatin1Char('\n');
        body += ToQ(c.Body[i]);
    }
    RichEdit->setPlainText(body);
    for (const std::string& path : c.Attachments) AddAttachment(path);
    SelectAccountByName(c.Account);
    thread_ = c.Thread;
    // Setting the texts above fired the change handlers, marking the window modified and starting
    // the auto-save timer; the session is told it was filled and the timer is stopped.
    session_->Filled();
    tmrAutoSave->stop();
}

void TfrmNewMessage::FocusControl(const std::string& name, const std::string& fallback) {
    auto* wanted = name.empty() ? nullptr : findChild<QWidget*>(ToQ(name));
    // A missing, disabled or hidden control falls back to the content's target; if that is missing
    // too, the focus stays where it was.
    if (!wanted || !wanted->isEnabled() || !wanted->isVisible()) {
        wanted = findChild<QWidget*>(ToQ(fallback));
    }
    if (wanted) wanted->setFocus();
}

void TfrmNewMessage::SelectAccountByName(const std::string& name) {
    const auto indexOf = [this](const std::string& wanted) {
        for (size_t i = 0; i < accountNames_.size(); ++i) {
            // Names compare case-insensitively, so "work" finds "Work".
            if (LowerCase(accountNames_[i]) == LowerCase(wanted)) return static_cast<int>(i);
        }
        return -1;
    };
    int index = indexOf(name);
    // The order is the asked name, then the default account option, then the first account; with
    // no accounts the index stays -1 and nothing is selected.
    if (index < 0) index = indexOf(ReadOption(opt::DefaultAccount));
    if (index < 0 && !accountNames_.empty()) index = 0;
    AccountsList->setCurrentIndex(index);
}

std::string TfrmNewMessage::GetSelectedAccountName() const {
    const int index = AccountsList->currentIndex();
    // Returns an empty name when nothing is selected or the index lies beyond the names.
    if (index < 0 || static_cast<size_t>(index) >= accountNames_.size()) return std::string();
    return accountNames_[static_cast<size_t>(index)];
}

cCompositionContent TfrmNewMessage::Content() const {
    cCompositionContent c;
    c.To = ToStd(edtTo->text());
    c.CC = ToStd(edtCC->text());
    c.BCC = ToStd(edtBCC->text());
    c.Subject = ToStd(edtSubject->text());
    c.Account = GetSelectedAccountName();
    c.Body = pr3m_SplitLines(ToStd(RichEdit->toPlainText()));
    c.Attachments = attachmentPaths_;
    c.Thread = thread_;
    return c;
}

void TfrmNewMessage::SetModified(bool on) { session_->SetModified(on); }

// The body's own flag follows, so that undoing back to what was stored clears it again.
void TfrmNewMessage::ModifiedChanged(bool modified) { RichEdit->document()->setModified(modified); }

// Called once the session has stored, so a pending auto-save does not store the same state again.
void TfrmNewMessage::Kept() { tmrAutoSave->stop(); }

void TfrmNewMessage::NoteChange() {
    session_->NoteChange();
    // The timer is started only when idle, so continuous typing cannot push the auto-save back; it
    // fires one delay after the first unsaved change.
    if (!tmrAutoSave->isActive()) tmrAutoSave->start();
}

void TfrmNewMessage::AutoSave() {
    tmrAutoSave->stop();
    // A hidden window, for example while sending, does not auto-save.
    if (isVisible()) session_->AutoSave();
}

bool TfrmNewMessage::event(QEvent* event) {
    // Losing activation stores pending changes at once rather than waiting for the timer.
    if (event->type() == QEvent::WindowDeactivate) AutoSave();
    return QMainWindow::event(event);
}

void TfrmNewMessage::closeEvent(QCloseEvent* event) {
    // The session may ask the user; when it refuses, the close is ignored and the window stays
    // open.
    if (!session_->MayClose()) {
        event->ignore();
        return;
    }
    // The timer is stopped first so that no auto-save fires during the close.
    tmrAutoSave->stop();
    hide();
    SaveWindowState();
    loader_.reset();  // waits for its thread
    event->accept();
}

void TfrmNewMessage::SaveWindowState() {
    try {
        WriteFileAtomically(Locations().CompWndToolbarFile, saveState().toStdString());
        IniFile ini(Locations().OptionsFile);
        // PlaceWindow reads these back, and uses them only when both values exist.
        ini.WriteInteger(opt::kMsgComp, "Height", height());
        ini.WriteInteger(opt::kMsgComp, "Width", width());
        ini.UpdateFile();
    } catch (const std::exception& e) {
        // A failed write is reported and the close goes on.
        ReportError(e.what());
    }
}

void TfrmNewMessage::BrowseInto(QLineEdit* field) {
    std::string addresses;
    if (!BrowseForContacts(this, addresses)) return;
    QString text = field->text();
    // New addresses are appended after a comma: "a" plus "b" gives "a,b"; an empty field takes
    // them without one, and a cancelled browse leaves the field as it was.
    if (!text.isEmpty()) text += QLatin1Char(',');
    field->setText(text + ToQ(addresses));
}
