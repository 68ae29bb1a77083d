/*
 * Builds each page of the options dialog as a bare widget: a page function makes a page with a
 * vertical layout, stacks check boxes, number boxes, edits, browse rows and italic notes on it,
 * and returns it. Controls carry object names, and no option values are read or written here.
 * Number boxes take their ranges from IntOption entries. The only actions wired up are the "..."
 * buttons, which fill their edit from a file or folder dialog, and the sound rows' Test buttons,
 * which play the edit's text.
 */
#include "ui/options/OptionsPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/Options.h"
#include "app/Shell.h"
#include "ui/widgets/UiText.h"

namespace {

// Labels are UTF-8; SmallButton limits a button to its text width plus 24 pixels of padding.
QString Text(const char* text) { return QString::fromUtf8(text); }

QPushButton* SmallButton(const char* text, QWidget* parent) {
    auto* button = new QPushButton(Text(text), parent);
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(Text(text)) + 24);
    return button;
}

// A form on its own widget, so a page can stack it among check boxes.
QFormLayout* AddForm(QVBoxLayout& layout) {
    // The holder has no parent until addWidget puts it on the page; zero margins line the form up
    // with the check boxes beside it.
    auto* holder = new QWidget;
    auto* form = new QFormLayout(holder);
    form->setContentsMargins(0, 0, 0, 0);
    layout.addWidget(holder);
    return form;
}

void AddEditRow(QFormLayout& form, const char* label, const char* name) {
    // The edit is parented to the holder widget the form lives on.
    form.addRow(Text(label), NewEdit(name, form.parentWidget()));
}

// A sound file edit with "..." and "Test", which plays the text as it stands.
void AddSoundRow(QFormLayout& form, const char* label, const char* name) {
    // name + 3 drops the first three characters, so "edtNewMailSound" names the button
    // "btnTestNewMailSound"; names must have at least three characters. The Test button goes into
    // the browse row's layout after "...".
    QLineEdit* edit = AddBrowseRow(form, label, name, QStringLiteral("Sounds (*.wav)"), false);
    QPushButton* test = SmallButton("Test", edit->parentWidget());
    test->setObjectName(QStringLiteral("btnTest") + QString::fromLatin1(name + 3));
    edit->parentWidget()->layout()->addWidget(test);
    QObject::connect(test, &QPushButton::clicked, edit,
                     [edit] { PlayEventSound(ToStd(edit->text()), true); });
}

}  // namespace

// The layout is returned through the reference parameter and is already set on the page.
QWidget* NewOptionsPage(QVBoxLayout*& layout) {
    auto* page = new QWidget;
    layout = new QVBoxLayout(page);
    return page;
}

// In the text "&&" shows one "&", and a single "&" before a letter marks the keyboard shortcut.
QCheckBox* NewCheck(const char* name, const char* text, QWidget* parent) {
    auto* check = new QCheckBox(Text(text), parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

QSpinBox* NewSpin(const char* name, const IntOption& range, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The range comes from the option's own min and max, so the box cannot go outside what the
    // option allows.
    spin->setRange(range.min, range.max);
    return spin;
}

QLineEdit* NewEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The widgets are made without a parent and are reparented when the line is added to a layout on
// the page. The trailing stretch keeps check, number and unit together on the left.
void AddCheckWithNumber(QVBoxLayout& layout, const char* check, const char* text, const char* spin,
                        const IntOption& range, const char* unit) {
    auto* line = new QHBoxLayout;
    line->addWidget(NewCheck(check, text, nullptr));
    line->addWidget(NewSpin(spin, range, nullptr));
    line->addWidget(new QLabel(Text(unit)));
    line->addStretch();
    layout.addLayout(line);
}

// The edit stretches and the "..." button keeps its small width; the button's name drops the first
// three characters of name, so "edtMail" gives "btnBrowseMail". The filter applies only to file
// choices.
QLineEdit* AddBrowseRow(QFormLayout& form, const char* label, const char* name,
                        const QString& filter, bool folder) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    QLineEdit* edit = NewEdit(name, row);
    QPushButton* browse = SmallButton("...", row);
    browse->setObjectName(QStringLiteral("btnBrowse") + QString::fromLatin1(name + 3));
    line->addWidget(edit, 1);
    line->addWidget(browse);
    form.addRow(Text(label), row);
    QObject::connect(browse, &QPushButton::clicked, edit, [edit, filter, folder] {
        const QString chosen =
            folder ? QFileDialog::getExistingDirectory(edit->window(), QString(), edit->text())
                   : QFileDialog::getOpenFileName(edit->window(), QString(), edit->text(), filter);
        // A cancelled dialog returns an empty string and leaves the edit as it was.
        if (chosen.isEmpty()) return;
        // A chosen folder gets a trailing '/': "/home/u/Mail" becomes "/home/u/Mail/", and a path
        // already ending in '/' is kept as is.
        edit->setText(folder && !chosen.endsWith(QLatin1Char('/')) ? chosen + QLatin1Char('/')
                                                                   : chosen);
    });
    return edit;
}

void AddNote(QVBoxLayout& layout, const char* text) {
    auto* note = new QLabel(Text(text));
    note->setWordWrap(true);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    layout.addWidget(note);
}

// The units shown match ReadSwitches, which reads the check interval in minutes and the mark-read
// delay in seconds.
QWidget* GeneralPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    l->addWidget(
        NewCheck("chkCheckForMailOnStartup", "Check for new mail when PostRider starts", page));
    AddCheckWithNumber(*l, "chkVerifyMail", "Check for new mail every", "edtVerifyMailInterval",
                       opt::VerifyMailInterval, "minutes");
    l->addWidget(
        NewCheck("chkSendMailAfterFetch", "Send unsent messages after fetching mail", page));
    AddCheckWithNumber(*l, "chkMarkMsgRead", "Mark a message as read after",
                       "edtMarkMsgReadTimeout", opt::MarkMsgReadTimeout, "seconds");
    l->addWidget(NewCheck("chkShowFullFrom",
                          "Show full address (name&&email) in the \"from\" column", page));
    l->addWidget(NewCheck("chkAutoScanForLinks", "Scan messages for links", page));
    l->addWidget(NewCheck("chkTrashPrompt", "Prompt me on emptying the trash", page));
    l->addWidget(NewCheck("chkEmptyTrashOnQuit", "Empty the trash on exit", page));
    l->addWidget(NewCheck("chkStartInTray", "Start minimized in the system tray", page));
    l->addWidget(NewCheck("chkMinToTray", "&Minimize to the tray instead the taskbar", page));
    l->addWidget(NewCheck("chkDoNotShowSysTrayIcon", "&Do not show the system tray icon", page));
    l->addWidget(
        NewCheck("chkVerifyDefClient", "Check that Post Rider is the default mail client", page));
    // The final stretch keeps the controls packed at the top of the page.
    l->addStretch();
    return page;
}

QWidget* MessagePage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    auto* quote = new QGroupBox(QStringLiteral("Quote the original message when"), page);
    auto* quoteLayout = new QHBoxLayout(quote);
    quoteLayout->addWidget(NewCheck("chkQuoteReplies", "Replying", quote));
    quoteLayout->addWidget(NewCheck("chkQuoteForwards", "Forwarding", quote));
    quoteLayout->addStretch();
    l->addWidget(quote);
    l->addWidget(NewCheck("chkFullRedirect",
                          "Include other recipients (CC and BCC) when redirecting", page));
    l->addWidget(NewCheck("chkInsertDefSig", "Auto-insert default signature to messages", page));
    l->addWidget(NewCheck("chkInsertDateTime", "Insert Time&&Date to all new e-mails", page));
    auto* position = new QHBoxLayout;
    // Item 0 is "Before" and item 1 is "After".
    auto* combo = new QComboBox(page);
    combo->setObjectName(QStringLiteral("cboSignaturePosition"));
    combo->addItems({QStringLiteral("Before"), QStringLiteral("After")});
    position->addWidget(new QLabel(QStringLiteral("Include signature"), page));
    position->addWidget(combo);
    position->addWidget(new QLabel(QStringLiteral(" the quoted message"), page));
    position->addStretch();
    l->addLayout(position);
    // The three edits share one form, so their labels line up in one column.
    QFormLayout* form = AddForm(*l);
    AddEditRow(*form, "Default subject:", "edtDefSubject");
    AddEditRow(*form, "Default BCC:", "edtDefBCC");
    AddEditRow(*form, "Quote prefix:", "edtMsgQuoteChar");
    l->addStretch();
    return page;
}

QWidget* ReplyingPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    QFormLayout* form = AddForm(*l);
    AddEditRow(*form, "Reply introduction:", "edtReplyFormat");
    AddEditRow(*form, "Reply prefix:", "edtReplyPrefix");
    AddEditRow(*form, "Forward prefix:", "edtForwardPrefix");
    // The note only describes the placeholders; nothing on this page replaces them.
    AddNote(*l,
            "In the introduction $FROM stands for the sender, $DATE for the date of the "
            "message and $NL for a new line.");
    l->addStretch();
    return page;
}

QWidget* SoundsPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    // Each sound row has its own "..." and Test buttons.
    QFormLayout* form = AddForm(*l);
    AddSoundRow(*form, "New mail:", "edtNewMailSound");
    AddSoundRow(*form, "Mail error:", "edtMailErrorSound");
    AddSoundRow(*form, "Mail sent:", "edtMailSentSound");
    AddNote(*l, "Use $APPDIR for relative paths.");
    l->addStretch();
    return page;
}

QWidget* FoldersPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    QFormLayout* form = AddForm(*l);
    // Passing folder true makes "..." open a folder dialog, and each chosen folder ends with '/'.
    AddBrowseRow(*form, "Mail:", "edtMail", QString(), true);
    AddBrowseRow(*form, "Attachments:", "edtAttachments", QString(), true);
    AddBrowseRow(*form, "Contacts:", "edtContacts", QString(), true);
    AddNote(*l, "Changes require a restart. Use $APPDIR for relative paths.");
    l->addStretch();
    return page;
}

QWidget* LoggingPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    auto* group = new QGroupBox(QStringLiteral("Keep a log of"), page);
    auto* g = new QVBoxLayout(group);
    // The three check boxes sit inside the group box, which is the only widget added to the page
    // itself.
    g->addWidget(NewCheck("chkLogPOP3", "POP3 communications (incoming mail)", group));
    g->addWidget(NewCheck("chkLogSMTP", "SMTP communications (outgoing mail)", group));
    g->addWidget(NewCheck("chkLogErrors", "Error messages", group));
    l->addWidget(group);
    l->addStretch();
    return page;
}

QWidget* AdvancedPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    l->addWidget(NewCheck("chkAdvanced_SuppressErrors",
                          "Suppress error messages during mail operations", page));
    // The limit's range comes from opt::FetchSizeLimit; the unit label reads KB.
    AddCheckWithNumber(*l, "chkFetchSizeLimitExists", "Prompt when fetching email larger than",
                       "edtFetchLimit", opt::FetchSizeLimit, "KB");
    l->addWidget(
        NewCheck("chkAdvanced_UseCostumBrowser", "Use a user defined browser in PR", page));
    QFormLayout* form = AddForm(*l);
    // A file row with no filter, so the dialog lists every file.
    AddBrowseRow(*form, "Browser:", "edtAdvanced_Browser", QString(), false);
    l->addWidget(NewCheck("chkHangUpAfterOp", "Hang up after fetching or sending mail", page));
    l->addWidget(NewCheck("chkWaitBeforeHangup", "Wait 5 seconds before hanging up", page));
    l->addStretch();
    return page;
}

QWidget* SecurityPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    l->addWidget(NewCheck("chkPromptStartupPwd", "&Prompt me for password on startup", page));
    QFormLayout* form = AddForm(*l);
    QLineEdit* password = NewEdit("edtStartupPwd", form->parentWidget());
    // Password mode hides the typed characters in the edit.
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password:"), password);
    l->addStretch();
    return page;
}

QWidget* ToolbarIconsPage() {
    QVBoxLayout* l;
    QWidget* page = NewOptionsPage(l);
    const QString bitmaps = QStringLiteral("Bitmaps (*.bmp *.png)");
    l->addWidget(NewCheck("chkCustomMainWnd", "Use custom icons in the main window", page));
    // Each icon row gets its own form holder, so it sits directly under the check box it belongs
    // to.
    AddBrowseRow(*AddForm(*l), "Icons file:", "edtMainWndGlyphsFile", bitmaps, false);
    l->addWidget(
        NewCheck("chkCustomMsgComp", "Use custom icons in the message composition window", page));
    AddBrowseRow(*AddForm(*l), "Icons file:", "edtMsgCompGlyphsFile", bitmaps, false);
    AddNote(*l, "Changes on this page require a restart");
    l->addStretch();
    return page;
}
