/*
 * Lists the template names in a TNameListWindow list and works on a cTemplates that it owns, built
 * on Locations().TemplatesFile. New and edited templates are stored with WriteTemplate, and
 * deletions with DeleteTemplate. After each change Refill reads the names again through
 * TemplateNames, which builds its own cTemplates. TfrmTemplateSelection lists the same names for a
 * single pick; NewMessageFromTemplate runs it and passes the choice to LaunchTemplate, which asks
 * cTemplates for a composition request and hands it to the opener.
 */
#include "ui/personal/TfrmTemplates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/Locations.h"
#include "personal/ReportFailures.h"
#include "ui/personal/PersonalParts.h"
#include "ui/personal/TfrmTemplate.h"
#include "ui/widgets/CompositionOpener.h"
#include "ui/widgets/UiText.h"

namespace {

// The template names of Locations(); a file that cannot be read is reported.
std::vector<std::string> TemplateNames() {
    // Unless the read completes, the result stays empty and the list shows no names.
    std::vector<std::string> names;
    ReportFailures("reading the templates", [&] {
        names = cTemplates(Locations().TemplatesFile).Names();
        return true;
    });
    return names;
}

}  // namespace

TfrmTemplates::TfrmTemplates(IPrompter* prompter, QWidget* parent)
    : TNameListWindow(QStringLiteral("Message templates"), "lstTemplates",
                      QStringLiteral("Message templates configuration"),
                      QStringLiteral("use this window to manage message templates"), prompter,
                      parent),
      templates_(Locations().TemplatesFile) {
    setObjectName(QStringLiteral("frmTemplates"));
    lstTemplates = &List();
    connect(btnAdd, &QPushButton::clicked, this, &TfrmTemplates::AddTemplate);
    connect(btnProperties, &QPushButton::clicked, this, &TfrmTemplates::EditFocused);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmTemplates::DeleteFocused);
    connect(lstTemplates, &QListWidget::itemDoubleClicked, this, &TfrmTemplates::EditFocused);
    Refill();
}

void TfrmTemplates::Refill() {
    FillNameList(*lstTemplates, TemplateNames());
    FocusChanged();
}

void TfrmTemplates::AddTemplate() {
    TfrmTemplate dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The same WriteTemplate call stores new templates and edited ones.
    templates_.WriteTemplate(dialog.Template());
    Refill();
}

void TfrmTemplates::EditFocused() {
    if (!lstTemplates->currentItem()) return;
    TfrmTemplate dialog(this);
    // The lambda itself always returns true, so a false result comes from ReportFailures when the
    // read fails, and then no dialog opens.
    if (!ReportFailures("reading a template", [&] {
            dialog.Load(templates_.ReadTemplate(FocusedName(*lstTemplates)));
            return true;
        })) {
        return;
    }
    // Load made the description read-only, so the template is written back under the name it was
    // read with.
    if (dialog.exec() != QDialog::Accepted) return;
    templates_.WriteTemplate(dialog.Template());
    Refill();
}

void TfrmTemplates::DeleteFocused() {
    if (!lstTemplates->currentItem()) return;
    if (!Confirmed("Are you certain you wish to delete this template?")) return;
    templates_.DeleteTemplate(FocusedName(*lstTemplates));
    Refill();
}

TfrmTemplateSelection::TfrmTemplateSelection(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTemplateSelection"));
    setWindowTitle(QStringLiteral("Template Selection"));
    lstTemplates = new QListWidget(this);
    lstTemplates->setObjectName(QStringLiteral("lstTemplates"));
    btnOK = MakeButton(this, "btnOK", QStringLiteral("&OK"));
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("&Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please select the template to use:"), this));
    layout->addWidget(lstTemplates, 1);
    layout->addLayout(OkCancelRow(btnOK, btnCancel));
    resize(320, 280);

    // The row is -1 when nothing is current, which keeps OK disabled.
    connect(lstTemplates, &QListWidget::currentRowChanged, this,
            [this](int row) { btnOK->setEnabled(row >= 0); });
    connect(lstTemplates, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // This is connected before FillNameList, so any row that filling makes current enables OK
    // through the signal.
    btnOK->setEnabled(false);
    FillNameList(*lstTemplates, TemplateNames());
}

std::string TfrmTemplateSelection::Selected() const { return FocusedName(*lstTemplates); }

void LaunchTemplate(ICompositionOpener& opener, const std::string& name) {
    // When LaunchTemplate yields no request, no composition is opened.
    if (auto request = cTemplates(Locations().TemplatesFile).LaunchTemplate(name)) {
        opener.OpenComposition(*request);
    }
}

void NewMessageFromTemplate(ICompositionOpener& opener, QWidget* parent) {
    TfrmTemplateSelection dialog(parent);
    // A dialog accepted with no name selected opens nothing.
    if (dialog.exec() == QDialog::Accepted && !dialog.Selected().empty()) {
        LaunchTemplate(opener, dialog.Selected());
    }
}
