/*
 * Builds a read-only dialog for one message: its sender, recipients, subject, date and account as
 * labels in a form, its header lines in a non-wrapping text box, and a Close button in a bottom
 * panel. The constructor reads the options file twice over, once for the main window's font family
 * and once for the saved dialog size, and the destructor writes that size back, so the size
 * carries from one opening to the next. resizeEvent keeps the Close button centred in its
 * fixed-height panel whenever the dialog changes size.
 */
#include "ui/main/TfrmMessageProperties.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/FontSetting.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "ui/widgets/UiText.h"

namespace {

// The minimum size, and also the size used when the MsgPropsWindow section lacks Width or Height.
constexpr int kDesignWidth = 409;
constexpr int kDesignHeight = 423;

// Plain text format keeps a value such as "<b>x</b>" shown as typed instead of being drawn as
// markup; mouse selection lets the user copy the value out.
QLabel* ValueLabel(const char* name, const std::string& text, QWidget* parent) {
    auto* label = new QLabel(ToQ(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* BoldCaption(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

TfrmMessageProperties::TfrmMessageProperties(const cPR3Message& rec, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmMessageProperties"));
    setWindowTitle(QStringLiteral("Message properties window"));
    setMinimumSize(kDesignWidth, kDesignHeight);
    lblFrom = ValueLabel("lblFrom", rec.From, this);
    lblTo = ValueLabel("lblTo", rec.SendTo, this);
    lblSubject = ValueLabel("lblSubject", rec.Subject, this);
    // Built directly rather than through ValueLabel, so the date label is not made selectable and
    // keeps the default text format.
    lblDateTime = new QLabel(DateTimeText(rec.Date), this);
    lblDateTime->setObjectName(QStringLiteral("lblDateTime"));
    lblAccount = ValueLabel("lblAccount", rec.Account, this);
    auto* form = new QFormLayout;
    form->addRow(BoldCaption("From", this), lblFrom);
    form->addRow(BoldCaption("To", this), lblTo);
    form->addRow(BoldCaption("Subject", this), lblSubject);
    // The caption shows one "&": a label without a buddy draws its text as it stands.
    form->addRow(BoldCaption("Date&time", this), lblDateTime);
    form->addRow(BoldCaption("Account", this), lblAccount);
    memoHeaders = new QPlainTextEdit(this);
    memoHeaders->setObjectName(QStringLiteral("memoHeaders"));
    memoHeaders->setReadOnly(true);
    memoHeaders->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    // One header entry per line; an empty header list leaves the box empty.
    for (const std::string& h : rec.Headers) lines.append(ToQ(h));
    memoHeaders->setPlainText(lines.join(QLatin1Char('\n')));
    bottomPanel_ = new QWidget(this);
    // The fixed 40-pixel height is what resizeEvent centres the Close button within.
    bottomPanel_->setFixedHeight(40);
    btnClose = new QPushButton(QStringLiteral("&Close"), bottomPanel_);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral(" Message headers"), this));
    layout->addWidget(memoHeaders, 1);
    layout->addWidget(bottomPanel_);
    // Read after every label exists, since the font loop below changes them.
    const IniFile ini(Locations().OptionsFile);
    // The values in the font family of the main window's header values.
    if (ini.SectionExists(opt::kMainWindowFont)) {
        const QString family = ToQ(LoadFontSetting(ini, opt::kMainWindowFont).name);
        // Only the family is replaced, so each label keeps its own size and weight.
        for (QLabel* value : {lblFrom, lblTo, lblSubject, lblDateTime, lblAccount}) {
            QFont f = value->font();
            f.setFamily(family);
            value->setFont(f);
        }
    }
    // The dialog's minimum size still applies, so a stored size smaller than 409 by 423 is raised
    // to it.
    resize(static_cast<int>(ini.ReadInteger(opt::kMsgPropsWindow, "Width", kDesignWidth)),
           static_cast<int>(ini.ReadInteger(opt::kMsgPropsWindow, "Height", kDesignHeight)));
}

// Exceptions are caught here because a destructor must not let them escape; Height and Width are
// written together and saved by UpdateFile.
TfrmMessageProperties::~TfrmMessageProperties() {
    try {
        IniFile ini(Locations().OptionsFile);
        ini.WriteInteger(opt::kMsgPropsWindow, "Height", height());
        ini.WriteInteger(opt::kMsgPropsWindow, "Width", width());
        ini.UpdateFile();
    } catch (const std::exception&) {
        // The size is a convenience; a settings file that cannot be written loses only it.
    }
}

void TfrmMessageProperties::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Centres by hand because the button has no layout. Example: panel 409 by 40 and button 75 by
    // 25 give (409-75)/2 = 167 and (40-25)/2 = 7, so the button sits at (167, 7).
    btnClose->move((bottomPanel_->width() - btnClose->width()) / 2,
                   (bottomPanel_->height() - btnClose->height()) / 2);
}
