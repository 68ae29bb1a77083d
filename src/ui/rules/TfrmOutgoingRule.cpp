/*
 * Builds the outgoing rule editor: copy, move and sound options in the base's "Then:" grid, with
 * the destination wired to the base's mailbox chooser. Load and Read pass rules through the shared
 * editor state.
 */
#include "ui/rules/TfrmOutgoingRule.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TfrmOutgoingRule::TfrmOutgoingRule(const TRulePlace& place, QWidget* parent)
    : TfrmRuleEditor(false, place, QStringLiteral("Outgoing rule properties"), parent) {
    setObjectName(QStringLiteral("frmOutgoingRule"));
    edtMoveCopyTo = NewEdit("edtMoveCopyTo", this);
    btnBrowseMoveCopyTo = NewBrowseButton("btnBrowseMoveCopyTo", this);
    // The copy option has no controls on its row; the destination edit and its browse button sit
    // on the move row.
    optCopyTo = AddOption("optCopyTo", "Copy it to...", oaCopy);
    optMoveTo = AddOption("optMoveTo", "Move it to...", oaMove, edtMoveCopyTo, btnBrowseMoveCopyTo);
    optPlaySound =
        AddOption("optPlaySound", "Play a sound", oaPlaySound, edtSoundFile, btnBrowseSound);
    SetDestinationControls(edtMoveCopyTo, btnBrowseMoveCopyTo);
    ShowState();
}

void TfrmOutgoingRule::Load(const cOutgoingRule& rule) {
    State().Load(rule);
    ShowState();
}

cOutgoingRule TfrmOutgoingRule::Read() const { return State().ReadOutgoing(); }
