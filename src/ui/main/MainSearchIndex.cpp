/*
 * Connects the search index to the main window. When a mail folder is set, it creates the index
 * keeper for that folder's index file and a follower fed from the data module, and it asks the
 * keeper for every mailbox of the folder tree. It also polls the keeper's progress twice a second
 * into a status bar label. Without a mail folder only the hidden label exists.
 */
#include "ui/main/MainSearchIndex.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>

#include "app/Locations.h"
#include "index/IndexFollower.h"
#include "index/IndexKeeper.h"
#include "index/IndexLocation.h"
#include "store/FolderTree.h"
#include "ui/widgets/UiText.h"

namespace {

constexpr int kProgressEveryMs = 500;

}  // namespace

TMainSearchIndex::TMainSearchIndex(TDataMain& data, TFolderTree& tree, QStatusBar& bar,
                                   QObject* parent)
    : QObject(parent), tree_(tree), panel_(new QLabel(&bar)), timer_(new QTimer(this)) {
    panel_->setObjectName(QStringLiteral("lblIndexProgress"));
    panel_->hide();
    bar.addPermanentWidget(panel_);
    // Returning here leaves keeper_ null and the timer never started, so ShowProgress, which uses
    // keeper_ without a check, never runs.
    if (Locations().MailDir.empty()) return;
    keeper_ = std::make_shared<TIndexKeeper>(SearchIndexFile(Locations().MailDir));
    // follower_ is declared after keeper_, so it is destroyed before the keeper it was given.
    follower_ = std::make_unique<TIndexFollower>(data, *keeper_);
    connect(timer_, &QTimer::timeout, this, [this] { ShowProgress(); });
    timer_->start(kProgressEveryMs);
    RequestAll();
}

TMainSearchIndex::~TMainSearchIndex() = default;

std::shared_ptr<IFindIndex> TMainSearchIndex::Index() const { return keeper_; }

void TMainSearchIndex::RequestAll() {
    if (!keeper_) return;
    std::vector<std::string> paths;
    for (const auto& entry : tree_.MailboxMap()) paths.push_back(entry.first);
    keeper_->RequestAll(paths);
}

void TMainSearchIndex::ShowProgress() {
    const TIndexProgress progress = keeper_->Progress();
    if (!progress.Busy) {
        panel_->hide();
        return;
    }
    const QLocale locale;
    QString text = QStringLiteral("Indexing %1")
                       .arg(ToQ(std::filesystem::path(progress.Mailbox).stem().string()));
    if (progress.Total > 0) {
        text += QStringLiteral(": %1 of %2 messages")
                    .arg(locale.toString(progress.Done), locale.toString(progress.Total));
    }
    panel_->setText(text);
    panel_->show();
}
