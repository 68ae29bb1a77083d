/*
 * Runs the filter bar. Each text change restarts a short single-shot pause, and when the pause
 * ends, Restart starts a narrowing of the shown mailbox in filter_ along with a 10 ms poll. The
 * poll hands the ready result to the list's SetFilter and shows the count in a status bar label.
 * path_ remembers the mailbox narrowed, so a reload of the same mailbox narrows again and a
 * different mailbox clears the bar.
 */
#include "ui/main/MessageFilterBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>

#include "ui/main/MessageListModel.h"
#include "ui/widgets/UiText.h"

namespace {

// Short enough that the list follows typing within a tenth of a second.
constexpr int kTypingPauseMs = 40;
constexpr int kPollMs = 10;

}  // namespace

TMessageFilterBar::TMessageFilterBar(TMessageListModel& model, QStatusBar& bar,
                                     std::function<std::string()> mailbox, QWidget* parent)
    : QWidget(parent),
      model_(model),
      mailbox_(std::move(mailbox)),
      edit_(new QLineEdit(this)),
      count_(new QLabel(&bar)),
      pause_(new QTimer(this)),
      poll_(new QTimer(this)) {
    setObjectName(QStringLiteral("pnlFilter"));
    edit_->setObjectName(QStringLiteral("edtFilter"));
    edit_->setPlaceholderText(QStringLiteral("Filter messages (Ctrl+Shift+K)"));
    edit_->setClearButtonEnabled(true);
    edit_->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->addWidget(edit_);
    count_->setObjectName(QStringLiteral("lblFilterCount"));
    count_->hide();
    bar.addPermanentWidget(count_);
    pause_->setSingleShot(true);
    pause_->setInterval(kTypingPauseMs);
    poll_->setInterval(kPollMs);
    // start() on a running single-shot timer starts it over, so keys typed at 0, 30 and 60 ms lead
    // to one Restart at 100 ms.
    connect(edit_, &QLineEdit::textChanged, pause_, qOverload<>(&QTimer::start));
    connect(pause_, &QTimer::timeout, this, [this] { Restart(); });
    connect(poll_, &QTimer::timeout, this, [this] { Poll(); });
}

// Stops any running narrowing before filter_ and the other members are destroyed.
TMessageFilterBar::~TMessageFilterBar() { filter_.Stop(); }

void TMessageFilterBar::ListLoaded(const std::string& path) {
    if (path != path_) {
        Clear();
        return;
    }
    if (!edit_->text().isEmpty()) Restart();
}

void TMessageFilterBar::Focus() {
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void TMessageFilterBar::Clear() {
    pause_->stop();
    poll_->stop();
    filter_.Stop();
    {
        // Signals are blocked so that clearing the text does not emit textChanged and start a
        // pause and a Restart.
        const QSignalBlocker quiet(edit_);
        edit_->clear();
    }
    // path_ takes the current mailbox, so a later ListLoaded for it is not taken as a change of
    // mailbox.
    path_ = mailbox_();
    if (model_.List().Filtered()) model_.List().SetFilter(std::nullopt);
    count_->hide();
}

void TMessageFilterBar::Restart() {
    path_ = mailbox_();
    const std::string text = ToStd(edit_->text());
    // An empty text or no shown mailbox drops any filter instead of starting one.
    if (path_.empty() || text.empty()) {
        filter_.Stop();
        poll_->stop();
        if (model_.List().Filtered()) model_.List().SetFilter(std::nullopt);
        count_->hide();
        return;
    }
    filter_.Start(path_, text);
    poll_->start();
}

void TMessageFilterBar::Poll() {
    // Called every 10 ms until the result is there; the poll then stays stopped until the next
    // Restart.
    if (!filter_.Ready()) return;
    poll_->stop();
    model_.List().SetFilter(filter_.Take());
    ShowCount();
}

void TMessageFilterBar::ShowCount() {
    if (!model_.List().Filtered()) {
        count_->hide();
        return;
    }
    count_->setText(ToQ(FilterCountText(model_.List().Count(), model_.List().TotalCount())));
    count_->show();
}

bool TMessageFilterBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Clear();
        // Returning true keeps the Escape from reaching the line edit.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
