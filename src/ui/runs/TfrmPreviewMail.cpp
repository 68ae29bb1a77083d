/*
 * A dialog that lists an account's messages on the server through a TPreviewSession and lets the
 * user tick, erase or pick them for download. The session reports back through this dialog's
 * observer methods, which refresh the table and switch buttons between idle, listing and listed
 * states. The table is TPreviewListModel seen through a sorting proxy, so view rows must be mapped
 * to session rows. Accepting hands the chosen account and message numbers to RunPreviewMail; every
 * close saves the window size to the options file.
 */
#include "ui/runs/TfrmPreviewMail.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "ui/runs/PreviewListModel.h"
#include "ui/widgets/UiText.h"

namespace {

constexpr char kSection[] = "PreviewMailWindow";
// The smallest size allowed, followed by the size used when the options file has none stored.
constexpr int kMinWidth = 518;
constexpr int kMinHeight = 270;
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 400;

QPushButton* Button(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

}  // namespace

TfrmPreviewMail::TfrmPreviewMail(IPrompter& prompter, QWidget* parent)
    : QDialog(parent),
      prompter_(prompter),
      session_(std::make_unique<TPreviewSession>(static_cast<IPreviewObserver&>(*this))) {
    setObjectName(QStringLiteral("frmPreviewMail"));
    setWindowTitle(QStringLiteral("Preview Mail"));
    setMinimumSize(kMinWidth, kMinHeight);
    AccountsList = new QComboBox(this);
    AccountsList->setObjectName(QStringLiteral("AccountsList"));
    btnFetchHeaders = Button("btnFetchHeaders", "&Fetch headers", this);
    btnFetchHeaders->setDefault(true);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    model_ = new TPreviewListModel(*session_, this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    sorted_->setSortRole(kPreviewSortRole);
    sorted_->setSortCaseSensitivity(Qt::CaseInsensitive);
    lstEmails = new QTreeView(this);
    lstEmails->setObjectName(QStringLiteral("lstEmails"));
    lstEmails->setRootIsDecorated(false);
    lstEmails->setUniformRowHeights(true);
    lstEmails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstEmails->setModel(sorted_);
    lstEmails->setSortingEnabled(true);
    lstEmails->sortByColumn(-1, Qt::AscendingOrder);  // server order until a header is clicked
    lstEmails->header()->resizeSection(pcTick, 28);
    lstEmails->header()->resizeSection(pcSubject, 200);
    auto* top = new QHBoxLayout;
    top->addWidget(AccountsList, 1);
    top->addWidget(btnFetchHeaders);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StatusLabel);
    layout->addWidget(lstEmails, 1);
    BuildButtons();
    connect(lstEmails, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // Sorting reorders the view, so the clicked row is mapped back to its session row before
        // toggling.
        if (index.isValid()) session_->ToggleTick(SessionRow(index.row()));
    });
    const IniFile ini(Locations().OptionsFile);
    resize(static_cast<int>(ini.ReadInteger(kSection, "Width", kDesignWidth)),
           static_cast<int>(ini.ReadInteger(kSection, "Height", kDesignHeight)));
    // accounts_ keeps the names for HasAccounts; the loop walks that stored copy.
    for (const std::string& name : accounts_ = session_->AccountNames()) {
        AccountsList->addItem(ToQ(name));
    }
    // Starts idle: account choice and Fetch headers on, every list action off.
    SetListing(false);
}

TfrmPreviewMail::~TfrmPreviewMail() = default;

void TfrmPreviewMail::BuildButtons() {
    btnStop = Button("btnStop", "&Stop", this);
    btnDownloadSelected = Button("btnDownloadSelected", "&Download Selected", this);
    btnDeleteSelectedMessages = Button("btnDeleteSelectedMessages", "&Erase Selected", this);
    btnDisconnect = Button("btnDisconnect", "&Disconnect", this);
    btnHangUpDUN = Button("btnHangUpDUN", "&Hang Up DUN", this);
    btnClose = Button("btnClose", "&Close", this);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {btnStop, btnDownloadSelected, btnDeleteSelectedMessages, btnDisconnect,
                           btnHangUpDUN, btnClose}) {
        // No auto-default, so Enter stays with btnFetchHeaders, the only default button.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    // Relies on the constructor having set the vertical layout; the buttons become its last row.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    connect(btnFetchHeaders, &QPushButton::clicked, this, &TfrmPreviewMail::FetchHeaders);
    connect(btnStop, &QPushButton::clicked, this, [this] {
        session_->Stop();
        btnStop->setEnabled(false);
    });
    connect(btnDownloadSelected, &QPushButton::clicked, this, &TfrmPreviewMail::DownloadSelected);
    connect(btnDeleteSelectedMessages, &QPushButton::clicked, this,
            &TfrmPreviewMail::EraseSelected);
    connect(btnDisconnect, &QPushButton::clicked, this, [this] { session_->Disconnect(); });
    connect(btnHangUpDUN, &QPushButton::clicked, this, [this] { session_->HangUp(); });
    connect(btnClose, &QPushButton::clicked, this, &TfrmPreviewMail::reject);
}

bool TfrmPreviewMail::HasAccounts() const { return !accounts_.empty(); }

size_t TfrmPreviewMail::SessionRow(int viewRow) const {
    // Example: sorted by size, view row 0 may be session row 7.
    return static_cast<size_t>(sorted_->mapToSource(sorted_->index(viewRow, 0)).row());
}

void TfrmPreviewMail::FetchHeaders() {
    // fetching_ blocks a second start while Pump lets clicks through during the listing; with no
    // account selected the index is -1 and nothing happens.
    if (fetching_ || AccountsList->currentIndex() < 0) return;
    fetching_ = true;
    btnFetchHeaders->setEnabled(false);
    // Returns when the listing ends or is stopped.
    session_->FetchHeaders(ToStd(AccountsList->currentText()));
    fetching_ = false;
    if (!session_->IsConnected()) SetListing(false);
    // A close asked for during the listing is carried out now.
    if (closeWanted_) reject();
}

void TfrmPreviewMail::DownloadSelected() {
    std::vector<std::string> numbers = session_->ChooseForDownload();
    // Nothing chosen leaves the dialog open.
    if (numbers.empty()) return;
    chosenAccount_ = session_->Account();
    chosenNumbers_ = std::move(numbers);
    accept();
}

void TfrmPreviewMail::EraseSelected() { session_->EraseTicked(prompter_); }

void TfrmPreviewMail::SetListing(bool listing) {
    // Listing disables the account and fetch controls and enables Stop; going idle also turns off
    // download, erase and disconnect.
    AccountsList->setEnabled(!listing);
    btnFetchHeaders->setEnabled(!listing);
    btnStop->setEnabled(listing);
    if (!listing) {
        btnDownloadSelected->setEnabled(false);
        btnDeleteSelectedMessages->setEnabled(false);
        btnDisconnect->setEnabled(false);
    }
}

void TfrmPreviewMail::keyPressEvent(QKeyEvent* event) {
    // Select-all ticks every row in the session instead of selecting rows in the view.
    if (event->matches(QKeySequence::SelectAll)) {
        session_->TickAll();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPreviewMail::done(int result) {
    // reject() and accept() both end here, so this covers Close, Escape, the title bar and a
    // download.
    if (fetching_) {
        // The listing runs below this event; it ends at the next header, then closes.
        closeWanted_ = true;
        session_->Stop();
        return;
    }
    // The connection is closed before the size is saved and the dialog ends.
    session_->Disconnect();
    IniFile ini(Locations().OptionsFile);
    ini.WriteInteger(kSection, "Height", height());
    ini.WriteInteger(kSection, "Width", width());
    ini.UpdateFile();
    QDialog::done(result);
}

void TfrmPreviewMail::StatusChanged(const std::string& text) { StatusLabel->setText(ToQ(text)); }

void TfrmPreviewMail::RowsChanged() { model_->Refresh(); }

void TfrmPreviewMail::Connecting() { SetListing(true); }

void TfrmPreviewMail::Connected() { btnDisconnect->setEnabled(true); }

void TfrmPreviewMail::HeadersListed() {
    // Listing is over: Stop goes off and the download and erase buttons come on.
    btnStop->setEnabled(false);
    btnDownloadSelected->setEnabled(true);
    btnDeleteSelectedMessages->setEnabled(true);
}

void TfrmPreviewMail::Disconnected() { SetListing(false); }

void TfrmPreviewMail::Pump() { QApplication::processEvents(QEventLoop::AllEvents, 20); }

void RunPreviewMail(
    IPrompter& prompter, QWidget* parent,
    const std::function<void(const std::string&, const std::vector<std::string>&)>& fetch) {
    TfrmPreviewMail window(prompter, parent);
    // With no accounts the dialog is never shown.
    if (!window.HasAccounts()) return;
    // Only an accepted dialog with chosen numbers reaches the fetch callback, and only if one was
    // given.
    if (window.exec() != QDialog::Accepted || window.ChosenNumbers().empty()) return;
    if (fetch) fetch(window.ChosenAccount(), window.ChosenNumbers());
}
