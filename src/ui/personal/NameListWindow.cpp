/*
 * Builds the common manager dialog: a heading, a list with Add, Properties and Delete stacked
 * above a stretch, and Close at the bottom. The constructor connects Close to accept and the
 * list's current-row changes to FocusChanged. Subclasses fill List() and connect the other three
 * buttons themselves. Questions go through prompter_, which points either at the caller's prompter
 * or at a TQtPrompter owned here.
 */
#include "ui/personal/NameListWindow.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

#include "app/Desktop.h"
#include "ui/personal/PersonalParts.h"
#include "ui/widgets/QtPrompter.h"

TNameListWindow::TNameListWindow(const QString& caption, const char* listName, const QString& title,
                                 const QString& text, IPrompter* prompter, QWidget* parent)
    : QDialog(parent),
      ownPrompter_(prompter ? nullptr : std::make_unique<TQtPrompter>(this)),
      prompter_(prompter ? prompter : ownPrompter_.get()) {
    setWindowTitle(caption);
    list_ = new QListWidget(this);
    list_->setObjectName(QString::fromLatin1(listName));
    btnAdd = MakeButton(this, "btnAdd", QStringLiteral("&Add"));
    btnProperties = MakeButton(this, "btnProperties", QStringLiteral("&Properties"));
    btnDelete = MakeButton(this, "btnDelete", QStringLiteral("&Delete"));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("&Close"));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnProperties, btnDelete}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* body = new QHBoxLayout;
    body->addWidget(list_, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(MakeHeading(this, title, text));
    layout->addLayout(body, 1);
    resize(420, 320);

    // Close accepts the dialog, which closes it.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Each change of the focused row enables or disables Properties and Delete.
    connect(list_, &QListWidget::currentRowChanged, this, &TNameListWindow::FocusChanged);
}

TNameListWindow::~TNameListWindow() = default;

bool TNameListWindow::Confirmed(const std::string& question) {
    return prompter_->Ask("Confirmation", question, PromptButtons::YesNo, PromptIcon::Question) ==
           PromptAnswer::Yes;
}

void TNameListWindow::FocusChanged() {
    // currentItem is null when the list is empty or no row is focused.
    const bool focused = list_->currentItem() != nullptr;
    btnProperties->setEnabled(focused);
    btnDelete->setEnabled(focused);
}
