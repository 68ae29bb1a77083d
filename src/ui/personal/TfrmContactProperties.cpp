/*
 * A tabbed dialog that edits a copy of one contact record. Each plain line edit is created through
 * AddEdit, which stores it in texts_ with a pointer to the cContact member it shows. The
 * constructor fills them all in one pass once every page is built, and Record reads them back the
 * same way. The check box, gender choice, notes and the account and signature choices are loaded
 * and read one by one. Record starts from the original contact, so fields no page shows keep their
 * values.
 */
#include "ui/personal/TfrmContactProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Locations.h"
#include "app/Shell.h"
#include "personal/ContactsSupport.h"
#include "personal/cAccounts.h"
#include "personal/cContactGroups.h"
#include "personal/cSignatures.h"
#include "ui/widgets/CompositionOpener.h"
#include "ui/widgets/UiPictures.h"
#include "ui/widgets/UiText.h"

namespace {

// A bold label used as the heading of a page or section.
QLabel* Heading(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The form of a page made by TextPage.
QFormLayout* FormOf(QWidget* page) {
    // Returns the first item of the page's layout that is itself a QFormLayout, or nullptr when
    // none is. The page must already have a layout, since page->layout() is used without a check.
    for (int i = 0; i < page->layout()->count(); ++i) {
        if (auto* form = qobject_cast<QFormLayout*>(page->layout()->itemAt(i)->layout()))
            return form;
    }
    return nullptr;
}

QStringList ToQList(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& n : names) list.append(ToQ(n));
    return list;
}

// Editable, so a stored value missing from `items` still shows as the current text and can be
// typed freely.
QComboBox* FreeTextChoice(const char* name, const QStringList& items, const std::string& value,
                          QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setEditable(true);
    box->addItems(items);
    box->setCurrentText(ToQ(value));
    return box;
}

// The notes as the record keeps them: every line ended by CR LF.
std::string NotesOf(const QString& text) {
    // Empty text stays empty, with no CR LF added. Otherwise LF becomes CR LF and one CR LF is
    // appended when missing: "a\nb" becomes "a\r\nb\r\n", and "a\n" becomes "a\r\n". PersonalPage
    // reverses this when loading.
    if (text.isEmpty()) return {};
    std::string notes = ToStd(QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    if (notes.size() < 2 || notes.compare(notes.size() - 2, 2, "\r\n") != 0) notes += "\r\n";
    return notes;
}

}  // namespace

// The pages must be built before the loop below, because building them fills texts_.
TfrmContactProperties::TfrmContactProperties(const cContact& contact, const std::string& group,
                                             ICompositionOpener& opener, QWidget* parent)
    : QDialog(parent), contact_(contact), group_(group), opener_(opener) {
    setObjectName(QStringLiteral("frmContactProperties"));
    setWindowTitle(ToQ(contact.FullName) + QStringLiteral(" - Contact properties"));
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pages->addTab(GeneralPage(), QStringLiteral("General"));
    pages->addTab(HomePage(), QStringLiteral("Home"));
    pages->addTab(WorkPage(), QStringLiteral("Work"));
    pages->addTab(PersonalPage(), QStringLiteral("Personal"));
    pages->addTab(OtherPage(), QStringLiteral("Other"));
    // Copies each recorded member into its edit through the member pointer. setText fires
    // textChanged, so the buttons beside the e-mail and home page edits turn on here when the
    // value is not empty.
    for (const TextField& t : texts_) t.edit->setText(ToQ(contact_.*(t.field)));

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    resize(460, 420);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    pages->setCurrentIndex(0);
    // Focus goes to the nick name because the full name edit is read-only.
    findChild<QLineEdit*>(QStringLiteral("edtNickName"))->setFocus();
}

// Edits are capped at 255 characters. The order of texts_ follows page construction, and the
// constructor and Record both walk it.
QLineEdit* TfrmContactProperties::AddEdit(const char* name, std::string cContact::*field) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setMaxLength(255);
    texts_.push_back({edit, field});
    return edit;
}

// The page layout is heading, the optional wrapped text, the form, then a stretch. GeneralPage
// inserts its check box at index 2 and relies on this order.
QWidget* TfrmContactProperties::TextPage(
    const char* heading, const char* text,
    std::initializer_list<std::tuple<const char*, const char*, std::string cContact::*>> rows) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(heading, page));
    if (text) {
        auto* label = new QLabel(QString::fromUtf8(text), page);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* form = new QFormLayout;
    for (const auto& [name, label, field] : rows) {
        form->addRow(QString::fromUtf8(label), AddEdit(name, field));
    }
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

// The picture comes from the first letter of `hint`: 'S' gives the mail picture, anything else the
// internet one. The edit must already sit in a TextPage form, since its parent is taken as the
// page that holds it.
QToolButton* TfrmContactProperties::ButtonBeside(QLineEdit* edit, const char* hint) {
    auto* button = new QToolButton(this);
    button->setToolTip(QString::fromUtf8(hint));
    button->setIcon(hint[0] == 'S'
                        ? CommandPicture("mail-send", QStyle::SP_ArrowForward)
                        : CommandPicture("applications-internet", QStyle::SP_DirLinkIcon));
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    // The edit moves from its form row into a row with its button.
    QFormLayout* form = FormOf(edit->parentWidget());
    // The edit's row number is kept so the row widget can take its field slot after removeWidget
    // empties it, leaving the label in place.
    int at = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(edit, &at, &role);
    form->removeWidget(edit);
    line->addWidget(edit);
    line->addWidget(button);
    form->setWidget(at, QFormLayout::FieldRole, row);
    // The button is enabled only while its edit has text. This first call runs before the
    // constructor loads the values, so it starts disabled.
    auto follow = [button](const QString& text) { button->setEnabled(!text.isEmpty()); };
    connect(edit, &QLineEdit::textChanged, button, follow);
    follow(edit->text());
    return button;
}

// Each button reads its edit when clicked, so unsaved typing is what gets mailed or opened.
QWidget* TfrmContactProperties::GeneralPage() {
    QWidget* page = TextPage("General information page", nullptr,
                             {{"edtFullName", "Full name:", &cContact::FullName},
                              {"edtNickName", "Nick name:", &cContact::NickName},
                              {"edtEMail", "E-Mail:", &cContact::Email},
                              {"edtSecEMail", "Secondary E-Mail:", &cContact::SecondaryEmail},
                              {"edtHomePage", "Home Page:", &cContact::HomePage}});
    auto edit = [page](const char* name) {
        return page->findChild<QLineEdit*>(QString::fromUtf8(name));
    };
    // The full name cannot be edited here, and Record restores it even so.
    edit("edtFullName")->setReadOnly(true);
    btnSendMail = ButtonBeside(edit("edtEMail"), "Send Mail");
    btnSendMailSec = ButtonBeside(edit("edtSecEMail"), "Send Mail");
    btnVisitHomePage = ButtonBeside(edit("edtHomePage"), "Visit Home Page");
    connect(btnSendMail, &QToolButton::clicked, this,
            [this, e = edit("edtEMail")] { SendMailTo(e); });
    connect(btnSendMailSec, &QToolButton::clicked, this,
            [this, e = edit("edtSecEMail")] { SendMailTo(e); });
    connect(btnVisitHomePage, &QToolButton::clicked, this,
            [e = edit("edtHomePage")] { OpenURL(ToStd(e->text())); });
    chkShowInContactPane =
        new QCheckBox(QStringLiteral("&Show this person in the contact pane"), page);
    chkShowInContactPane->setObjectName(QStringLiteral("chkShowInContactPane"));
    chkShowInContactPane->setChecked(contact_.ShowOnContactPane);
    // With no text label, the indexes are heading 0, form 1 and stretch 2, so the check box lands
    // just below the form.
    qobject_cast<QVBoxLayout*>(page->layout())->insertWidget(2, chkShowInContactPane);
    return page;
}

QWidget* TfrmContactProperties::HomePage() {
    return TextPage("Home properties page",
                    "Use this page to fill in the contact's home address, home phone number, ...",
                    {{"edtHomeAddress", "Home address:", &cContact::HomeAddress},
                     {"edtStateProvince", "State/Province:", &cContact::HomeStateOrProvince},
                     {"edtCountry", "Country:", &cContact::HomeCountry},
                     {"edtPhoneNumber", "Phone #:", &cContact::HomePhone},
                     {"edtFaxNumber", "Fax #:", &cContact::HomeFax},
                     {"edtMobile", "Mobile/cellular:", &cContact::HomeMobile}});
}

QWidget* TfrmContactProperties::WorkPage() {
    return TextPage(
        "Work properties page", "Enter here information regarding the contact's place of work.",
        {{"edtCompany", "Company:", &cContact::WorkCompany},
         {"edtCompanyAddress", "Address:", &cContact::WorkAddress},
         {"edtCompanyStateCountry", "State and country:", &cContact::WorkStateOrProvince},
         {"edtCompanyPhoneNumber", "Phone #:", &cContact::WorkPhone},
         {"edtCompanyFaxNumber", "Fax #:", &cContact::WorkFax},
         {"edtWorkPager", "Pager:", &cContact::workPager}});
}

// A gender outside 0 to 2 shows as Unspecified, so a stored 5 becomes index 0, and Record then
// writes 0. The notes become LF lines with one trailing newline removed: "a\r\nb\r\n" shows as
// "a\nb".
QWidget* TfrmContactProperties::PersonalPage() {
    QWidget* page = TextPage("Personal information page", nullptr,
                             {{"edtBirthDate", "Birth date", &cContact::BirthDate},
                              {"edtAnniversary", "Anniversary", &cContact::Anniversary},
                              {"edtICQNumber", "ICQ Number", &cContact::ICQNumber}});
    QFormLayout* form = FormOf(page);
    cboGender = new QComboBox(page);
    cboGender->setObjectName(QStringLiteral("cboGender"));
    cboGender->addItems(
        {QStringLiteral("Unspecified"), QStringLiteral("Male"), QStringLiteral("Female")});
    cboGender->setCurrentIndex(contact_.Gender >= 0 && contact_.Gender <= 2 ? contact_.Gender : 0);
    form->addRow(QStringLiteral("Gender"), cboGender);
    memNotes = new QPlainTextEdit(page);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    QString notes = ToQ(contact_.Notes).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (notes.endsWith(QLatin1Char('\n'))) notes.chop(1);
    memNotes->setPlainText(notes);
    form->addRow(QStringLiteral("Notes:"), memNotes);
    return page;
}

// The account and signature names are read from the files named by Locations each time the page is
// built; the stored choices need not be among them.
QWidget* TfrmContactProperties::OtherPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    const DataLocations& loc = Locations();
    cboAccountToUse = FreeTextChoice("cboAccountToUse",
                                     ToQList(cAccounts(loc.AccountsFile, loc.OptionsFile).Names()),
                                     contact_.UseAccount, page);
    cboSignatures = FreeTextChoice(
        "cboSignatures",
        ToQList(cSignatures(loc.SignaturesFile, loc.SignaturesDir, loc.OptionsFile).Names()),
        contact_.UseSignature, page);
    layout->addWidget(Heading("Which account to use", page));
    layout->addWidget(
        new QLabel(QStringLiteral("Use this account to send mail to this contact:"), page));
    layout->addWidget(cboAccountToUse);
    layout->addWidget(Heading("Which signature to add", page));
    layout->addWidget(new QLabel(
        QStringLiteral("When sending mail to this contact, use the following signature:"), page));
    layout->addWidget(cboSignatures);
    layout->addStretch();
    return page;
}

// Uses the group's file and the stored full name together with the address as currently typed in
// the given edit.
void TfrmContactProperties::SendMailTo(const QLineEdit* edit) {
    opener_.OpenComposition(MailToContact(ContactGroups().GetGroupFile(group_), contact_.FullName,
                                          ToStd(edit->text())));
}

// FullName is restored after the loop because its read-only edit is in texts_ too. The gender is
// the combo index, 0 to 2. CutContactFields runs last so it sees the final values.
cContact TfrmContactProperties::Record() const {
    cContact c = contact_;
    for (const TextField& t : texts_) c.*(t.field) = ToStd(t.edit->text());
    c.FullName = contact_.FullName;
    c.ShowOnContactPane = chkShowInContactPane->isChecked();
    c.Gender = cboGender->currentIndex();
    c.UseAccount = ToStd(cboAccountToUse->currentText());
    c.UseSignature = ToStd(cboSignatures->currentText());
    c.Notes = NotesOf(memNotes->toPlainText());
    CutContactFields(c);
    return c;
}
