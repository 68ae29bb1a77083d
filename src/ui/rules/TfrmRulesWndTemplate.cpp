/*
 * Implements the base rules window: a list of rule descriptions, the reorder arrows, and the New,
 * Properties, Delete and Close buttons. The window's size is read from the options file and saved
 * back on destruction. Once its rules manager exists, the derived window must call Start, which
 * keeps a pointer to the manager, loads the rules and fills the list. Every change goes through
 * the manager, and Fill then rebuilds the list from the manager's descriptions, so list line i
 * shows rule i. New and Properties call the derived window's NewRule and EditRule.
 */
#include "ui/rules/TfrmRulesWndTemplate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "rules/cRulesManager.h"
#include "ui/widgets/UiText.h"

namespace {

// The size used when the options file holds no saved width or height.
constexpr int kDesignWidth = 560;
constexpr int kDesignHeight = 360;

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

TfrmRulesWndTemplate::TfrmRulesWndTemplate(TRulePlace place, QWidget* parent)
    : QDialog(parent), place_(std::move(place)) {
    setObjectName(QStringLiteral("frmRulesWnd"));
    setWindowTitle(QStringLiteral("Rules window"));
    setMinimumSize(427, 305);
    lblTitle = new QLabel(QStringLiteral("Rules management window"), this);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblDescription =
        new QLabel(QStringLiteral("Use this window to manage incoming and outgoing rules"), this);
    RulesList = new QTreeWidget(this);
    RulesList->setObjectName(QStringLiteral("RulesList"));
    RulesList->setHeaderLabels({QStringLiteral(" Rules")});
    RulesList->setRootIsDecorated(false);
    RulesList->setUniformRowHeights(true);
    RulesList->header()->setStretchLastSection(true);
    connect(RulesList, &QTreeWidget::currentItemChanged, this,
            &TfrmRulesWndTemplate::UpdateButtons);
    connect(RulesList, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double click acts as Properties only while that button is enabled, that is, while a
        // line is focused.
        if (btnProperties->isEnabled()) btnProperties->click();
    });
    BuildButtons();
    // The size is read here at construction and written back by the destructor.
    const IniFile ini(Locations().OptionsFile);
    resize(static_cast<int>(ini.ReadInteger(opt::kRulesWindow, "Width", kDesignWidth)),
           static_cast<int>(ini.ReadInteger(opt::kRulesWindow, "Height", kDesignHeight)));
}

void TfrmRulesWndTemplate::BuildButtons() {
    btnMoveUp = Button("btnMoveUp", QString(), this);
    btnMoveUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnMoveUp->setToolTip(QStringLiteral("Move up"));
    btnMoveDown = Button("btnMoveDown", QString(), this);
    btnMoveDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    btnMoveDown->setToolTip(QStringLiteral("Move down"));
    btnNew = Button("btnNew", QStringLiteral("&New"), this);
    btnProperties = Button("btnProperties", QStringLiteral("&Properties"), this);
    btnDelete = Button("btnDelete", QStringLiteral("&Delete"), this);
    btnClose = Button("btnClose", QStringLiteral("&Close"), this);
    connect(btnMoveUp, &QPushButton::clicked, this, &TfrmRulesWndTemplate::MoveUp);
    connect(btnMoveDown, &QPushButton::clicked, this, &TfrmRulesWndTemplate::MoveDown);
    connect(btnNew, &QPushButton::clicked, this, [this] { NewRule(); });
    connect(btnProperties, &QPushButton::clicked, this, [this] {
        // Guards against an empty list: -1 would otherwise reach EditRule as an index.
        if (FocusedRule() >= 0) EditRule(FocusedRule());
    });
    connect(btnDelete, &QPushButton::clicked, this, &TfrmRulesWndTemplate::DeleteRule);
    // Close accepts the dialog; the rules were already changed through the manager as each button
    // ran.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The arrows stay together, centred beside the list whatever its height.
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(btnMoveUp);
    arrows->addWidget(btnMoveDown);
    arrows->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(RulesList, 1);
    middle->addLayout(arrows);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {btnNew, btnProperties, btnDelete}) bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblDescription);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
}

TfrmRulesWndTemplate::~TfrmRulesWndTemplate() {
    try {
        // Every failure is caught inside the destructor so that no exception escapes it.
        IniFile ini(Locations().OptionsFile);
        ini.WriteInteger(opt::kRulesWindow, "Height", height());
        ini.WriteInteger(opt::kRulesWindow, "Width", width());
        ini.UpdateFile();
    } catch (const std::exception&) {
        // The size is a convenience; a settings file that cannot be written loses only it.
    }
}

void TfrmRulesWndTemplate::Start(cRulesManager& rules) {
    rules_ = &rules;
    // The rules are loaded afresh from their file each time a window starts, and only then listed.
    rules_->Load();
    Fill(0);
}

void TfrmRulesWndTemplate::Fill(int focus) {
    RulesList->clear();
    for (const std::string& sentence : rules_->Descriptions()) {
        auto* item = new QTreeWidgetItem(RulesList, {ToQ(sentence)});
        item->setToolTip(0, item->text(0));  // a long sentence is cut at the list's edge
    }
    // The focus is clamped to the last line: with 3 rules a focus of 5 becomes 2, and an empty
    // list gives -1, so no line is focused.
    Focus(std::min(focus, RulesList->topLevelItemCount() - 1));
}

void TfrmRulesWndTemplate::Focus(int index) {
    // A negative index clears the current item, which leaves the rule buttons disabled.
    QTreeWidgetItem* item = index >= 0 ? RulesList->topLevelItem(index) : nullptr;
    RulesList->setCurrentItem(item);
    if (item) RulesList->scrollToItem(item);
    // Called directly because setCurrentItem emits no signal when the current item does not
    // change.
    UpdateButtons();
}

int TfrmRulesWndTemplate::FocusedRule() const {
    QTreeWidgetItem* item = RulesList->currentItem();
    return item ? RulesList->indexOfTopLevelItem(item) : -1;
}

void TfrmRulesWndTemplate::UpdateButtons() {
    const bool focused = FocusedRule() >= 0;
    // The arrows are enabled on the first and last lines too; the manager's MoveUp and MoveDown
    // decide whether a move happens.
    for (QPushButton* b : {btnProperties, btnDelete, btnMoveUp, btnMoveDown}) {
        b->setEnabled(focused);
    }
}

void TfrmRulesWndTemplate::MoveUp() {
    const int from = FocusedRule();
    // The manager returns the rule's new index; an unchanged index, as for the top line, means
    // nothing moved, and the list is not refilled.
    const int to = rules_->MoveUp(from);
    if (to != from) Fill(to);
    // Focus goes back to the list so keyboard use continues after the button click.
    RulesList->setFocus();
}

void TfrmRulesWndTemplate::MoveDown() {
    const int from = FocusedRule();
    const int to = rules_->MoveDown(from);
    if (to != from) Fill(to);
    RulesList->setFocus();
}

void TfrmRulesWndTemplate::DeleteRule() {
    const int index = FocusedRule();
    if (index < 0) return;
    rules_->Delete(static_cast<size_t>(index));
    // After a deletion the list is refilled and the first line is focused.
    Fill(0);
}
