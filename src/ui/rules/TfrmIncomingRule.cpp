/*
 * Builds the incoming rule editor on top of the shared rule editor. Each incoming action gets a
 * radio button in the "Then:" grid. The download destination uses the base's mailbox chooser. The
 * forward address lives in the editor state and is updated as the user types or picks contacts.
 */
#include "ui/rules/TfrmIncomingRule.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/personal/PersonalDialogs.h"
#include "ui/widgets/UiText.h"

TfrmIncomingRule::TfrmIncomingRule(const TRulePlace& place, QWidget* parent)
    : TfrmRuleEditor(true, place, QStringLiteral("Incoming rule properties"), parent) {
    setObjectName(QStringLiteral("frmIncomingRule"));
    edtDownloadTo = NewEdit("edtDownloadTo", this);
    btnBrowseDownloadTo = NewBrowseButton("btnBrowseDownloadTo", this);
    edtForwardDest = NewEdit("edtForwardDest", this);
    btnBrowseForward = NewBrowseButton("btnBrowseForward", this);
    // Each AddOption call takes the next grid row, so the order of these calls is the order of the
    // options on screen.
    optDeleteWithoutDownloading =
        AddOption("optDeleteWithoutDownloading", "Delete message off server", iaDeleteFromServer);
    optDownloadTo = AddOption("optDownloadTo", "Download it to", iaDownloadTo, edtDownloadTo,
                              btnBrowseDownloadTo);
    optDownloadWithoutDeleting =
        AddOption("optDownloadWithoutDeleting", "Download but do not delete from server",
                  iaDownloadKeepOnServer);
    optKeepOnServer = AddOption("optKeepOnServer", "Do not download from server", iaIgnore);
    // edtSoundFile and btnBrowseSound were created by the base constructor, which runs before this
    // body, so they already exist here.
    optPlaySound =
        AddOption("optPlaySound", "Play a sound", iaPlaySound, edtSoundFile, btnBrowseSound);
    optForward =
        AddOption("optForward", "Forward to address", iaForward, edtForwardDest, btnBrowseForward);
    SetDestinationControls(edtDownloadTo, btnBrowseDownloadTo);
    connect(edtForwardDest, &QLineEdit::textEdited, this,
            [this](const QString& text) { State().SetForwardAddress(ToStd(text)); });
    connect(btnBrowseForward, &QPushButton::clicked, this, &TfrmIncomingRule::BrowseForward);
    // This runs only after every option exists, so the state's action can find its button and the
    // download edit can show the destination.
    ShowState();
}

void TfrmIncomingRule::Load(const cIncomingRule& rule) {
    State().Load(rule);
    ShowState();
    // ShowState covers only the shared controls, so the forward edit is filled here separately.
    edtForwardDest->setText(ToQ(State().ForwardAddress()));
}

cIncomingRule TfrmIncomingRule::Read() const { return State().ReadIncoming(); }

void TfrmIncomingRule::BrowseForward() {
    std::string addresses;
    // A cancelled contact browse leaves the state and the edit unchanged.
    if (!BrowseForContacts(this, addresses)) return;
    State().AddForwardAddresses(addresses);
    // The edit shows the state's resulting address rather than the raw picked text.
    edtForwardDest->setText(ToQ(State().ForwardAddress()));
}
